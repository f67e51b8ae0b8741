// The generic dialog procedure of the table-driven options layer: one
// descriptor table binds a page's controls to the plug-in-wide settings of a
// module. It fills the controls when the page opens, tells the host's dialog
// when the user edits one, writes them on Apply and reloads the table so the
// options in memory follow the database.
#include "host/bindings.h"
#include "host/host_names.h"
#include "host/translation_guard.h"
#include "host/wide_text.h"
#include "host/window_classes.h"
#include "options/options_pages.h"
#include "options/type_options.h"
#include "tracking/tracked_types.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int TEXT_SIZE = 1024;  // characters with the terminator, on reading and on Apply
constexpr size_t PROTOCOL_KEY_SIZE = 128;
constexpr WPARAM PROTOCOL_NAME_SIZE = 128;
constexpr WPARAM PROTOCOL_LIST_ARRANGEMENT = 3;
constexpr UINT STATE_IMAGE_BITS = 0xF000;  // LVIS_STATEIMAGEMASK: the check box of an item

LPCWSTR win(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }
LPWSTR win(char16_t* text) { return reinterpret_cast<LPWSTR>(text); }

void writeText(const char* module, const char* key, const char16_t* text)
{
    SettingValue value;
    std::memset(&value, 0, sizeof value);
    value.type = SETTING_WIDE;
    value.pwszVal = const_cast<char16_t*>(text);
    writeSetting(nullptr, module, key, value);
}

void markChanged(HWND page) { SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0); }

const char16_t* textFallbackOf(const OptionsControl& row) { return reinterpret_cast<const char16_t*>(row.fallbackValue); }

// What the edit box may hold: one less than the row's buffer, which keeps the terminator.
WPARAM editLimitOf(const OptionsControl& row) { return textLengthOf(row) - 1; }

int itemCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

char* protocolKeyOf(HWND list, int item)
{
    LVITEMW entry;
    std::memset(&entry, 0, sizeof entry);
    entry.mask = LVIF_PARAM;
    entry.iItem = item;
    if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&entry))) return nullptr;
    return reinterpret_cast<char*>(entry.lParam);
}

void setTick(HWND list, int item, bool ticked)
{
    LVITEMW state;
    std::memset(&state, 0, sizeof state);
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(ticked ? 2 : 1);
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
}

bool isTicked(HWND list, int item)
{
    UINT state = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_STATEIMAGEMASK));
    return (state & STATE_IMAGE_BITS) >> 12 == 2;
}

// One item per real protocol the row's filter accepts, its key block (host
// memory, freed on WM_DESTROY) as item data. The list's own sorting orders
// the items by their shown names.
void fillProtocols(HWND list, const OptionsControl& row, const char* module)
{
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES);
    LVCOLUMNW column;
    std::memset(&column, 0, sizeof column);
    column.mask = LVCF_FMT | LVCF_WIDTH;
    column.fmt = LVCFMT_LEFT;
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));

    int count = 0;
    ProtocolDescriptor** protocols = nullptr;
    if (callService(hostnames::PROTO_ENUM, reinterpret_cast<WParam>(&count), reinterpret_cast<LParam>(&protocols)) != 0 ||
        !protocols)
        count = 0;
    auto filter = reinterpret_cast<ProtocolFilter>(row.extra);
    for (int i = 0; i < count; ++i) {
        const ProtocolDescriptor* protocol = protocols[i];
        if (!protocol || protocol->type != PROTOTYPE_PROTOCOL || !protocol->name || !protocol->name[0]) continue;
        if (filter && !filter(protocol->name)) continue;
        char* key = mmi.calloc ? static_cast<char*>(mmi.calloc(PROTOCOL_KEY_SIZE)) : nullptr;
        if (!key) continue;
        std::snprintf(key, PROTOCOL_KEY_SIZE, row.settingKey, protocol->name);

        char name[PROTOCOL_NAME_SIZE];
        std::memset(name, 0, sizeof name);
        callProtocolService(protocol->name, hostnames::PS_GET_NAME, PROTOCOL_NAME_SIZE, reinterpret_cast<LParam>(name));
        name[PROTOCOL_NAME_SIZE - 1] = 0;
        char16_t* wideName = mmi.a2u ? mmi.a2u(name) : nullptr;
        LVITEMW item;
        std::memset(&item, 0, sizeof item);
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = itemCount(list);
        item.pszText = const_cast<LPWSTR>(win(translateWide(wideName ? wideName : u"")));
        item.lParam = reinterpret_cast<LPARAM>(key);
        int index = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        if (wideName) mmi.free(wideName);
        if (index < 0) {
            mmi.free(key);
            continue;
        }
        setTick(list, index, readByteSetting(nullptr, module, key, static_cast<int>(row.fallbackValue)) != 0);
    }
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
    SendMessageW(list, LVM_ARRANGE, PROTOCOL_LIST_ARRANGEMENT, 0);
}

void selectByData(HWND combo, const char16_t* value)
{
    int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data == CB_ERR || !data) continue;
        if (wideEquals(reinterpret_cast<const char16_t*>(data), value)) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

void fillRow(HWND page, const OptionsControl& row, const char* module)
{
    HWND control = GetDlgItem(page, row.controlId);
    if (!control) return;
    switch (row.kind) {
    case OPT_CHECK: {
        // Only a stored 1 is "on": any other byte shows unticked, and Apply makes it 0.
        bool on = static_cast<uint8_t>(readNumberSetting(nullptr, module, row.settingKey, static_cast<uint32_t>(row.fallbackValue))) == 1;
        CheckDlgButton(page, row.controlId, on ? BST_CHECKED : BST_UNCHECKED);
        break;
    }
    case OPT_SPIN: {
        HWND spin = GetDlgItem(page, static_cast<int>(row.extra));
        SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(control), 0);
        SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(static_cast<int>(row.minValue)), row.maxValue);
        SendMessageW(spin, UDM_SETPOS32, 0, static_cast<uint16_t>(readNumberSetting(nullptr, module, row.settingKey, static_cast<uint32_t>(row.fallbackValue))));
        break;
    }
    case OPT_COLOUR:
        SendMessageW(control, COLOUR_PICKER_SET, 0, static_cast<LPARAM>(readNumberSetting(nullptr, module, row.settingKey, static_cast<uint32_t>(row.fallbackValue))));
        break;
    case OPT_RADIO: {
        uint16_t stored = static_cast<uint16_t>(readNumberSetting(nullptr, module, row.settingKey, static_cast<uint32_t>(row.fallbackValue)));
        CheckDlgButton(page, row.controlId, static_cast<intptr_t>(stored) == row.extra ? BST_CHECKED : BST_UNCHECKED);
        break;
    }
    case OPT_COMBO_INDEX:
        // An index with no item leaves the list without a selection.
        SendMessageW(control, CB_SETCURSEL, static_cast<uint16_t>(readNumberSetting(nullptr, module, row.settingKey, static_cast<uint32_t>(row.fallbackValue))), 0);
        break;
    case OPT_PROTOCOLS: fillProtocols(control, row, module); break;
    case OPT_TEXT:
    case OPT_COMBO_TEXT:
    case OPT_COMBO_DATA: {
        char16_t text[TEXT_SIZE];
        ReadSettingText(module, row.settingKey, text, TEXT_SIZE, translateWide(textFallbackOf(row)));
        if (row.kind == OPT_TEXT) {
            SetWindowTextW(control, win(text));
            SendMessageW(control, EM_LIMITTEXT, editLimitOf(row), 0);
        } else if (row.kind == OPT_COMBO_TEXT) {
            SendMessageW(control, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>(text));
        } else {
            selectByData(control, text);
        }
        break;
    }
    case OPT_PATH: {
        // A file name is not a text to translate.
        char16_t stored[TEXT_SIZE], shown[TEXT_SIZE];
        ReadSettingText(module, row.settingKey, stored, TEXT_SIZE, textFallbackOf(row));
        ToAbsolutePath(shown, TEXT_SIZE, stored);
        SetWindowTextW(control, win(shown));
        SendMessageW(control, EM_LIMITTEXT, editLimitOf(row), 0);
        break;
    }
    default: break;
    }
}

void applyRow(HWND page, const OptionsControl& row, const char* module)
{
    HWND control = GetDlgItem(page, row.controlId);
    if (!control) return;
    switch (row.kind) {
    case OPT_CHECK:
        writeNumberSetting(nullptr, module, row.settingKey, SETTING_BYTE, IsDlgButtonChecked(page, row.controlId) == BST_CHECKED ? 1 : 0);
        break;
    case OPT_SPIN: {
        HWND spin = GetDlgItem(page, static_cast<int>(row.extra));
        writeNumberSetting(nullptr, module, row.settingKey, SETTING_WORD, static_cast<uint32_t>(SendMessageW(spin, UDM_GETPOS32, 0, 0)));
        break;
    }
    case OPT_COLOUR:
        writeNumberSetting(nullptr, module, row.settingKey, SETTING_DWORD, static_cast<uint32_t>(SendMessageW(control, COLOUR_PICKER_GET, 0, 0)));
        break;
    case OPT_RADIO:
        if (IsDlgButtonChecked(page, row.controlId) == BST_CHECKED)
            writeNumberSetting(nullptr, module, row.settingKey, SETTING_WORD, static_cast<uint32_t>(row.extra));
        break;
    case OPT_COMBO_INDEX:
        // No selection (CB_ERR) is stored as 0xFFFF.
        writeNumberSetting(nullptr, module, row.settingKey, SETTING_WORD, static_cast<uint32_t>(SendMessageW(control, CB_GETCURSEL, 0, 0)));
        break;
    case OPT_PROTOCOLS:
        for (int i = 0, n = itemCount(control); i < n; ++i)
            if (const char* key = protocolKeyOf(control, i)) writeNumberSetting(nullptr, module, key, SETTING_BYTE, isTicked(control, i) ? 1 : 0);
        break;
    case OPT_TEXT:
    case OPT_COMBO_TEXT: {
        char16_t text[TEXT_SIZE] = {};
        GetWindowTextW(control, win(text), TEXT_SIZE);
        writeText(module, row.settingKey, text);
        break;
    }
    case OPT_COMBO_DATA: {
        // Without a selection there is no value to store: the stored one stays.
        LRESULT selected = SendMessageW(control, CB_GETCURSEL, 0, 0);
        if (selected == CB_ERR) break;
        LRESULT data = SendMessageW(control, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
        if (data != CB_ERR && data) writeText(module, row.settingKey, reinterpret_cast<const char16_t*>(data));
        break;
    }
    case OPT_PATH: {
        char16_t shown[TEXT_SIZE] = {}, stored[TEXT_SIZE];
        GetWindowTextW(control, win(shown), TEXT_SIZE);
        ToRelativePath(stored, TEXT_SIZE, shown);
        writeText(module, row.settingKey, stored);
        break;
    }
    default: break;
    }
}

// Texts that program code sets (the filling at opening, for one) must not
// mark the page changed: edits and drop-downs count only from the focused
// control. Any other notification of such a row ends the round.
void onCommand(HWND page, const OptionsControl* table, int count, WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    const bool focused = reinterpret_cast<HWND>(lParam) == GetFocus();
    for (int i = 0; i < count; ++i) {
        const OptionsControl& row = table[i];
        if (row.controlId != id) continue;
        switch (row.kind) {
        case OPT_SPIN:
        case OPT_TEXT:
            if (code != EN_CHANGE || !focused) return;
            break;
        case OPT_COMBO_INDEX:
        case OPT_COMBO_TEXT:
        case OPT_COMBO_DATA:
            if (code != CBN_SELCHANGE || !focused) return;
            break;
        default: break;  // check boxes, radios, pickers, lists and paths: every notification
        }
        markChanged(page);
    }
}

intptr_t onNotify(HWND page, const OptionsControl* table, int count, const char* module, const NMHDR* header)
{
    if (!header) return 0;
    if (header->idFrom == 0 && header->code == static_cast<UINT>(PSN_APPLY)) {
        for (int i = 0; i < count; ++i) applyRow(page, table[i], module);
        LoadOptionsTable(table, count, module);
        PublishTypeOptionsOfTable(table);
        return 1;
    }
    if (header->idFrom != 0 && header->code == static_cast<UINT>(LVN_ITEMCHANGED)) {
        for (int i = 0; i < count; ++i) {
            const OptionsControl& row = table[i];
            if (row.kind != OPT_PROTOCOLS || row.controlId != static_cast<int>(header->idFrom)) continue;
            // Hidden while the page fills it: those ticks are no user change.
            auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
            HWND control = GetDlgItem(page, row.controlId);
            if (control && IsWindowVisible(control) && ((change->uOldState ^ change->uNewState) & STATE_IMAGE_BITS))
                markChanged(page);
            break;
        }
    }
    return 0;
}

void freeProtocolKeys(HWND page, const OptionsControl* table, int count)
{
    for (int i = 0; i < count; ++i) {
        if (table[i].kind != OPT_PROTOCOLS) continue;
        HWND list = GetDlgItem(page, table[i].controlId);
        if (!list) continue;
        for (int item = 0, n = itemCount(list); item < n; ++item)
            if (char* key = protocolKeyOf(list, item)) mmi.free(key);
    }
}

}  // namespace

intptr_t OptionsPageProc(const OptionsControl* table, int count, const char* module, void* window, unsigned message,
                         WParam wParam, LParam lParam)
{
    HWND page = static_cast<HWND>(window);
    if (!table) count = 0;
    switch (message) {
    case WM_INITDIALOG: {
        TranslateDialogRecord translation;
        std::memset(&translation, 0, sizeof translation);
        translation.cbSize = sizeof translation;
        translation.window = window;
        callService(hostnames::LANG_TRANSLATE_DIALOG, 0, reinterpret_cast<LParam>(&translation));
        for (int i = 0; i < count; ++i) fillRow(page, table[i], module);
        return 0;
    }
    case WM_COMMAND: onCommand(page, table, count, wParam, lParam); return 0;
    case WM_NOTIFY: return onNotify(page, table, count, module, reinterpret_cast<const NMHDR*>(lParam));
    case WM_DESTROY: freeProtocolKeys(page, table, count); return 0;
    default: return 0;
    }
}
