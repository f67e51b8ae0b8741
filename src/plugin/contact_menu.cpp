// The contact-list menu: the root item, the per-type items and services, and
// their visibility before the menu opens.
#include "plugin/seams.h"

// The menu arrives with the per-contact switches; until then Load adds none.
void addContactMenuRoot() {}
void addTypeMenuItems(int, void*) {}
int HOSTAPI onPreBuildContactMenu(WParam, LParam) { return 0; }
