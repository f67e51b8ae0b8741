// Named services and events, the way the host offers them: create, call,
// test for existence, hook, unhook, notify. Thread-safe; a service or hook
// runs on the calling thread, outside the registry's lock.
#pragma once

#include "host/host_api.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

using ServiceFn = std::function<intptr_t(WParam, LParam)>;
using CallWatcher = std::function<void(const std::string& name)>;

class ServiceRegistry {
public:
    // Replaces a service of the same name. Returns a handle for removal.
    ServiceHandle create(const std::string& name, ServiceFn fn);
    void remove(const std::string& name);
    bool exists(const std::string& name) const;
    // The service's function, null when there is none; lets a test wrap one.
    ServiceFn find(const std::string& name) const;
    intptr_t call(const std::string& name, WParam wParam, LParam lParam) const;

    HookHandle hook(const std::string& event, EventHookFn fn);
    // The event the hook was on; empty when the handle is unknown.
    std::string unhook(HookHandle handle);
    // Runs the event's hooks in hooking order until one returns nonzero.
    int notify(const std::string& event, WParam wParam, LParam lParam) const;
    int hookCount(const std::string& event) const;
    std::vector<std::string> serviceNames() const;
    void clear();  // every service and hook
    // Takes an event's hooks out and puts them back, as if their plug-ins were
    // not loaded; for measurements that compare the two.
    std::vector<EventHookFn> detachHooks(const std::string& event);
    void attachHooks(const std::string& event, const std::vector<EventHookFn>& hooks);
    // Calls made so far, whether or not the service existed.
    uint64_t callCount() const { return calls_.load(); }
    // Tests: sees the name of every later call and existence test, on the
    // calling thread, before the service runs; null stops watching.
    void watchCalls(CallWatcher watcher);

private:
    struct Hook {
        uintptr_t id;
        std::string event;
        EventHookFn fn;
    };
    mutable std::mutex mutex_;
    std::map<std::string, ServiceFn> services_;
    CallWatcher watcher_;
    // FNV-1a. A hasher of our own also keeps the standard library from
    // comparing names one by one in small tables, so finding an event's hooks
    // costs the same however many events are hooked.
    struct EventNameHash {
        size_t operator()(const std::string& name) const
        {
            uint64_t hash = 1469598103934665603ull;
            for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
            return static_cast<size_t>(hash);
        }
    };
    // Per event, in hooking order: raising an event looks at its own hooks only.
    std::unordered_map<std::string, std::vector<Hook>, EventNameHash> hooks_;
    uintptr_t nextId_ = 1;
    mutable std::atomic<uint64_t> calls_{0};
};
