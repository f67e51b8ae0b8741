// The generic dialog procedure of the table-driven options layer: a bound
// descriptor table ties a page's controls to the plug-in-wide settings of a
// module. It fills the controls when the page opens, tells the host's dialog
// when the user edits one, writes them on Apply and reloads the table so the
// options in memory follow the database. What each row does is its kind's
// entry in the kinds table; this file only says when.
#include "host/bindings.h"
#include "host/host_names.h"
#include "options/options_controls.h"
#include "options/options_pages.h"
#include "options/type_options.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstring>

namespace {

constexpr UINT STATE_IMAGE_BITS = 0xF000;  // LVIS_STATEIMAGEMASK: the check box of an item

void markChanged(HWND page) { SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0); }

// A page step of every row whose control the page has, in table order; a
// row the dialog lacks is left alone, so its stored value stays as it was.
void eachRowOnPage(HWND page, const OptionsTable& table, OptionPageStep OptionsControlPageSteps::*step)
{
    for (int i = 0; i < table.count; ++i) {
        const OptionsControl& row = table.rows[i];
        const OptionsControlPageSteps* ops = OptionsControlPageStepsOf(row.kind);
        OptionKey key;
        BoundOption option;
        if (!ops || !(ops->*step) || !GetDlgItem(page, row.controlId) || !BindOption(table, row, key, option)) continue;
        (ops->*step)(page, option);
    }
}

void onCommand(HWND page, const OptionsTable& table, WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const bool focused = reinterpret_cast<HWND>(lParam) == GetFocus();
    for (int i = 0; i < table.count; ++i) {
        const OptionsControl& row = table.rows[i];
        if (row.controlId != id) continue;
        switch (OptionsCommandVerdictOf(row, HIWORD(wParam), focused)) {
        case COMMAND_MARKS_CHANGED: markChanged(page); break;
        case COMMAND_PASSES_OVER: break;
        case COMMAND_ENDS_ROUND: return;
        }
    }
}

// The first row of the list's identifier whose kind counts ticks decides.
// The list is hidden while the page fills it: those ticks are no user change.
void onItemChanged(HWND page, const OptionsTable& table, const NMLISTVIEW* change)
{
    for (int i = 0; i < table.count; ++i) {
        const OptionsControl& row = table.rows[i];
        const OptionsControlKindOps* ops = OptionsControlKindOf(row.kind);
        if (!ops || !ops->tickChanges || row.controlId != static_cast<int>(change->hdr.idFrom)) continue;
        HWND control = GetDlgItem(page, row.controlId);
        if (control && IsWindowVisible(control) && ((change->uOldState ^ change->uNewState) & STATE_IMAGE_BITS))
            markChanged(page);
        return;
    }
}

intptr_t onNotify(HWND page, const OptionsTable& table, const NMHDR* header)
{
    if (!header) return 0;
    if (header->idFrom == 0 && header->code == static_cast<UINT>(PSN_APPLY)) {
        eachRowOnPage(page, table, &OptionsControlPageSteps::apply);
        LoadOptionsTable(table);
        PublishTypeOptionsOfRecord(table.record);
        return 1;
    }
    if (header->idFrom != 0 && header->code == static_cast<UINT>(LVN_ITEMCHANGED))
        onItemChanged(page, table, reinterpret_cast<const NMLISTVIEW*>(header));
    return 0;
}

}  // namespace

intptr_t OptionsPageProc(const OptionsTable& table, void* window, unsigned message, WParam wParam, LParam lParam)
{
    return OptionsPageProcOfTables(&table, 1, window, message, wParam, lParam);
}

intptr_t OptionsPageProcOfTables(const OptionsTable* bound, int count, void* window, unsigned message, WParam wParam,
                                 LParam lParam)
{
    HWND page = static_cast<HWND>(window);
    // Each table in turn, as if it were the page's only one; a table without rows has none.
    auto eachTable = [&](auto step) {
        for (int i = 0; i < count; ++i) {
            OptionsTable table = bound[i];
            if (!table.rows) table.count = 0;
            step(table);
        }
    };
    switch (message) {
    case WM_INITDIALOG: {
        TranslateDialogRecord translation;
        std::memset(&translation, 0, sizeof translation);
        translation.cbSize = sizeof translation;
        translation.window = window;
        callService(hostnames::LANG_TRANSLATE_DIALOG, 0, reinterpret_cast<LParam>(&translation));
        eachTable([&](const OptionsTable& table) { eachRowOnPage(page, table, &OptionsControlPageSteps::fill); });
        return 0;
    }
    case WM_COMMAND: eachTable([&](const OptionsTable& table) { onCommand(page, table, wParam, lParam); }); return 0;
    case WM_NOTIFY: {
        intptr_t result = 0;
        eachTable([&](const OptionsTable& table) {
            if (onNotify(page, table, reinterpret_cast<const NMHDR*>(lParam))) result = 1;
        });
        return result;
    }
    case WM_DESTROY:
        eachTable([&](const OptionsTable& table) { eachRowOnPage(page, table, &OptionsControlPageSteps::release); });
        return 0;
    default: return 0;
    }
}
