// The service and event registry of the simulated host.
#include "host/services.h"

#include <algorithm>

ServiceHandle ServiceRegistry::create(const std::string& name, ServiceFn fn)
{
    std::lock_guard<std::mutex> guard(mutex_);
    services_[name] = std::move(fn);
    return reinterpret_cast<ServiceHandle>(nextId_++);
}

void ServiceRegistry::remove(const std::string& name)
{
    std::lock_guard<std::mutex> guard(mutex_);
    services_.erase(name);
}

bool ServiceRegistry::exists(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return services_.count(name) != 0;
}

intptr_t ServiceRegistry::call(const std::string& name, WParam wParam, LParam lParam) const
{
    ++calls_;
    ServiceFn fn;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto found = services_.find(name);
        if (found == services_.end()) return SERVICE_NOT_FOUND;
        fn = found->second;
    }
    return fn(wParam, lParam);
}

HookHandle ServiceRegistry::hook(const std::string& event, EventHookFn fn)
{
    std::lock_guard<std::mutex> guard(mutex_);
    uintptr_t id = nextId_++;
    hooks_.push_back({id, event, fn});
    return reinterpret_cast<HookHandle>(id);
}

std::string ServiceRegistry::unhook(HookHandle handle)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = std::find_if(hooks_.begin(), hooks_.end(),
                              [handle](const Hook& h) { return h.id == reinterpret_cast<uintptr_t>(handle); });
    if (found == hooks_.end()) return std::string();
    std::string event = found->event;
    hooks_.erase(found);
    return event;
}

int ServiceRegistry::notify(const std::string& event, WParam wParam, LParam lParam) const
{
    std::vector<EventHookFn> targets;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (const Hook& h : hooks_)
            if (h.event == event) targets.push_back(h.fn);
    }
    for (EventHookFn fn : targets) {
        int result = fn(wParam, lParam);
        if (result != 0) return result;
    }
    return 0;
}

int ServiceRegistry::hookCount(const std::string& event) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<int>(std::count_if(hooks_.begin(), hooks_.end(), [&](const Hook& h) { return h.event == event; }));
}

std::vector<std::string> ServiceRegistry::serviceNames() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<std::string> names;
    for (const auto& item : services_) names.push_back(item.first);
    return names;
}

void ServiceRegistry::clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    services_.clear();
    hooks_.clear();
}
