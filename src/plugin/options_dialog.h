// Kestrine's pages in the host's options dialog, in the order the user
// meets them.
#pragma once

#include "host/host_api.h"

// Handler of "Opt/Initialise": adds up to 29 pages, all History pages first
// (General and Notifications per type, then the calm notifications page),
// then the popup pages, then the Speak pages.
int HOSTAPI OptInit(WParam dialog, LParam);
