// The options pages of every tracked type in the host's options dialog: their
// registration, the per-type page procedures, and the generic page procedure
// of the table-driven options layer they all hand their messages to.
#pragma once

#include "host/host_api.h"
#include "options/options_table.h"

#include <cstdint>

// Handler of the options dialog's initialisation: adds up to 29 pages, all
// History pages first (General and Notifications per type, then the calm
// notifications page), then the popup pages, then the Speak pages.
int HOSTAPI OptInit(WParam dialog, LParam);

// The page procedures of one type, called through the per-type forwarders
// the pages are registered with. The popup page lives in popups/, the
// Notifications page beside this file.
intptr_t GeneralPageProc(int typeIndex, void* window, unsigned message, WParam wParam, LParam lParam);
intptr_t SpeakPageProc(int typeIndex, void* window, unsigned message, WParam wParam, LParam lParam);
intptr_t PopupSettingsPageProc(int typeIndex, void* window, unsigned message, WParam wParam, LParam lParam);
intptr_t OutputGridPageProc(int typeIndex, void* window, unsigned message, WParam wParam, LParam lParam);
// The calm notifications page (calm_page_win32.cpp), one for all types.
intptr_t HOSTAPI_WINDOW CalmPageProc(void* window, uint32_t message, WParam wParam, LParam lParam);

// The labels of check boxes 1075 and 1076 (change, removal): translated
// formats filled with the type's description in lower case. A dialog
// without the removal box just drops that label. Windows build only.
void SetTypeCheckBoxLabels(void* page, int typeIndex, const char16_t* changedFormat, const char16_t* removedFormat);

// The generic dialog procedure of a page bound to a descriptor table: fills
// the controls on WM_INITDIALOG, marks the page changed on edits, writes the
// table's settings and reloads it into its record on PSN_APPLY, and gives
// back what the controls hold on WM_DESTROY. 1 after an applied PSN_APPLY,
// else 0. Win32 only (options_page_proc_win32.cpp).
intptr_t OptionsPageProc(const OptionsTable& table, void* window, unsigned message, WParam wParam, LParam lParam);
// The same for a page whose controls belong to several tables (rows of
// different key prefixes): the page is translated once, then each step runs
// over every table in order; 1 after a PSN_APPLY that applied any of them.
intptr_t OptionsPageProcOfTables(const OptionsTable* tables, int count, void* window, unsigned message, WParam wParam,
                                 LParam lParam);
