// The one recent-changes window of a run: its view, and the dialog that
// draws it where the build has one.
#include "recent_changes/recent_changes_window.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "recent_changes/recent_changes.h"
#include "recent_changes/recent_changes_view.h"

#include <memory>
#include <new>

namespace {

const RecentChangesDialogOps& dialog = recentChangesDialog;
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
    if (openView) openView->markSeen();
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

void RecentChangesDialogDestroyed()
{
    if (openView) openView->markSeen();
    openView.reset();
}

// A summary names many contacts, so the window that lists them all is where
// it leads; with no reports kept there is no such list, only the history.
void OpenSummaryTarget(ContactHandle firstContact)
{
    if (recentChangesAreOpen() && recentChangesLimit() > 0) OpenRecentChangesWindow(nullptr);
    else if (firstContact) callService(hostnames::HISTORY_SHOW, reinterpret_cast<WParam>(firstContact), 0);
}
