// Load, onModulesLoaded and onPreShutdown, step by step in their fixed order.
// Each subsystem declares the steps it owns in its own header.
#include "plugin/lifecycle.h"

#include "calm/calm_options.h"
#include "calm/calm_rules.h"
#include "host/bindings.h"
#include "host/host_names.h"
#include "options/type_options.h"
#include "outputs/history.h"
#include "outputs/sounds_speech.h"
#include "plugin/contact_menu.h"
#include "plugin/plugin_info.h"
#include "plugin/plugin_state.h"
#include "popups/popups.h"
#include "recent_changes/recent_changes.h"
#include "recent_changes/recent_changes_menu.h"
#include "recent_changes/recent_changes_window.h"
#include "tracking/change_detection.h"
#include "tracking/queue_gate.h"
#include "tracking/resident_keys.h"
#include "tracking/suppression.h"
#include "tracking/tracked_types.h"

#include <cstring>

PluginState plugin;

void PluginState::reset()
{
    UnifiedContextMenus = 0;
    PerDefaultLogSubcontacts = 1;
    PerDefaultNotifySubcontacts = 0;
    metacontactsAvailable = 0;
    pendingQueue.store(nullptr);
    trackingStarted.store(0);
    shutdownBegun.store(false);
    for (HookHandle& hook : hookHandles) hook = nullptr;
    queueClosing.store(false);
    queueUsers.store(0);
    popupRelayWindow.store(nullptr);
    menuRoot = 0;
    for (int i = 0; i < MENU_ITEM_SLOTS; ++i) enableItems[i] = disableItems[i] = 0;
}

namespace {

struct HookedEvent {
    const char* event;
    EventHookFn handler;
};

// In hooking order; the index of a row is its HookIndex.
const HookedEvent hookedEvents[HOOK_COUNT] = {
    {hostnames::EV_MODULES_LOADED, onModulesLoaded},
    {hostnames::EV_PRE_BUILD_CONTACT_MENU, onPreBuildContactMenu},
    {hostnames::EV_SETTING_CHANGED, onSettingChanged},
    {hostnames::EV_CONTACT_ADDED, onContactAdded},
    {hostnames::EV_PROTO_ACK, onProtocolAck},
    {hostnames::EV_PRE_SHUTDOWN, onPreShutdown},
};

void readPluginWideFlags()
{
    plugin.UnifiedContextMenus = readByteSetting(nullptr, KESTRINE_MODULE, "UnifiedContextMenus", 0);
    plugin.PerDefaultLogSubcontacts = readByteSetting(nullptr, KESTRINE_MODULE, "PerDefaultLogSubcontacts", 1);
    plugin.PerDefaultNotifySubcontacts = readByteSetting(nullptr, KESTRINE_MODULE, "PerDefaultNotifySubcontacts", 0);
}

void markProtocolResidentKeys()
{
    int count = 0;
    ProtocolDescriptor** protocols = nullptr;
    callService(hostnames::PROTO_ENUM, reinterpret_cast<WParam>(&count), reinterpret_cast<LParam>(&protocols));
    for (int i = 0; protocols && i < count; ++i) {
        const char* name = protocols[i] ? protocols[i]->name : nullptr;
        if (!name || !*name) continue;
        // A key that would not fit is never written either: nothing to mark.
        SettingKey key, resident;
        if (connectTickKey(key, name) && residentName(resident, key)) markSettingResident(resident);
        if (lastStatusKey(key, name) && residentName(resident, key)) markSettingResident(resident);
        markProtocolResidentCopies(name);
    }
}

void registerWithUpdater()
{
    if (!serviceExists(hostnames::UPDATER_REGISTER)) return;
    static char versionText[16];
    formatVersionText(pluginInfo.version, versionText);
    static const char versionPrefix[] = "Kestrine ";
    UpdaterRecord record;
    std::memset(&record, 0, sizeof record);
    record.cbSize = sizeof(UpdaterRecord);
    record.componentName = pluginInfo.shortName;
    record.registrationText = "UpdaterAUTOREGISTER";
    record.versionPageUrl = "http://kestrine.invalid/version.txt";
    record.versionPrefix = versionPrefix;
    record.versionPrefixLength = static_cast<int>(std::strlen(versionPrefix));
    record.downloadUrl = "http://kestrine.invalid/kestrineW.zip";
    record.version = versionText;
    record.versionLength = static_cast<int>(std::strlen(versionText));
    record.changelogUrl = "http://kestrine.invalid/changes.txt";
    callService(hostnames::UPDATER_REGISTER, 0, reinterpret_cast<LParam>(&record));
}

}  // namespace

int loadPlugin(PluginLink* link)
{
    // A host loads the library once; starting from a clean state also keeps
    // a second Load in one process (tests, a reloading host) from seeing the
    // last run's flags.
    plugin.reset();
    ResetTypeOptions();
    ResetCalmOptions();
    bindHost(link);
    readPluginWideFlags();
    addContactMenuRoot();
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        markFixedModuleResidentCopy(i);
        registerHistoryEvent(i);
        void* icon = fetchHistoryEventIcon(i);
        addTypeMenuItems(i, icon);
        callService(hostnames::ICON_RELEASE, reinterpret_cast<WParam>(icon), 0);
        registerTypeSounds(i);
    }
    for (int i = 0; i < HOOK_COUNT; ++i) plugin.hookHandles[i] = hookEvent(hookedEvents[i].event, hookedEvents[i].handler);
    return 0;
}

int HOSTAPI onModulesLoaded(WParam, LParam)
{
    plugin.metacontactsAvailable = serviceExists(hostnames::META_GET_META) ? 1 : 0;
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) registerSpeechType(i);
    markSettingResident("Kestrine/CreationTickCount");
    markProtocolResidentKeys();
    callService(hostnames::DBEDITOR_REGISTER_MODULE, reinterpret_cast<WParam>(KESTRINE_MODULE), 0);
    registerWithUpdater();
    InitOptions();
    InitCalmOptions();
    startCalmRules();
    CreatePopupRelay();
    // Open before the queue, so the first report finds the list.
    openRecentChanges();
    addRecentChangesMenus();
    createPendingQueue();
    // A queue that could not start leaves tracking off: no change is taken up.
    if (plugin.pendingQueue) plugin.trackingStarted.store(1, std::memory_order_release);
    return 0;
}

int HOSTAPI onPreShutdown(WParam, LParam)
{
    plugin.shutdownBegun.store(true, std::memory_order_release);
    destroyPendingQueue();
    // The window first: it takes its wake-up away before it goes, and it
    // opens histories through the relay window.
    CloseRecentChangesWindow();
    closeRecentChanges();
    DestroyPopupRelay();
    // The queue is gone, and with it the calls that would end what is held.
    stopCalmRules();
    DeInitOptions();
    for (HookHandle& hook : plugin.hookHandles) {
        unhookEvent(hook);
        hook = nullptr;
    }
    return 0;
}
