// Load, onModulesLoaded and onPreShutdown, step by step in their fixed order.
// Each subsystem owns its state and declares the steps that start and stop
// it in its own header; this file only calls them, and installs the
// features (calm rules, recent changes) where the core offers a hook.
#include "plugin/lifecycle.h"

#include "calm/calm_menus.h"
#include "calm/calm_options.h"
#include "calm/calm_pause.h"
#include "calm/calm_rules.h"
#include "host/bindings.h"
#include "host/host_names.h"
#include "host/plugin_facts.h"
#include "host/profile_paths.h"
#include "host/settings_keys.h"
#include "options/type_options.h"
#include "outputs/dispatch.h"
#include "outputs/history.h"
#include "outputs/log_file.h"
#include "outputs/sounds_speech.h"
#include "plugin/contact_menu.h"
#include "plugin/options_dialog.h"
#include "plugin/updater_registration.h"
#include "popups/popups.h"
#include "recent_changes/journal.h"
#include "recent_changes/recent_changes.h"
#include "recent_changes/recent_changes_menu.h"
#include "recent_changes/recent_changes_window.h"
#include "tracking/change_detection.h"
#include "tracking/connection_facts.h"
#include "tracking/enable_rules.h"
#include "tracking/queue_gate.h"
#include "tracking/resident_keys.h"
#include "tracking/tracked_types.h"

namespace {

enum HookIndex {
    HOOK_MODULES_LOADED,
    HOOK_PRE_BUILD_CONTACT_MENU,
    HOOK_SETTING_CHANGED,
    HOOK_CONTACT_ADDED,
    HOOK_PROTO_ACK,
    HOOK_PRE_SHUTDOWN,
    HOOK_COUNT
};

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

// Main thread only: from Load to pre-shutdown.
HookHandle hookHandles[HOOK_COUNT] = {};
HookHandle optionsDialogHook = nullptr;
HookHandle mainMenuHook = nullptr;

// Who runs each kind of the queue's calls, and who frees one dropped unrun.
const QueuedCallKinds queuedCallKinds = {
    {runPendingChange, dropPendingChange},  // CALL_EXAMINATION
    {runCalmCall, dropCalmCall},            // CALL_CALM_RULES
    {runJournalWrite, dropJournalWrite},    // CALL_JOURNAL
};

// A summary of one contact's changes leads to that contact's recent changes,
// the others to every contact's; where no list is kept, to the history.
void openSummary(ContactHandle contact, bool oneContact)
{
    if (oneContact && recentChangesAreOpen() && recentChangesLimit() > 0) OpenRecentChangesWindow(contact);
    else OpenSummaryTarget(contact);
}

}  // namespace

int loadPlugin(PluginLink* link)
{
    // Every step starts its subsystem from a clean state, so a second Load
    // in one process (tests, a reloading host) sees nothing of the last run.
    markPluginLoaded();
    startChangeDetection();
    bindHost(link);
    openProfilePaths();
    startEnableRules();
    startContactMenu();
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        markFixedModuleResidentCopy(i);
        registerHistoryEvent(i);
        void* icon = fetchHistoryEventIcon(i);
        addTypeMenuItems(i, icon);
        callService(hostnames::ICON_RELEASE, reinterpret_cast<WParam>(icon), 0);
        registerTypeSounds(i);
    }
    for (int i = 0; i < HOOK_COUNT; ++i) hookHandles[i] = hookEvent(hookedEvents[i].event, hookedEvents[i].handler);
    return 0;
}

int HOSTAPI onModulesLoaded(WParam, LParam)
{
    detectMetacontacts();
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) registerSpeechType(i);
    registerSummarySpeech();
    markRunOnlySettingsResident();
    callService(hostnames::DBEDITOR_REGISTER_MODULE, reinterpret_cast<WParam>(KESTRINE_MODULE), 0);
    registerWithUpdater();
    InitOptions();
    InitCalmOptions();
    optionsDialogHook = hookEvent(hostnames::EV_OPT_INITIALISE, OptInit);
    startLogFile();
    startCalmRules();
    setNoisyPath(calmNoisyPath);
    setOwnStatusListener(calmOwnStatusChanged);
    CreatePopupRelay();
    SetSummaryClickAction(openSummary);
    // Open before the queue, so the first report finds the list.
    openRecentChanges();
    setReportObserver(noteRecentChange);
    addRecentChangesMenus(contactMenuRoot());
    addCalmMenus(contactMenuRoot());
    mainMenuHook = hookEvent(hostnames::EV_PRE_BUILD_MAIN_MENU, onPreBuildMainMenu);
    // A queue that could not start leaves tracking off: no change is taken up.
    if (openQueue(queuedCallKinds)) {
        // A pause of the last run goes on; its end is a call of the queue.
        restoreCalmPause();
        startTracking();
    }
    return 0;
}

int HOSTAPI onPreShutdown(WParam, LParam)
{
    // The journal's last lines land before shutdown begins: from then on
    // nothing is written.
    writeJournalNow();
    markShutdownBegun();
    closeQueue();
    // The window first: it takes its wake-up away before it goes, and it
    // opens histories through the relay window.
    CloseRecentChangesWindow();
    closeRecentChanges();
    DestroyPopupRelay();
    // The queue is gone, and with it the calls that would end what is held.
    stopCalmPause();
    stopCalmRules();
    stopLogFile();
    unhookEvent(optionsDialogHook);
    optionsDialogHook = nullptr;
    unhookEvent(mainMenuHook);
    mainMenuHook = nullptr;
    DeInitCalmOptions();
    DeInitOptions();
    for (HookHandle& hook : hookHandles) {
        unhookEvent(hook);
        hook = nullptr;
    }
    closeProfilePaths();
    return 0;
}
