// Popups through the popup companion: raising them, what their clicks do, and
// the hidden relay window through which clicks open host windows on the main
// thread.
#pragma once

#include "host/companion_api.h"

#include <atomic>
#include <cstdint>

struct TypeOptions;

// True when the host offers either popup service; asked anew every time.
bool HasPopupCompanion();
// Whether the type's options raise a popup for a change (or a removal).
bool PopupsTrack(const TypeOptions& options, bool isRemoval);
// The same, and a popup companion is there to show it.
bool PopupWouldRaise(const TypeOptions& options, bool isRemoval);

// What a click on a change popup does (PopupsLeftClick, PopupsRightClick).
enum PopupAction : uint16_t {
    POPUP_ACTION_NOTHING = 0,
    POPUP_ACTION_CLOSE = 1,
    POPUP_ACTION_SHOW_HISTORY = 2,
    POPUP_ACTION_OPEN_MESSAGE_WINDOW = 3,
};

// Sent to the relay window: wParam the contact, lParam the PopupAction.
constexpr unsigned POPUP_RELAY_MESSAGE = 0x0401;  // WM_USER + 1
// Sent to the relay window for a click on a summary popup: wParam its first
// contact, lParam 1 when it sums up that contact's changes alone.
constexpr unsigned POPUP_RELAY_SUMMARY_MESSAGE = 0x0402;  // WM_USER + 2

// The plug-in data of a change popup, from the ordinary heap. From submission
// on it belongs to the popup: ChangePopupProc deletes it when the companion
// says the popup's data is to be freed.
struct PopupClickData {
    ContactHandle contact;
    int32_t typeIndex;
};

// The plug-in data of a summary popup (a flapping contact's, a burst's, the
// digest), from the ordinary heap; SummaryPopupProc deletes it with the
// popup, as above.
struct SummaryClickData {
    ContactHandle firstContact;
    bool oneContact;  // it sums up this contact's changes alone
};

// Modules loaded and pre-shutdown, on the main thread: the hidden window
// whose procedure runs a popup click's host action on that thread.
void CreatePopupRelay();
void DestroyPopupRelay();
bool PopupRelayExists();

// Through the relay window, synchronously: the host's action for the
// contact, or the summary click's action with the summary's first contact.
// Nothing while there is no relay window.
void SendPopupAction(ContactHandle contact, PopupAction action);
void SendSummaryClick(ContactHandle firstContact, bool oneContact);

// What a left click on a summary or digest popup does, on the main thread;
// installed by the plug-in at modules-loaded (null: nothing but closing).
typedef void (*SummaryClickAction)(ContactHandle firstContact, bool oneContact);
void SetSummaryClickAction(SummaryClickAction action);

// A popup of one change or removal, with the type's popup template, when
// the type raises popups for it.
void RaiseChangePopup(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count);

// A held notice of one contact raised later, or a summary of its changes: a
// change popup of the contact in every way (nothing when the type raises no
// popup for it), but with its text from `templateText` (the calm summary
// template; null: the type's own, for one change shown as itself), and,
// with `when`, the change's time in the title ("Alice at 14:02"). A
// summary's clicks go to the summary click's action for that contact.
void RaiseNoticePopup(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* templateText,
                      const char16_t* when, const char16_t* const* variables, int count);
// A popup that sums up several contacts' changes (or the digest): `title`
// (with `when`, followed by the latest change's time) and `text` as given,
// the colours, delay and icon of the popups of `lookType` (NO_TYPE: the
// companion's own, no icon), and clicks that go to the summary click's
// action (left) or close it (right). The type's switches are not asked: a
// summary is raised for what its caller held.
void RaiseSummaryPopup(int lookType, ContactHandle firstContact, const char16_t* title, const char16_t* text,
                       const char16_t* when = nullptr);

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
intptr_t HOSTAPI_WINDOW SummaryPopupProc(void* window, unsigned message, WParam wParam, LParam lParam);
intptr_t HOSTAPI_WINDOW PopupRelayProc(void* window, unsigned message, WParam wParam, LParam lParam);
