// Raising popups through the popup companion: the checks of the popup
// options, the expansion of the text, and the filling of the wide or narrow
// popup record.
#include "popups/popups.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/translation_guard.h"
#include "host/wide_text.h"
#include "options/type_options.h"
#include "outputs/history.h"
#include "outputs/template.h"
#include "outputs/text_buffer.h"
#include "platform/platform.h"
#include "tracking/tracked_types.h"

#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int SYSTEM_COLOUR_BUTTON_FACE = 15;
constexpr int SYSTEM_COLOUR_WINDOW_TEXT = 8;

// How a popup looks and behaves, whichever record carries it.
struct PopupLook {
    void* icon;
    uint32_t background;
    uint32_t text;
    PopupWindowProc windowProc;
    void* data;
    int delaySeconds;
};

PopupLook lookOf(const TypeOptions& o, int typeIndex, PopupWindowProc windowProc, void* data)
{
    PopupLook look;
    if (typeIndex == NO_TYPE) {
        // Kestrine's own look: what the companion gives every popup.
        look = PopupLook{nullptr, 0, 0, windowProc, data, 0};
        return look;
    }
    look.icon = getHistoryEventIcon(trackedTypes[typeIndex].eventType);
    // A zero pair asks the companion for its own colours, so it wins.
    if (o.PopupsDefaultColors) {
        look.background = look.text = 0;
    } else if (o.PopupsWinColors) {
        look.background = platformSystemColour(SYSTEM_COLOUR_BUTTON_FACE);
        look.text = platformSystemColour(SYSTEM_COLOUR_WINDOW_TEXT);
    } else {
        look.background = o.PopupsBgColor;
        look.text = o.PopupsTextColor;
    }
    look.windowProc = windowProc;
    look.data = data;
    if (o.PopupsDelayType == POPUP_DELAY_CUSTOM) look.delaySeconds = o.PopupsTimeout;
    else if (o.PopupsDelayType == POPUP_DELAY_PERMANENT) look.delaySeconds = -1;
    else look.delaySeconds = 0;
    return look;
}

template <typename Request>
void setLook(Request& request, const PopupLook& look)
{
    request.icon = look.icon;
    request.backgroundColour = look.background;
    request.textColour = look.text;
    request.windowProc = look.windowProc;
    request.pluginData = look.data;
    request.delaySeconds = look.delaySeconds;
}

const char16_t* displayNameWide(ContactHandle contact)
{
    return callServiceForPointer<const char16_t>(hostnames::CLIST_GET_DISPLAY_NAME, reinterpret_cast<WParam>(contact),
                                                 CLIST_TEXT_WIDE);
}

const char* displayNameNarrow(ContactHandle contact)
{
    return callServiceForPointer<const char>(hostnames::CLIST_GET_DISPLAY_NAME, reinterpret_cast<WParam>(contact),
                                             CLIST_TEXT_NARROW);
}

void narrowCopy(char* out, size_t capacity, const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n > capacity - 1) n = capacity - 1;
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
}

// The wide text in the ANSI code page, through the host's conversion.
void ansiCopy(char* out, size_t capacity, const char16_t* text)
{
    char* ansi = text && mmi.u2a ? mmi.u2a(text) : nullptr;
    narrowCopy(out, capacity, ansi);
    if (ansi) mmi.free(ansi);
}

// The add services answer -1 for a popup they did not show.
constexpr intptr_t POPUP_REFUSED = -1;

bool popupTaken(intptr_t answer) { return answer != POPUP_REFUSED && answer != HOST_SERVICE_NOT_FOUND; }

bool submitWide(ContactHandle contact, const char16_t* title, const char16_t* text, const PopupLook& look)
{
    PopupRequest request;
    std::memset(&request, 0, sizeof request);
    request.contact = contact;
    wideCopy(request.title, POPUP_TEXT_UNITS, title ? title : contact ? displayNameWide(contact) : nullptr);
    wideCopy(request.text, POPUP_TEXT_UNITS, text);
    setLook(request, look);
    return popupTaken(callService(hostnames::POPUP_ADD_WIDE, reinterpret_cast<WParam>(&request), 0));
}

bool submitNarrow(ContactHandle contact, const char16_t* title, const char16_t* text, const PopupLook& look)
{
    PopupRequestAnsi request;
    std::memset(&request, 0, sizeof request);
    request.contact = contact;
    if (title) ansiCopy(request.title, POPUP_TEXT_UNITS, title);
    else if (contact) narrowCopy(request.title, POPUP_TEXT_UNITS, displayNameNarrow(contact));
    ansiCopy(request.text, POPUP_TEXT_UNITS, text);
    setLook(request, look);
    return popupTaken(callService(hostnames::POPUP_ADD_NARROW, reinterpret_cast<WParam>(&request), 0));
}

}  // namespace

bool HasPopupCompanion()
{
    return serviceExists(hostnames::POPUP_ADD_NARROW) || serviceExists(hostnames::POPUP_ADD_WIDE);
}

bool PopupsTrack(const TypeOptions& options, bool isRemoval)
{
    return isRemoval ? options.PopupsTrackRemoves : options.PopupsTrackChanges;
}

bool PopupWouldRaise(const TypeOptions& options, bool isRemoval)
{
    return HasPopupCompanion() && PopupsTrack(options, isRemoval);
}

namespace {

// Change, preview and summary popups alike: false, with `data` still the
// caller's, when no popup was taken. A summary of no type has no look of one.
bool submitWith(ContactHandle contact, const char16_t* title, const char16_t* text, PopupWindowProc windowProc,
                void* data, const TypeOptions& options, int typeIndex)
{
    if (typeIndex != NO_TYPE && (typeIndex < 0 || typeIndex >= TRACKED_TYPE_COUNT)) return false;
    bool wide = serviceExists(hostnames::POPUP_ADD_WIDE);
    if (!wide && !serviceExists(hostnames::POPUP_ADD_NARROW)) return false;
    PopupLook look = lookOf(options, typeIndex, windowProc, data);
    const bool taken = wide ? submitWide(contact, title, text, look) : submitNarrow(contact, title, text, look);
    // The companion kept its own copy of the icon, if it wanted one.
    releaseHistoryEventIcon(look.icon);
    return taken;
}

// "Alice at 14:02": a late notice's title names when its change came.
std::u16string titleAt(const char16_t* title, const char16_t* when)
{
    std::u16string out(wideLength(title) + wideLength(when) + 64, u'\0');
    if (!mmi.snwprintf || mmi.snwprintf(&out[0], out.size(), translateWideFormat(u"%s at %s"), title ? title : u"",
                                        when) < 0)
        return title ? std::u16string(title) : std::u16string();
    out.resize(wideLength(out.c_str()));
    return out;
}

// A popup of the contact's change or removal, when the type raises those;
// its text expanded from `templateText`, or from the type's own template
// when that is null. A summary's clicks lead where every summary's do.
void raiseContactPopup(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* templateText,
                       const char16_t* when, const char16_t* const* variables, int count)
{
    if (typeIndex < 0 || typeIndex >= TRACKED_TYPE_COUNT) return;
    std::shared_ptr<const TypeOptions> o = TypeOptionsOf(typeIndex);
    if (!PopupsTrack(*o, isRemoval)) return;
    const bool summary = templateText != nullptr;
    if (!templateText) templateText = isRemoval ? o->PopupsTemplateRemoved : o->PopupsTemplateChanged;
    TextBuffer text{};
    expandTemplate(text, contact, templateText, variables, count);
    std::u16string title;
    if (when) title = titleAt(displayNameWide(contact), when);
    // No text means the host had no memory to give: a popup without what
    // changed would say nothing true. Without its record a popup's clicks
    // would have nothing to read: no popup then either.
    if (text.text && summary) {
        auto* data = new (std::nothrow) SummaryClickData{contact, true};
        if (data && !submitWith(contact, when ? title.c_str() : nullptr, text.text, SummaryPopupProc, data, *o, typeIndex))
            delete data;
    } else if (auto* clickData = text.text ? new (std::nothrow) PopupClickData{contact, typeIndex} : nullptr) {
        if (!SubmitPopup(contact, when ? title.c_str() : nullptr, text.text, clickData, false, *o, typeIndex))
            delete clickData;
    }
    textBufferRelease(text);
}

}  // namespace

bool SubmitPopup(ContactHandle contact, const char16_t* title, const char16_t* text, PopupClickData* clickData,
                 bool isPreview, const TypeOptions& options, int typeIndex)
{
    return submitWith(contact, title, text, isPreview ? PreviewPopupProc : ChangePopupProc,
                      isPreview ? nullptr : clickData, options, typeIndex);
}

void RaiseChangePopup(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count)
{
    raiseContactPopup(contact, typeIndex, isRemoval, nullptr, nullptr, variables, count);
}

void RaiseNoticePopup(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* templateText,
                      const char16_t* when, const char16_t* const* variables, int count)
{
    raiseContactPopup(contact, typeIndex, isRemoval, templateText, when, variables, count);
}

void RaiseSummaryPopup(int lookType, ContactHandle firstContact, const char16_t* title, const char16_t* text,
                       const char16_t* when)
{
    if (lookType != NO_TYPE && (lookType < 0 || lookType >= TRACKED_TYPE_COUNT)) return;
    std::shared_ptr<const TypeOptions> o = TypeOptionsOf(lookType);
    std::u16string late;
    if (when) late = titleAt(title, when);
    auto* data = new (std::nothrow) SummaryClickData{firstContact, false};
    if (data && !submitWith(nullptr, when ? late.c_str() : title, text, SummaryPopupProc, data, *o, lookType))
        delete data;
}

void RaisePreviewPopup(int typeIndex, const char16_t* title, const char16_t* text, const TypeOptions& options)
{
    SubmitPopup(nullptr, title, text, nullptr, true, options, typeIndex);
}
