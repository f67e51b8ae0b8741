// The options pages of every tracked type in the host's options dialog: their
// registration, the per-type page procedures, and the generic page procedure
// of the table-driven options layer they all hand their messages to.
#pragma once

#include "host/host_api.h"
#include "options/options_table.h"

#include <cstdint>

// The host's page flags of Kestrine's pages: the History pages', and those
// of the companions' groups (and of its features' own pages).
constexpr uint32_t HISTORY_PAGE_FLAGS = 2 | 4;
constexpr uint32_t COMPANION_PAGE_FLAGS = 4;

// A page of the library's dialog `dialogId`, zero-filled but for what is given.
OptionsPageRecord MakeOptionsPage(const char* title, const char* group, int dialogId, PageDialogProc procedure,
                                  uint32_t flags);
void AddOptionsPage(WParam dialog, const OptionsPageRecord& record);

// The pages of every type, for the options dialog's initialisation (in this
// order, with the features' pages after the History ones): General and
// Notifications per type under "History"; the popup pages under "Popups"
// when there is a popup companion; the Speak pages under "Speak" when the
// plug-in's own speech templates apply.
void AddTypeHistoryPages(WParam dialog);
void AddPopupPages(WParam dialog);
void AddSpeakPages(WParam dialog);

// The page procedures of one type, called through the per-type forwarders
// the pages are registered with. The popup page lives in popups/, the
// Notifications page beside this file.
intptr_t GeneralPageProc(int typeIndex, void* window, unsigned message, WParam wParam, LParam lParam);
intptr_t SpeakPageProc(int typeIndex, void* window, unsigned message, WParam wParam, LParam lParam);
intptr_t PopupSettingsPageProc(int typeIndex, void* window, unsigned message, WParam wParam, LParam lParam);
intptr_t OutputGridPageProc(int typeIndex, void* window, unsigned message, WParam wParam, LParam lParam);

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
