// The ways into the recent-changes window: Kestrine's two services of it,
// the item under the contact menu's root and the main-menu item.
#pragma once

#include <cstdint>

// Modules loaded, main thread, once the sink is open: creates the services,
// adds "Recent changes..." under the contact menu's root (the window for
// that contact) and, when the host has "CList/AddMainMenuItem", the
// main-menu item "Recent changes" (every contact). Without that service
// only the contact menu opens the window.
void addRecentChangesMenus(intptr_t contactMenuRoot);
