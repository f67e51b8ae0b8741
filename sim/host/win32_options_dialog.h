// The host's options dialog, as far as plug-in pages meet it: a window that
// holds the pages added through "Opt/AddPage", each created as a child
// dialog from its module's template with its dialog procedure, and that
// sends them what a property sheet sends.
#pragma once

#include "host/sim_host.h"

#include <windows.h>

#include <vector>

class SimOptionsDialog {
public:
    // Creates the dialog window, hidden, and in it every page, hidden, in the
    // given order. A page whose template cannot be found or whose procedure
    // fails its WM_INITDIALOG has no window; "options-page-failed" records it.
    explicit SimOptionsDialog(const std::vector<SimOptionsPage>& pages);
    ~SimOptionsDialog();  // close()
    SimOptionsDialog(const SimOptionsDialog&) = delete;
    SimOptionsDialog& operator=(const SimOptionsDialog&) = delete;

    HWND window() const { return window_; }
    size_t pageCount() const { return pages_.size(); }
    const SimOptionsPage& page(size_t index) const { return pages_.at(index); }
    // Null when the page could not be created or the dialog is closed.
    HWND pageWindow(size_t index) const { return index < windows_.size() ? windows_[index] : nullptr; }

    // Set when a page sent PSM_CHANGED (0x0468) to the dialog; cleared by a
    // successful apply().
    bool changed() const { return changed_; }
    // Sends PSN_APPLY (WM_NOTIFY from the dialog, identifier 0) to every
    // page, in order, as the OK and Apply buttons do. A page answering
    // anything but PSNRET_NOERROR stops the round: false, and `changed` stays.
    bool apply();
    // Destroys every page (each gets WM_DESTROY, its controls after it),
    // then the dialog window. Safe to call twice.
    void close();
    // Shows the page alone, at (0, 0) of the dialog, with the dialog sized to
    // it and shown at (x, y) on the screen; the other pages are hidden. Only
    // the shown page's controls count as visible (IsWindowVisible).
    void showPage(size_t index, int x = 40, int y = 40);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::vector<SimOptionsPage> pages_;
    std::vector<HWND> windows_;
    HWND window_ = nullptr;
    bool changed_ = false;
};
