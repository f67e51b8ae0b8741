// The General and Speak pages of a tracked type: their labels name the type,
// the General page browses for the log file, and the options layer does the
// rest from the type's descriptor tables.
#include "host/bindings.h"
#include "host/plugin_facts.h"
#include "host/translation_guard.h"
#include "options/options_pages.h"
#include "options/type_options.h"
#include "resources/resource.h"
#include "tracking/tracked_types.h"

#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <string>

namespace {

constexpr size_t LABEL_SIZE = 256;
constexpr DWORD OPEN_FILE_RECORD_SIZE = 76;  // the record without the fields newer systems added
constexpr DWORD OPEN_FILE_FLAGS = OFN_HIDEREADONLY | OFN_NOREADONLYRETURN | OFN_EXPLORER | OFN_ENABLESIZING;
static_assert(OPEN_FILE_FLAGS == 0x888004, "the browse dialog's flags");
static_assert(OPEN_FILE_RECORD_SIZE <= sizeof(OPENFILENAMEW), "an older record is a prefix of the current one");
// The same on the General, Speak and popup dialogs; the removal box is absent
// on the dialogs of types that cannot be removed.
constexpr int CHANGE_CHECK_BOX = IDC_GENERAL_TRACK_CHANGES;
constexpr int REMOVAL_CHECK_BOX = IDC_GENERAL_TRACK_REMOVES;
static_assert(CHANGE_CHECK_BOX == IDC_SPEAK_TRACK_CHANGES && CHANGE_CHECK_BOX == IDC_POPUP_TRACK_CHANGES,
              "one change box for every page");
static_assert(REMOVAL_CHECK_BOX == IDC_SPEAK_TRACK_REMOVES && REMOVAL_CHECK_BOX == IDC_POPUP_TRACK_REMOVES,
              "one removal box for every page");


// The open-file dialog, starting from the path box's text; a confirmed
// choice replaces it, and the box's change notification marks the page.
void browseForLogFile(HWND page)
{
    wchar_t path[OPTION_TEXT_SIZE] = {};
    GetDlgItemTextW(page, IDC_GENERAL_FILENAME, path, OPTION_TEXT_SIZE);
    std::u16string filter;
    const char16_t* const pairs[] = {translateWide(u"Log Files (*.log;*.txt)"), u"*.LOG;*.TXT",
                                     translateWide(u"All Files (*.*)"), u"*.*"};
    for (const char16_t* part : pairs) {
        filter += part;
        filter.push_back(u'\0');
    }  // the string's own terminator ends the list

    OPENFILENAMEW dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = OPEN_FILE_RECORD_SIZE;
    dialog.hwndOwner = page;
    dialog.hInstance = static_cast<HINSTANCE>(pluginInstance());
    dialog.lpstrFilter = reinterpret_cast<LPCWSTR>(filter.c_str());
    dialog.lpstrFile = path;
    dialog.nMaxFile = OPTION_TEXT_SIZE;
    dialog.Flags = OPEN_FILE_FLAGS;
    dialog.lpstrDefExt = L"log";  // the dialog puts the dot in front itself
    if (GetOpenFileNameW(&dialog)) SetDlgItemTextW(page, IDC_GENERAL_FILENAME, path);
}

}  // namespace

// The check boxes' labels name the type, in lower case, inside translated
// formats. A dialog without the removal box just drops its label.
void SetTypeCheckBoxLabels(void* window, int typeIndex, const char16_t* changedFormat, const char16_t* removedFormat)
{
    HWND page = static_cast<HWND>(window);
    char16_t* lower = mmi.a2u ? mmi.a2u(trackedTypes[typeIndex].description) : nullptr;
    if (lower) CharLowerW(reinterpret_cast<LPWSTR>(lower));
    const struct {
        int control;
        const char16_t* format;
    } labels[] = {{CHANGE_CHECK_BOX, changedFormat}, {REMOVAL_CHECK_BOX, removedFormat}};
    for (const auto& label : labels) {
        char16_t text[LABEL_SIZE] = {};
        if (mmi.snwprintf) mmi.snwprintf(text, LABEL_SIZE, translateWideFormat(label.format), lower ? lower : u"");
        SetDlgItemTextW(page, label.control, reinterpret_cast<LPCWSTR>(text));
    }
    if (lower && mmi.free) mmi.free(lower);
}

intptr_t GeneralPageProc(int typeIndex, void* window, unsigned message, WParam wParam, LParam lParam)
{
    HWND page = static_cast<HWND>(window);
    if (message == WM_INITDIALOG)
        SetTypeCheckBoxLabels(page, typeIndex, u"Log when contacts change their %s", u"Log when contacts remove their %s");
    else if (message == WM_COMMAND && LOWORD(wParam) == IDC_GENERAL_BROWSE && HIWORD(wParam) == BN_CLICKED)
        browseForLogFile(page);
    return OptionsPageProc(TypeOptionsTable(typeIndex, GeneralControlsOf(typeIndex), GENERAL_CONTROL_COUNT), window,
                           message, wParam, lParam);
}

intptr_t SpeakPageProc(int typeIndex, void* window, unsigned message, WParam wParam, LParam lParam)
{
    if (message == WM_INITDIALOG)
        SetTypeCheckBoxLabels(window, typeIndex, u"Announce when contacts change their %s",
                              u"Announce when contacts remove their %s");
    return OptionsPageProc(TypeOptionsTable(typeIndex, SpeakControlsOf(typeIndex), SPEAK_CONTROL_COUNT), window, message,
                           wParam, lParam);
}
