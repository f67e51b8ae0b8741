// The hidden relay window. It belongs to the thread that handles the host's
// modules-loaded event, so the click actions that open host windows, sent to
// it synchronously from a popup's thread, run on the host's main thread.
#include "host/bindings.h"
#include "host/host_names.h"
#include "host/plugin_facts.h"
#include "platform/platform.h"
#include "popups/popups.h"

#include <atomic>

namespace {

// Null outside its lifetime: a click still arriving finds no window rather
// than a gone one.
std::atomic<void*> relayWindow{nullptr};
std::atomic<SummaryClickAction> summaryClickAction{nullptr};

}  // namespace

intptr_t HOSTAPI_WINDOW PopupRelayProc(void* window, unsigned message, WParam wParam, LParam lParam)
{
    if (message == POPUP_RELAY_MESSAGE) {
        if (lParam == POPUP_ACTION_SHOW_HISTORY) callService(hostnames::HISTORY_SHOW, wParam, 0);
        else if (lParam == POPUP_ACTION_OPEN_MESSAGE_WINDOW) callService(hostnames::MESSAGE_SEND_COMMAND, wParam, 0);
    } else if (message == POPUP_RELAY_SUMMARY_MESSAGE) {
        if (SummaryClickAction action = summaryClickAction.load())
            action(reinterpret_cast<ContactHandle>(wParam), lParam != 0);
    }
    return platformDefaultWindowProc(window, message, wParam, lParam);
}

void CreatePopupRelay()
{
    relayWindow.store(platformCreateRelayWindow(pluginInstance(), u"Kestrine_PopupWindow", PopupRelayProc));
}

void DestroyPopupRelay() { platformDestroyWindow(relayWindow.exchange(nullptr)); }

void SendPopupAction(ContactHandle contact, PopupAction action)
{
    platformSendMessage(relayWindow.load(), POPUP_RELAY_MESSAGE, reinterpret_cast<WParam>(contact), action);
}

void SendSummaryClick(ContactHandle firstContact, bool oneContact)
{
    platformSendMessage(relayWindow.load(), POPUP_RELAY_SUMMARY_MESSAGE, reinterpret_cast<WParam>(firstContact),
                        oneContact ? 1 : 0);
}

bool PopupRelayExists() { return relayWindow.load() != nullptr; }

void SetSummaryClickAction(SummaryClickAction action) { summaryClickAction.store(action); }
