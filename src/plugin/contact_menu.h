// The contact-list menu: its items and services, added at Load (their handles
// are kept in the plug-in-wide state), and their visibility before it opens.
#pragma once

#include "tracking/tracked_types.h"

#include "host/host_api.h"

#include <cstdint>

// Start-up (Load): the root item, then each type's items and services.
void addContactMenuRoot();
void addTypeMenuItems(int typeIndex, void* icon);
// An item under the root that calls `service` with the contact; `position`
// orders it among the root's items (the types' are their typeIndex). The
// host copies the texts and the icon. Returns the host's handle.
intptr_t addContactMenuChild(const char* text, const char* service, int position, void* icon);
// Handler of "CList/PreBuildContactMenu": shows and hides the items.
int HOSTAPI onPreBuildContactMenu(WParam contact, LParam);

