// The plug-in-wide state: written on the host's main thread during start-up
// and shutdown, read from any thread. Lives from Load to the library's unload.
#pragma once

#include "host/host_api.h"
#include "host/settings_keys.h"

#include <atomic>

class DelayedCallQueue;

enum HookIndex {
    HOOK_MODULES_LOADED,
    HOOK_PRE_BUILD_CONTACT_MENU,
    HOOK_SETTING_CHANGED,
    HOOK_CONTACT_ADDED,
    HOOK_PROTO_ACK,
    HOOK_PRE_SHUTDOWN,
    HOOK_COUNT
};

struct PluginState {
    void* moduleInstance = nullptr;  // the library's instance handle, for resources
    int UnifiedContextMenus = 0;
    int PerDefaultLogSubcontacts = 1;
    int PerDefaultNotifySubcontacts = 0;
    int metacontactsAvailable = 0;
    // Set by the main thread, read by setting-changed handlers on any thread.
    std::atomic<DelayedCallQueue*> pendingQueue{nullptr};
    // Stored with release after pendingQueue exists; loaded with acquire by
    // the setting-changed handler, so a handler that sees 1 sees the queue.
    std::atomic<int> trackingStarted{0};
    // Set first thing at pre-shutdown. From then on an examination still
    // running makes no further call into the host (it only gives back what
    // it holds); the change is seen again at the next start.
    std::atomic<bool> shutdownBegun{false};
    HookHandle hookHandles[HOOK_COUNT] = {};
};

extern PluginState plugin;

inline bool shutdownHasBegun() { return plugin.shutdownBegun.load(std::memory_order_acquire); }
