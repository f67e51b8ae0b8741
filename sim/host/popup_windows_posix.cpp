// Native build: the popup companion has no windows. A popup's handle is its
// stand-in (seams.h), whose procedure is called by whoever sends to it, so
// the plug-in's messages to a popup arrive here as plain calls.
#include "host/popup_windows.h"

#include <cstddef>
#include <type_traits>

namespace {

static_assert(std::is_standard_layout<LivePopup>::value && offsetof(LivePopup, standIn) == 0,
              "a popup's handle is its stand-in's address and the popup's own");

intptr_t standInProc(void* window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    auto* popup = reinterpret_cast<LivePopup*>(static_cast<StandInWindow*>(window));
    if (popup->forgotten) return 0;
    if (message == POPUP_MESSAGE_CLOSE) {
        closePopup(popup);
        return 0;
    }
    return popup->pluginProc(window, message, wParam, lParam);
}

}  // namespace

void* createPopupWindow(LivePopup* popup)
{
    popup->standIn.proc = standInProc;
    return &popup->standIn;
}

void sendToPopupWindow(LivePopup* popup, unsigned message) { standInProc(popup->window, message, 0, 0); }

void callPluginPopupProc(LivePopup* popup, unsigned message) { popup->pluginProc(popup->window, message, 0, 0); }

void popupWindowClosed(LivePopup*) {}

void destroyForgottenPopupWindow(LivePopup*) {}
