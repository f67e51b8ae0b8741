// The "Calm notifications" page under "History", one for all types: the
// quiet sets, bursts, the digest, and each type's flapping window.
#pragma once

#include "host/host_api.h"

// For the options dialog's initialisation, after the types' History pages.
void AddCalmPage(WParam dialog);

// The page's procedure (calm_page_win32.cpp); null without Win32, where the
// host is handed the page without one (calm_page_null.cpp).
extern const PageDialogProc calmPageProcedure;
