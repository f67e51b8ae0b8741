// The recent-changes window as the rest of the plug-in sees it: opened from
// the menus (and later from a summary popup's click), closed by the user or
// at pre-shutdown. Its contents are the one open RecentChangesView; in the
// Windows build a dialog draws it (recent_changes_dialog_win32.cpp), in the
// native build there is no dialog and the view alone is the window. Main
// thread only.
#pragma once

#include "host/host_api.h"

class RecentChangesView;

// Opens the window filtered to `contact` (null: every contact), or, when it
// is open, filters it so and brings it forward. Nothing while the sink is
// closed (before modules-loaded, after pre-shutdown).
void OpenRecentChangesWindow(ContactHandle contact);
// Where a click on a summary or digest popup goes: the window of every
// contact, or, when no reports are kept ("RecentChangesLimit" 0), the first
// contact's history. Main thread.
void OpenSummaryTarget(ContactHandle firstContact);
// Closes the window and frees what it shows; nothing when it is closed.
void CloseRecentChangesWindow();
// The view the open window shows; null when the window is closed.
RecentChangesView* RecentChangesWindowView();
// Takes the reports that came since the window last looked, as its wake-up
// does; the dialog shows them at once.
void RefreshRecentChangesWindow();

// What draws the view: the Win32 dialog's entry points, which the portable
// part calls after it has changed the view.
struct RecentChangesDialogOps {
    bool (*show)(RecentChangesView& view);  // creates the dialog or brings it forward; false if it could not
    void (*viewChanged)();                  // the filter changed from outside (a menu)
    void (*close)();                        // destroys the dialog
};
// The Win32 dialog (recent_changes_dialog_win32.cpp), or, in the native
// build, which has no windows, one that shows nothing: there the view alone
// is the window, and a host learns what it shows through the plug-in's
// service (recent_changes_menu.cpp).
extern const RecentChangesDialogOps recentChangesDialog;

// The dialog, as it goes (the user closed it, or close() above): the view
// is freed. Called from its WM_DESTROY, after it took its wake-up away.
void RecentChangesDialogDestroyed();
