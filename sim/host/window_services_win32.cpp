// The host's services that need real windows: its window classes, the
// common controls every page may use, and the translation of dialogs.
#include "host/host_names.h"
#include "host/sim_host.h"
#include "host/win32_window_classes.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

bool isSkipped(const int* skipped, int id)
{
    for (; skipped && *skipped; ++skipped)
        if (*skipped == id) return true;
    return false;
}

// Replaces the window's text by its translation; a text without one is left
// alone, so that no control is told of a change that did not happen.
void translateText(Translation& translation, HWND window)
{
    int length = GetWindowTextLengthW(window);
    if (length <= 0) return;
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1);
    GetWindowTextW(window, text.data(), length + 1);
    auto* english = reinterpret_cast<const char16_t*>(text.data());
    const char16_t* translated = translation.translate(english);
    if (translated == english || std::u16string(translated) == english) return;
    SetWindowTextW(window, reinterpret_cast<LPCWSTR>(translated));
}

// "LangPack/TranslateDialog": the dialog's title, then each of its own
// controls (not the controls of dialogs inside it) unless the record lists it.
intptr_t translateDialog(SimHost& host, LParam lParam)
{
    auto* record = reinterpret_cast<const TranslateDialogRecord*>(lParam);
    if (!record || record->cbSize != static_cast<int>(sizeof(TranslateDialogRecord))) return 1;
    HWND dialog = static_cast<HWND>(record->window);
    if (!IsWindow(dialog)) return 1;
    translateText(host.translation, dialog);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (!isSkipped(record->skippedControls, GetDlgCtrlID(child))) translateText(host.translation, child);
    return 0;
}

}  // namespace

void registerHostWindowClasses()
{
    // Registered again at every reset: a class that already exists stays as
    // it is, and one that a test took away comes back.
    registerColourPickerClass();
    registerContactListClass();
    static const bool commonControls = [] {
        // The host has the common controls ready before any plug-in page
        // opens: up-down controls, list views, and the rest.
        INITCOMMONCONTROLSEX controls{};
        controls.dwSize = sizeof controls;
        controls.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES;
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)commonControls;
}

void installWindowServices(SimHost& host)
{
    registerHostWindowClasses();
    SimHost* h = &host;
    host.services.create(hostnames::LANG_TRANSLATE_DIALOG, [h](WParam, LParam l) { return translateDialog(*h, l); });
    host.databaseWatcher = [](const char* event, WParam w, LParam l) {
        simContactListDatabaseEvent(event, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
    };
}
