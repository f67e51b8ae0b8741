// The contact-list menu's item handles, as the host returned them. Load fills
// them; the pre-build handler and the tests read them.
#pragma once

#include "tracking/tracked_types.h"

#include "host/host_api.h"

#include <cstdint>

// Start-up (Load): the root item, then each type's items and services.
void addContactMenuRoot();
void addTypeMenuItems(int typeIndex, void* icon);
// Handler of "CList/PreBuildContactMenu": shows and hides the items.
int HOSTAPI onPreBuildContactMenu(WParam contact, LParam);

// Unified layout: one slot per type, [typeIndex]. Separate layout: two per
// type, [2 * typeIndex] for the log pair and [2 * typeIndex + 1] for the
// notification pair.
constexpr int MENU_ITEM_SLOTS = 2 * TRACKED_TYPE_COUNT;

extern intptr_t menuRoot;
extern intptr_t enableItems[MENU_ITEM_SLOTS];
extern intptr_t disableItems[MENU_ITEM_SLOTS];
