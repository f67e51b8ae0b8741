// The plug-in-wide state: every value that lives from Load to the library's
// unload, whatever subsystem it serves. Written on the host's main thread
// during start-up and shutdown, read from any thread.
#pragma once

#include "host/host_api.h"
#include "host/settings_keys.h"
#include "tracking/tracked_types.h"

#include <atomic>
#include <cstdint>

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

// Contact-menu item slots. Unified layout: one per type, [typeIndex].
// Separate layout: two per type, [2 * typeIndex] for the log pair and
// [2 * typeIndex + 1] for the notification pair.
constexpr int MENU_ITEM_SLOTS = 2 * TRACKED_TYPE_COUNT;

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

    // The gate between setting-changed handlers and the queue's teardown
    // (tracking/queue_gate.cpp): closed first, then drained of users.
    std::atomic<bool> queueClosing{false};
    std::atomic<int> queueUsers{0};

    // The hidden window through which popup clicks open host windows on the
    // main thread (popups/popup_relay.cpp); null outside its lifetime.
    std::atomic<void*> popupRelayWindow{nullptr};

    // The contact menu's item handles as the host returned them at Load
    // (plugin/contact_menu.cpp); 0 for an item the host did not add.
    intptr_t menuRoot = 0;
    intptr_t enableItems[MENU_ITEM_SLOTS] = {};
    intptr_t disableItems[MENU_ITEM_SLOTS] = {};

    // Everything back as before the first Load, except the instance handle
    // the library was loaded with: for a second Load in one process (tests,
    // a host that reloads plug-ins).
    void reset();
};

extern PluginState plugin;

inline bool shutdownHasBegun() { return plugin.shutdownBegun.load(std::memory_order_acquire); }
