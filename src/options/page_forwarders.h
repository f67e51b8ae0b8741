// The page procedures the host is handed, one per type and page: the host
// calls a page procedure with the window's four arguments only, so each
// instance supplies its type. Win32 (page_forwarders_win32.cpp); without
// Win32 there is no dialog to run, and the host is handed the same pages
// without procedures (page_forwarders_null.cpp), so a simulated host still
// sees what a real one gets.
#pragma once

#include "host/host_api.h"
#include "tracking/tracked_types.h"

#include <array>

using PageForwarders = std::array<PageDialogProc, TRACKED_TYPE_COUNT>;

extern const PageForwarders generalPages;
extern const PageForwarders notificationsPages;
extern const PageForwarders popupPages;
extern const PageForwarders speakPages;
