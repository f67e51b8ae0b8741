// The window procedures the popup companion runs for Kestrine's popups: the
// click actions of change popups, summaries that open their target, and
// previews that any click closes.
#include "host/bindings.h"
#include "host/host_names.h"
#include "options/type_options.h"
#include "platform/platform.h"
#include "popups/popups.h"

#include <memory>

namespace {

bool isClick(unsigned message) { return message == POPUP_MESSAGE_LEFT_CLICK || message == POPUP_MESSAGE_RIGHT_CLICK; }

// The data the popup was raised with; none when the companion cannot say.
template <typename Data>
Data* pluginDataOf(void* window)
{
    if (!serviceExists(hostnames::POPUP_GET_PLUGIN_DATA)) return nullptr;
    return callServiceForPointer<Data>(hostnames::POPUP_GET_PLUGIN_DATA, reinterpret_cast<WParam>(window));
}

PopupClickData* clickDataOf(void* window) { return pluginDataOf<PopupClickData>(window); }

}  // namespace

intptr_t HOSTAPI_WINDOW ChangePopupProc(void* window, unsigned message, WParam wParam, LParam lParam)
{
    if (isClick(message)) {
        // A popup without its record has no contact to act for: a click only closes it.
        uint16_t action = POPUP_ACTION_CLOSE;
        if (const PopupClickData* data = clickDataOf(window)) {
            // Read at each click, so a change on the options page applies to popups on screen.
            std::shared_ptr<const TypeOptions> o = TypeOptionsOf(data->typeIndex);
            action = message == POPUP_MESSAGE_LEFT_CLICK ? o->PopupsLeftClick : o->PopupsRightClick;
            // Host windows open on the relay window's thread while this one waits.
            SendPopupAction(data->contact, static_cast<PopupAction>(action));
        }
        // Closing frees the record: nothing of it is read after this.
        if (action != POPUP_ACTION_NOTHING) platformSendMessage(window, POPUP_MESSAGE_CLOSE, 0, 0);
        return 1;
    }
    if (message == POPUP_MESSAGE_FREE_DATA) {
        delete clickDataOf(window);
        return 1;
    }
    return platformDefaultWindowProc(window, message, wParam, lParam);
}

intptr_t HOSTAPI_WINDOW PreviewPopupProc(void* window, unsigned message, WParam wParam, LParam lParam)
{
    if (isClick(message)) {
        platformSendMessage(window, POPUP_MESSAGE_CLOSE, 0, 0);
        return 1;
    }
    if (message == POPUP_MESSAGE_FREE_DATA) return 1;  // a preview holds no data
    return platformDefaultWindowProc(window, message, wParam, lParam);
}

// Not the type's click options: a summary is about many changes, so a left
// click opens what the plug-in set as the summary's target
// (SetSummaryClickAction) and any click closes it.
intptr_t HOSTAPI_WINDOW SummaryPopupProc(void* window, unsigned message, WParam wParam, LParam lParam)
{
    if (isClick(message)) {
        const SummaryClickData* data = pluginDataOf<SummaryClickData>(window);
        if (data && message == POPUP_MESSAGE_LEFT_CLICK) SendSummaryClick(data->firstContact, data->oneContact);
        platformSendMessage(window, POPUP_MESSAGE_CLOSE, 0, 0);
        return 1;
    }
    if (message == POPUP_MESSAGE_FREE_DATA) {
        delete pluginDataOf<SummaryClickData>(window);
        return 1;
    }
    return platformDefaultWindowProc(window, message, wParam, lParam);
}
