// The one recent-changes window of a run: its view, and the dialog that
// draws it where the build has one.
#include "recent_changes/recent_changes_window.h"

#include "recent_changes/recent_changes.h"
#include "recent_changes/recent_changes_view.h"

#include <memory>
#include <new>

namespace {

#if defined(_WIN32)
const RecentChangesDialogOps& dialog = recentChangesDialog;
#else
// No windows in the native build: the view alone is the window, and a host
// learns what it shows through the plug-in's service
// (recent_changes/recent_changes_menu.cpp).
bool showNothing(RecentChangesView&) { return true; }
void doNothing() {}
const RecentChangesDialogOps dialog = {showNothing, doNothing, doNothing};
#endif

std::unique_ptr<RecentChangesView> openView;

}  // namespace

void OpenRecentChangesWindow(ContactHandle contact)
{
    if (!recentChangesAreOpen()) return;
    try {
        if (openView) {
            openView->setContact(contact);
            openView->refresh();
            dialog.viewChanged();
        } else {
            openView.reset(new RecentChangesView(contact));
            openView->refresh();
        }
        // A dialog that cannot be made leaves no view behind that nobody shows.
        if (!dialog.show(*openView)) openView.reset();
    } catch (const std::bad_alloc&) {
        CloseRecentChangesWindow();
    }
}

void CloseRecentChangesWindow()
{
    dialog.close();
    openView.reset();
}

RecentChangesView* RecentChangesWindowView() { return openView.get(); }

void RefreshRecentChangesWindow()
{
    if (!openView) return;
    try {
        if (openView->refresh()) dialog.viewChanged();
    } catch (const std::bad_alloc&) {
        CloseRecentChangesWindow();
    }
}

void RecentChangesDialogDestroyed() { openView.reset(); }
