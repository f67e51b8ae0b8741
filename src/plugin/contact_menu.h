// The contact-list menu: Kestrine's root item, the per-type items and
// services added at Load, and their visibility before the menu opens.
#pragma once

#include "host/host_api.h"

#include <cstdint>

// Load, main thread: reads "UnifiedContextMenus" (which layout the type
// items take) and adds the root item; then, per type, its items and services.
void startContactMenu();
void addTypeMenuItems(int typeIndex, void* icon);
// The root item's handle, 0 when the host added none; features add their
// items under it (host/menu_items.h).
intptr_t contactMenuRoot();
bool contactMenusAreUnified();
// Handler of "CList/PreBuildContactMenu": shows and hides the items.
int HOSTAPI onPreBuildContactMenu(WParam contact, LParam);
