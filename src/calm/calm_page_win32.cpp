// The calm notifications page: the statuses of the quiet sets named as the
// host names them, and everything else from the options layer, through the
// plug-in-wide table and the grid's seven per-type tables.
#include "calm/calm_page.h"

#include "calm/calm_options.h"
#include "host/bindings.h"
#include "host/host_names.h"
#include "options/options_pages.h"
#include "resources/resource.h"

#include <windows.h>

namespace {

constexpr int TABLE_COUNT = 1 + TRACKED_TYPE_COUNT;

// The host's own texts, translated by the host: the same names its status
// menu and the Status type's values show.
void nameStatuses(HWND page)
{
    for (int s = 0; s < CALM_QUIET_STATUS_COUNT; ++s) {
        auto name = callServiceForPointer<const char16_t>(hostnames::CLIST_GET_STATUS_DESCRIPTION,
                                                          static_cast<WParam>(calmQuietStatuses[s]), CLIST_TEXT_WIDE);
        SetDlgItemTextW(page, IDC_CALM_STATUS_NAME_FIRST + s, reinterpret_cast<LPCWSTR>(name ? name : u""));
    }
}

intptr_t HOSTAPI_WINDOW CalmPageProc(void* window, uint32_t message, WParam wParam, LParam lParam)
{
    OptionsTable tables[TABLE_COUNT];
    tables[0] = CalmWideOptionsTable();
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) tables[1 + t] = CalmTypeOptionsTable(t);
    const intptr_t result = OptionsPageProcOfTables(tables, TABLE_COUNT, window, message, wParam, lParam);
    // After the dialog's translation, which must not take the host's names for its own texts.
    if (message == WM_INITDIALOG) nameStatuses(static_cast<HWND>(window));
    // The tables are reloaded into the staging record; the rules read what is published.
    if (message == WM_NOTIFY && result) PublishCalmOptions();
    return result;
}

}  // namespace

const PageDialogProc calmPageProcedure = CalmPageProc;
