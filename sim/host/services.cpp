// The service and event registry of the simulated host.
#include "host/services.h"

#include <algorithm>

// Keeps services by name and hooks by event, all behind one mutex that is not recursive. Calls,
// notifications and watchers therefore follow one pattern: copy the functions under the lock,
// release it, then run them, so that a service or hook may itself use the registry. The copy also
// lets a function finish when it is removed or replaced while it runs. Service handles and hook
// ids come from the same counter.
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
    CallWatcher watcher;
    bool found;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        found = services_.count(name) != 0;
        watcher = watcher_;
    }
    // Called after the lock is released, so the watcher may query the registry itself.
    if (watcher) watcher(name);
    return found;
}

ServiceFn ServiceRegistry::find(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = services_.find(name);
    // Returns a copy, which goes on working after the service is replaced or removed.
    return found == services_.end() ? ServiceFn() : found->second;
}

intptr_t ServiceRegistry::call(const std::string& name, WParam wParam, LParam lParam) const
{
    // Counted before the lookup, so calls to unknown services count too.
    ++calls_;
    ServiceFn fn;
    CallWatcher watcher;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        watcher = watcher_;
        auto found = services_.find(name);
        if (found != services_.end()) fn = found->second;
    }
    if (watcher) watcher(name);
    return fn ? fn(wParam, lParam) : HOST_SERVICE_NOT_FOUND;
}

void ServiceRegistry::watchCalls(CallWatcher watcher)
{
    std::lock_guard<std::mutex> guard(mutex_);
    watcher_ = std::move(watcher);
}

HookHandle ServiceRegistry::hook(const std::string& event, EventHookFn fn)
{
    std::lock_guard<std::mutex> guard(mutex_);
    uintptr_t id = nextId_++;
    hooks_[event].push_back({id, event, fn});
    return reinterpret_cast<HookHandle>(id);
}

std::string ServiceRegistry::unhook(HookHandle handle)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto& item : hooks_) {
        std::vector<Hook>& hooks = item.second;
        auto found = std::find_if(hooks.begin(), hooks.end(),
                                  [handle](const Hook& h) { return h.id == reinterpret_cast<uintptr_t>(handle); });
        if (found == hooks.end()) continue;
        // Copied first, because erasing destroys the hook or overwrites it with the next one.
        std::string event = found->event;
        hooks.erase(found);
        return event;
    }
    return std::string();
}

int ServiceRegistry::notify(const std::string& event, WParam wParam, LParam lParam) const
{
    // Hooks are copied out so they run without the lock; an event has few,
    // so they fit on the stack and raising one allocates nothing.
    constexpr size_t INLINE_HOOKS = 16;
    EventHookFn inlineTargets[INLINE_HOOKS];
    std::vector<EventHookFn> moreTargets;
    size_t count = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto found = hooks_.find(event);
        if (found == hooks_.end()) return 0;
        for (const Hook& h : found->second) {
            // With 18 hooks, the first 16 go on the stack and the last two become moreTargets[0]
            // and moreTargets[1].
            if (count < INLINE_HOOKS) inlineTargets[count] = h.fn;
            else moreTargets.push_back(h.fn);
            ++count;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        EventHookFn fn = i < INLINE_HOOKS ? inlineTargets[i] : moreTargets[i - INLINE_HOOKS];
        // A hook removed by an earlier one in this round still runs, since the targets were copied
        // beforehand.
        int result = fn(wParam, lParam);
        if (result != 0) return result;
    }
    return 0;
}

int ServiceRegistry::hookCount(const std::string& event) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = hooks_.find(event);
    return found == hooks_.end() ? 0 : static_cast<int>(found->second.size());
}

std::vector<std::string> ServiceRegistry::serviceNames() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<std::string> names;
    for (const auto& item : services_) names.push_back(item.first);
    return names;
}

// The id counter and the call count go on, so a handle from before the clear never matches a later
// hook.
void ServiceRegistry::clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    services_.clear();
    hooks_.clear();
    watcher_ = nullptr;
}

std::vector<EventHookFn> ServiceRegistry::detachHooks(const std::string& event)
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<EventHookFn> taken;
    auto found = hooks_.find(event);
    if (found == hooks_.end()) return taken;
    for (const Hook& h : found->second) taken.push_back(h.fn);
    hooks_.erase(found);
    return taken;
}

void ServiceRegistry::attachHooks(const std::string& event, const std::vector<EventHookFn>& hooks)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Each hook gets a new id, so handles from before detachHooks no longer unhook it. Hooks added
    // in the meantime keep their place ahead of these.
    for (EventHookFn fn : hooks) hooks_[event].push_back({nextId_++, event, fn});
}
