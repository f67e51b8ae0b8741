// Popups through the popup companion: raising them, what their clicks do, and
// the hidden relay window through which clicks open host windows on the main
// thread. RaiseChangePopup is declared with the other outputs (outputs/
// outputs.h).
#pragma once

#include "host/companion_api.h"

#include <atomic>
#include <cstdint>

struct TypeOptions;

// True when the host offers either popup service; asked anew every time.
bool HasPopupCompanion();

// What a click on a change popup does (PopupsLeftClick, PopupsRightClick).
enum PopupAction : uint16_t {
    POPUP_ACTION_NOTHING = 0,
    POPUP_ACTION_CLOSE = 1,
    POPUP_ACTION_SHOW_HISTORY = 2,
    POPUP_ACTION_OPEN_MESSAGE_WINDOW = 3,
};

// Sent to the relay window: wParam the contact, lParam the PopupAction.
constexpr unsigned POPUP_RELAY_MESSAGE = 0x0401;  // WM_USER + 1

// The plug-in data of a change popup, from the ordinary heap. From submission
// on it belongs to the popup: ChangePopupProc deletes it when the companion
// says the popup's data is to be freed.
struct PopupClickData {
    ContactHandle contact;
    int32_t typeIndex;
};

// Modules loaded and pre-shutdown, on the main thread: the hidden window
// whose procedure runs a popup click's host action on that thread.
void CreatePopupRelay();
void DestroyPopupRelay();


// A popup with no contact and no click data, showing `title` and `text` as
// given; of `options` only the colours and the delay are read.
void RaisePreviewPopup(int typeIndex, const char16_t* title, const char16_t* text, const TypeOptions& options);

// Fills the wide record when "PopUp/AddPopUpW" exists, else the narrow one,
// and hands it to the companion. A null title means the contact's name. False
// when no popup service exists or the companion refused the popup (answered
// -1, or the service was gone by then): then `clickData` still belongs to the
// caller, as no popup will ever free it.
bool SubmitPopup(ContactHandle contact, const char16_t* title, const char16_t* text, PopupClickData* clickData,
                 bool isPreview, const TypeOptions& options, int typeIndex);

// Window procedures of change and preview popups, and of the relay window.
intptr_t HOSTAPI_WINDOW ChangePopupProc(void* window, unsigned message, WParam wParam, LParam lParam);
intptr_t HOSTAPI_WINDOW PreviewPopupProc(void* window, unsigned message, WParam wParam, LParam lParam);
intptr_t HOSTAPI_WINDOW PopupRelayProc(void* window, unsigned message, WParam wParam, LParam lParam);
