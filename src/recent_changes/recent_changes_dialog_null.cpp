// The recent-changes window where there are no windows (the native build):
// nothing to draw, so showing always succeeds and the view alone is the window.
#include "recent_changes/recent_changes_window.h"

namespace {

bool showNothing(RecentChangesView&) { return true; }
void doNothing() {}

}  // namespace

const RecentChangesDialogOps recentChangesDialog = {showNothing, doNothing, doNothing};
