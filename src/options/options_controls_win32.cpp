// What each kind of descriptor row does with its control on an options page:
// check boxes, up-down edits, colour pickers, radio buttons, drop-down lists,
// the protocol list, text and path boxes. The settings are the module's
// plug-in-wide ones (null contact), under the row's bound key.
#include "options/options_controls.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/profile_paths.h"
#include "host/protocols.h"
#include "host/settings_keys.h"
#include "host/translation_guard.h"
#include "host/wide_text.h"
#include "host/window_classes.h"
#include "tracking/tracked_types.h"

#include <windows.h>
#include <commctrl.h>

#include <cstring>

static_assert(EDIT_TEXT_CHANGED == EN_CHANGE, "the text rows' change rule names EN_CHANGE");
static_assert(LIST_SELECTION_CHANGED == CBN_SELCHANGE, "the drop-downs' change rule names CBN_SELCHANGE");

namespace {

constexpr int TEXT_SIZE = 1024;  // characters with the terminator, on reading and on Apply
constexpr WPARAM PROTOCOL_NAME_SIZE = 128;
constexpr WPARAM PROTOCOL_LIST_ARRANGEMENT = 3;
constexpr UINT STATE_IMAGE_BITS = 0xF000;  // LVIS_STATEIMAGEMASK: the check box of an item

LPCWSTR win(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }
LPWSTR win(char16_t* text) { return reinterpret_cast<LPWSTR>(text); }

HWND pageOf(void* window) { return static_cast<HWND>(window); }
HWND controlOf(void* window, const BoundOption& option) { return GetDlgItem(pageOf(window), option.row->controlId); }

uint32_t storedNumber(const BoundOption& option)
{
    return readNumberSetting(nullptr, option.module, option.key, option.fallback.number);
}

void writeNumber(const BoundOption& option, uint8_t type, uint32_t number)
{
    writeNumberSetting(nullptr, option.module, option.key, type, number);
}

void writeText(const char* module, const char* key, const char16_t* text)
{
    SettingValue value;
    std::memset(&value, 0, sizeof value);
    value.type = SETTING_WIDE;
    value.pwszVal = const_cast<char16_t*>(text);
    writeSetting(nullptr, module, key, value);
}

bool isButtonChecked(void* window, const BoundOption& option)
{
    return IsDlgButtonChecked(pageOf(window), option.row->controlId) == BST_CHECKED;
}

void checkButton(void* window, const BoundOption& option, bool on)
{
    CheckDlgButton(pageOf(window), option.row->controlId, on ? BST_CHECKED : BST_UNCHECKED);
}

HWND spinOf(void* window, const BoundOption& option)
{
    return GetDlgItem(pageOf(window), static_cast<int>(option.row->extra));
}

// The text a text row shows: the setting, or its translated default.
void readText(const BoundOption& option, char16_t (&text)[TEXT_SIZE])
{
    ReadSettingText(option.module, option.key, text, TEXT_SIZE, translateWide(option.fallback.text));
}

// What an edit box may hold: one less than the row's buffer, which keeps the terminator.
void showInEditBox(HWND control, const BoundOption& option, const char16_t* text)
{
    SetWindowTextW(control, win(text));
    SendMessageW(control, EM_LIMITTEXT, TextLengthOf(*option.row) - 1, 0);
}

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

}  // namespace

// Only a stored 1 is "on": any other byte shows unticked, and Apply makes it 0.
void FillCheckBox(void* page, const BoundOption& option)
{
    checkButton(page, option, static_cast<uint8_t>(storedNumber(option)) == 1);
}

void ApplyCheckBox(void* page, const BoundOption& option)
{
    writeNumber(option, SETTING_BYTE, isButtonChecked(page, option) ? 1 : 0);
}

void FillSpin(void* page, const BoundOption& option)
{
    HWND spin = spinOf(page, option);
    SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(controlOf(page, option)), 0);
    SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(static_cast<int>(option.row->minValue)), option.row->maxValue);
    SendMessageW(spin, UDM_SETPOS32, 0, static_cast<uint16_t>(storedNumber(option)));
}

// The up-down control's position is what is stored, whoever set it.
void ApplySpin(void* page, const BoundOption& option)
{
    writeNumber(option, SETTING_WORD, static_cast<uint32_t>(SendMessageW(spinOf(page, option), UDM_GETPOS32, 0, 0)));
}

void FillColourPicker(void* page, const BoundOption& option)
{
    SendMessageW(controlOf(page, option), COLOUR_PICKER_SET, 0, static_cast<LPARAM>(storedNumber(option)));
}

void ApplyColourPicker(void* page, const BoundOption& option)
{
    LRESULT colour = SendMessageW(controlOf(page, option), COLOUR_PICKER_GET, 0, 0);
    writeNumber(option, SETTING_DWORD, static_cast<uint32_t>(colour));
}

void FillRadioButton(void* page, const BoundOption& option)
{
    checkButton(page, option, static_cast<intptr_t>(static_cast<uint16_t>(storedNumber(option))) == option.row->extra);
}

// The buttons of a group share one key: the ticked one writes its value.
void ApplyRadioButton(void* page, const BoundOption& option)
{
    if (isButtonChecked(page, option)) writeNumber(option, SETTING_WORD, static_cast<uint32_t>(option.row->extra));
}

// An index with no item leaves the list without a selection.
void FillComboIndex(void* page, const BoundOption& option)
{
    SendMessageW(controlOf(page, option), CB_SETCURSEL, static_cast<uint16_t>(storedNumber(option)), 0);
}

// No selection (CB_ERR) is stored as 0xFFFF.
void ApplyComboIndex(void* page, const BoundOption& option)
{
    writeNumber(option, SETTING_WORD, static_cast<uint32_t>(SendMessageW(controlOf(page, option), CB_GETCURSEL, 0, 0)));
}

// One item per real protocol the binding's filter accepts, its key block
// (host memory, given back by ReleaseProtocolList) as item data: the key
// protocolFlagKey makes of the binding's prefix and the protocol's name.
// The list's own sorting orders the items by their shown names.
void FillProtocolList(void* page, const BoundOption& option)
{
    HWND list = controlOf(page, option);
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
    for (int i = 0; i < count; ++i) {
        const ProtocolDescriptor* protocol = protocols[i];
        if (!protocol || protocol->type != PROTOTYPE_PROTOCOL || !protocol->name || !protocol->name[0]) continue;
        if (option.protocolFilter && !option.protocolFilter(protocol->name)) continue;
        // The enable rules read the same key; one that does not fit is passed
        // over, as a key cut to size would name another setting.
        SettingKey flagKey;
        if (!protocolFlagKey(flagKey, option.keyPrefix, protocol->name)) continue;
        char* key = mmi.calloc ? static_cast<char*>(mmi.calloc(sizeof flagKey)) : nullptr;
        if (!key) continue;
        std::memcpy(key, flagKey, sizeof flagKey);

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
        setTick(list, index, readByteSetting(nullptr, option.module, key, static_cast<int>(option.fallback.number)) != 0);
    }
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
    SendMessageW(list, LVM_ARRANGE, PROTOCOL_LIST_ARRANGEMENT, 0);
}

// Every listed protocol's tick is written, touched or not.
void ApplyProtocolList(void* page, const BoundOption& option)
{
    HWND list = controlOf(page, option);
    for (int i = 0, n = itemCount(list); i < n; ++i)
        if (const char* key = protocolKeyOf(list, i))
            writeNumberSetting(nullptr, option.module, key, SETTING_BYTE, isTicked(list, i) ? 1 : 0);
}

void ReleaseProtocolList(void* page, const BoundOption& option)
{
    HWND list = controlOf(page, option);
    for (int item = 0, n = itemCount(list); item < n; ++item)
        if (char* key = protocolKeyOf(list, item)) mmi.free(key);
}

void FillTextBox(void* page, const BoundOption& option)
{
    char16_t text[TEXT_SIZE];
    readText(option, text);
    showInEditBox(controlOf(page, option), option, text);
}

void FillComboText(void* page, const BoundOption& option)
{
    char16_t text[TEXT_SIZE];
    readText(option, text);
    SendMessageW(controlOf(page, option), CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void ApplyText(void* page, const BoundOption& option)
{
    char16_t text[TEXT_SIZE] = {};
    GetWindowTextW(controlOf(page, option), win(text), TEXT_SIZE);
    writeText(option.module, option.key, text);
}

// The first item whose data string equals the value exactly; none leaves the selection alone.
void FillComboData(void* page, const BoundOption& option)
{
    char16_t text[TEXT_SIZE];
    readText(option, text);
    HWND combo = controlOf(page, option);
    int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data == CB_ERR || !data) continue;
        if (wideEquals(reinterpret_cast<const char16_t*>(data), text)) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

// Without a selection there is no value to store: the stored one stays.
void ApplyComboData(void* page, const BoundOption& option)
{
    HWND combo = controlOf(page, option);
    LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) return;
    LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
    if (data != CB_ERR && data) writeText(option.module, option.key, reinterpret_cast<const char16_t*>(data));
}

// The box shows the path whole, absolute or as stored, or nothing: never cut.
void FillPathBox(void* page, const BoundOption& option)
{
    char16_t shown[TEXT_SIZE];
    ReadPathOption(option, shown, TextLengthOf(*option.row));
    showInEditBox(controlOf(page, option), option, shown);
}

// An empty box may stand for a stored path too long to show: that path stays
// as the user stored it rather than being replaced by nothing.
void ApplyPathBox(void* page, const BoundOption& option)
{
    char16_t shown[TEXT_SIZE] = {}, stored[TEXT_SIZE];
    GetWindowTextW(controlOf(page, option), win(shown), TEXT_SIZE);
    if (!shown[0] && ReadPathOption(option, stored, TextLengthOf(*option.row)) == PATH_TOO_LONG) return;
    toRelativePath(stored, TEXT_SIZE, shown);
    writeText(option.module, option.key, stored);
}

namespace {

// A bit row's bit; a number outside 0 to 31 stands for no bit at all.
uint32_t bitOf(const BoundOption& option)
{
    return option.row->extra >= 0 && option.row->extra < 32 ? 1u << option.row->extra : 0;
}

}  // namespace

void FillCheckBit(void* page, const BoundOption& option)
{
    const uint32_t bit = bitOf(option);
    checkButton(page, option, bit && (storedNumber(option) & bit));
}

// The stored value is read anew for each row, so the rows sharing the key,
// applied one after the other, each change only their own bit.
void ApplyCheckBit(void* page, const BoundOption& option)
{
    const uint32_t bit = bitOf(option);
    if (!bit) return;
    const uint32_t stored = storedNumber(option);
    writeNumber(option, SETTING_DWORD, isButtonChecked(page, option) ? stored | bit : stored & ~bit);
}

namespace {

// Indexed by OptionsControlKind, as the kinds table of options_table.cpp.
constexpr OptionsControlPageSteps pageSteps[] = {
    {OPT_CHECK, FillCheckBox, ApplyCheckBox, nullptr},
    {OPT_SPIN, FillSpin, ApplySpin, nullptr},
    {OPT_COLOUR, FillColourPicker, ApplyColourPicker, nullptr},
    {OPT_RADIO, FillRadioButton, ApplyRadioButton, nullptr},
    {OPT_COMBO_INDEX, FillComboIndex, ApplyComboIndex, nullptr},
    {OPT_PROTOCOLS, FillProtocolList, ApplyProtocolList, ReleaseProtocolList},
    {OPT_TEXT, FillTextBox, ApplyText, nullptr},
    {OPT_COMBO_TEXT, FillComboText, ApplyText, nullptr},
    {OPT_COMBO_DATA, FillComboData, ApplyComboData, nullptr},
    {OPT_PATH, FillPathBox, ApplyPathBox, nullptr},
    {OPT_CHECK_BIT, FillCheckBit, ApplyCheckBit, nullptr},
};

constexpr bool pageStepsInOrder()
{
    for (int i = 0; i < OPTIONS_CONTROL_KIND_COUNT; ++i)
        if (pageSteps[i].kind != i) return false;
    return true;
}
static_assert(sizeof pageSteps / sizeof pageSteps[0] == OPTIONS_CONTROL_KIND_COUNT, "one entry per kind");
static_assert(pageStepsInOrder(), "the entries in kind order");

}  // namespace

const OptionsControlPageSteps* OptionsControlPageStepsOf(int32_t kind)
{
    return kind >= 0 && kind < OPTIONS_CONTROL_KIND_COUNT ? &pageSteps[kind] : nullptr;
}
