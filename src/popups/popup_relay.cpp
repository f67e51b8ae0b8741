// The hidden relay window. It belongs to the thread that handles the host's
// modules-loaded event, so the click actions that open host windows, sent to
// it synchronously from a popup's thread, run on the host's main thread.
#include "host/bindings.h"
#include "host/host_names.h"
#include "platform/platform.h"
#include "plugin/plugin_state.h"
#include "popups/popups.h"
#include "recent_changes/recent_changes.h"
#include "recent_changes/recent_changes_window.h"


intptr_t HOSTAPI_WINDOW PopupRelayProc(void* window, unsigned message, WParam wParam, LParam lParam)
{
    if (message == POPUP_RELAY_MESSAGE) {
        if (lParam == POPUP_ACTION_SHOW_HISTORY) callService(hostnames::HISTORY_SHOW, wParam, 0);
        else if (lParam == POPUP_ACTION_OPEN_MESSAGE_WINDOW) callService(hostnames::MESSAGE_SEND_COMMAND, wParam, 0);
    } else if (message == POPUP_RELAY_SUMMARY_MESSAGE) {
        OpenSummaryTarget(reinterpret_cast<ContactHandle>(wParam));
    }
    return platformDefaultWindowProc(window, message, wParam, lParam);
}

// A summary names many contacts, so the window that lists them all is where
// it leads; with no reports kept there is no such list, only the history.
void OpenSummaryTarget(ContactHandle firstContact)
{
    if (recentChangesAreOpen() && recentChangesLimit() > 0) OpenRecentChangesWindow(nullptr);
    else if (firstContact) callService(hostnames::HISTORY_SHOW, reinterpret_cast<WParam>(firstContact), 0);
}

void CreatePopupRelay()
{
    plugin.popupRelayWindow.store(platformCreateRelayWindow(plugin.moduleInstance, u"Kestrine_PopupWindow", PopupRelayProc));
}

// A click still arriving from a popup finds no window rather than a gone one.
void DestroyPopupRelay() { platformDestroyWindow(plugin.popupRelayWindow.exchange(nullptr)); }
