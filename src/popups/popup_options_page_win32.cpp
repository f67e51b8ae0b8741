// The popup options page of a tracked type: the texts that name the type, the
// click-action drop-downs, which controls are usable for the check boxes'
// states, and the preview. Loading and Apply are the options layer's.
#include "host/bindings.h"
#include "host/translation_guard.h"
#include "host/window_classes.h"
#include "options/options_pages.h"
#include "options/type_options.h"
#include "popups/popups.h"
#include "resources/resource.h"
#include "tracking/tracked_types.h"

#include <windows.h>

namespace {

constexpr int PREVIEW_TEXT_SIZE = 1024;

// A control is usable when its one check box (if any) is ticked and neither
// of its excluding boxes (if any) is. 0 names no box.
struct EnablingRule {
    int control;
    int needsChecked;
    int needsUnchecked[2];
};
const EnablingRule enablingRules[] = {
    {IDC_POPUP_CHANGED_LABEL, IDC_POPUP_TRACK_CHANGES, {0, 0}},
    {IDC_POPUP_TEMPLATE_CHANGED, IDC_POPUP_TRACK_CHANGES, {0, 0}},
    {IDC_POPUP_REMOVED_LABEL, IDC_POPUP_TRACK_REMOVES, {0, 0}},
    {IDC_POPUP_TEMPLATE_REMOVED, IDC_POPUP_TRACK_REMOVES, {0, 0}},
    {IDC_POPUP_BGCOLOR, 0, {IDC_POPUP_WINCOLORS, IDC_POPUP_DEFAULTCOLORS}},
    {IDC_POPUP_TEXTCOLOR, 0, {IDC_POPUP_WINCOLORS, IDC_POPUP_DEFAULTCOLORS}},
    {IDC_POPUP_DEFAULTCOLORS, 0, {IDC_POPUP_WINCOLORS, 0}},
    {IDC_POPUP_WINCOLORS, 0, {IDC_POPUP_DEFAULTCOLORS, 0}},
    {IDC_POPUP_TIMEOUT, IDC_POPUP_DELAY_CUSTOM, {0, 0}},
};

// The buttons whose clicks change what the rules allow.
const int ruleButtons[] = {IDC_POPUP_WINCOLORS,    IDC_POPUP_DEFAULTCOLORS, IDC_POPUP_DELAY_FROMPOPUP,
                           IDC_POPUP_DELAY_CUSTOM, IDC_POPUP_DELAY_PERMANENT, IDC_POPUP_TRACK_CHANGES,
                           IDC_POPUP_TRACK_REMOVES};

bool isChecked(HWND page, int control) { return IsDlgButtonChecked(page, control) == BST_CHECKED; }

bool isRuleButton(int control)
{
    for (int button : ruleButtons)
        if (button == control) return true;
    return false;
}


void fillActionLists(HWND page)
{
    // In PopupAction order: an item's index is the code stored for it.
    const char16_t* const actions[] = {translateWide(u"Do nothing"), translateWide(u"Close popup"),
                                       translateWide(u"Show history"), translateWide(u"Open message window")};
    static_assert(sizeof actions / sizeof actions[0] == POPUP_ACTION_OPEN_MESSAGE_WINDOW + 1, "one item per click action");
    const int lists[] = {IDC_POPUP_RIGHT_ACTION, IDC_POPUP_LEFT_ACTION};
    for (int list : lists)
        for (const char16_t* text : actions) SendDlgItemMessageW(page, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// What the page shows now, saved or not: only the look and the delay are
// read by a preview. With no delay button ticked (a stored type outside
// 0..2) the companion's own delay is used, as a real popup would get.
void previewOptions(HWND page, TypeOptions& o)
{
    if (isChecked(page, IDC_POPUP_DELAY_FROMPOPUP)) o.PopupsDelayType = POPUP_DELAY_FROM_COMPANION;
    else if (isChecked(page, IDC_POPUP_DELAY_CUSTOM)) o.PopupsDelayType = POPUP_DELAY_CUSTOM;
    else if (isChecked(page, IDC_POPUP_DELAY_PERMANENT)) o.PopupsDelayType = POPUP_DELAY_PERMANENT;
    else o.PopupsDelayType = POPUP_DELAY_FROM_COMPANION;
    o.PopupsTimeout = static_cast<uint16_t>(GetDlgItemInt(page, IDC_POPUP_TIMEOUT, nullptr, FALSE));
    o.PopupsBgColor = static_cast<uint32_t>(SendDlgItemMessageW(page, IDC_POPUP_BGCOLOR, COLOUR_PICKER_GET, 0, 0));
    o.PopupsTextColor = static_cast<uint32_t>(SendDlgItemMessageW(page, IDC_POPUP_TEXTCOLOR, COLOUR_PICKER_GET, 0, 0));
    o.PopupsWinColors = isChecked(page, IDC_POPUP_WINCOLORS) ? 1 : 0;
    o.PopupsDefaultColors = isChecked(page, IDC_POPUP_DEFAULTCOLORS) ? 1 : 0;
}

// The change template as typed, variables and all; the removal one is never shown.
void showPreview(HWND page, int typeIndex)
{
    TypeOptions options{};
    previewOptions(page, options);
    wchar_t text[PREVIEW_TEXT_SIZE] = {};
    GetDlgItemTextW(page, IDC_POPUP_TEMPLATE_CHANGED, text, PREVIEW_TEXT_SIZE);
    RaisePreviewPopup(typeIndex, translateWide(u"Contact Name"), reinterpret_cast<const char16_t*>(text), options);
}

void UpdatePopupPageControls(HWND page)
{
    for (const EnablingRule& rule : enablingRules) {
        HWND control = GetDlgItem(page, rule.control);
        if (!control) continue;  // the removal line of dialog 122
        bool enabled = !rule.needsChecked || isChecked(page, rule.needsChecked);
        for (int excluding : rule.needsUnchecked)
            if (excluding && isChecked(page, excluding)) enabled = false;
        EnableWindow(control, enabled ? TRUE : FALSE);
    }
}

}  // namespace

intptr_t PopupSettingsPageProc(int typeIndex, void* window, unsigned message, WParam wParam, LParam lParam)
{
    HWND page = static_cast<HWND>(window);
    const OptionsTable table = TypeOptionsTable(typeIndex, PopupsControlsOf(typeIndex), POPUPS_CONTROL_COUNT);
    switch (message) {
    case WM_INITDIALOG: {
        SetTypeCheckBoxLabels(page, typeIndex, u"Show when contacts change their %s", u"Show when contacts remove their %s");
        fillActionLists(page);
        intptr_t result = OptionsPageProc(table, window, message, wParam, lParam);
        UpdatePopupPageControls(page);
        return result;
    }
    case WM_COMMAND: {
        const int control = LOWORD(wParam);
        if (isRuleButton(control) && HIWORD(wParam) == BN_CLICKED) UpdatePopupPageControls(page);
        if (control == IDC_POPUP_PREVIEW) showPreview(page, typeIndex);
        break;
    }
    default: break;
    }
    return OptionsPageProc(table, window, message, wParam, lParam);
}
