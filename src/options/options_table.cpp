// Descriptor tables of options: binding a shared row to its user, the table
// of what each kind of row does, loading a table into its record, and the
// text and path helpers the options pages share. Everything reads the
// plug-in-wide settings (null contact).
#include "options/options_table.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/profile_paths.h"
#include "host/translation_guard.h"
#include "host/wide_text.h"

#include <cstring>

namespace {

constexpr unsigned MAX_TEXT_LENGTH = 1024;

// Stores the low `width` bytes; a wider target keeps the rest, as the
// records hold some 16-bit settings in 32-bit fields.
void storeLowBytes(void* target, uint32_t value, unsigned width)
{
    if (width == 1) {
        uint8_t v = static_cast<uint8_t>(value);
        std::memcpy(target, &v, 1);
    } else if (width == 2) {
        uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(target, &v, 2);
    } else {
        std::memcpy(target, &value, 4);
    }
}

uint32_t readOptionNumber(const BoundOption& option)
{
    return readNumberSetting(nullptr, option.module, option.key, option.fallback.number);
}

void loadByte(const BoundOption& option) { storeLowBytes(option.target, readOptionNumber(option), 1); }
void loadWord(const BoundOption& option) { storeLowBytes(option.target, readOptionNumber(option), 2); }

// The range its up-down control shows: a value stored out of it (by a
// database editor, or an older version) would be used as the page never lets
// it be, and cut to a word it could even wrap to a small one.
void loadSpin(const BoundOption& option)
{
    uint32_t value = readOptionNumber(option);
    const OptionsControl& row = *option.row;
    if (SpinRowHasRange(row)) {
        const uint32_t low = row.minValue > 0 ? static_cast<uint32_t>(row.minValue) : 0;
        if (value < low) value = low;
        if (value > row.maxValue) value = row.maxValue;
    }
    storeLowBytes(option.target, value, 2);
}
void loadDoubleWord(const BoundOption& option) { storeLowBytes(option.target, readOptionNumber(option), 4); }

void loadText(const BoundOption& option)
{
    ReadSettingText(option.module, option.key, static_cast<char16_t*>(option.target), TextLengthOf(*option.row),
                    translateWide(option.fallback.text));
}

// Only a whole absolute path is of use to the plug-in: a path that does not
// fit loads empty, as writing to another file is worse than writing nothing.
void loadPath(const BoundOption& option)
{
    auto* target = static_cast<char16_t*>(option.target);
    if (ReadPathOption(option, target, TextLengthOf(*option.row)) != PATH_WHOLE) target[0] = 0;
}

// Indexed by OptionsControlKind; what a kind does on a page is Win32
// (options_controls.h). The change rules: an edit counts its text's change
// and a drop-down its selection's, each from the focused control only; check
// boxes (bit rows too), radio buttons, pickers, lists and paths count every
// notification (a path row even its own filling at opening).
constexpr OptionsControlKindOps kindOps[] = {
    {OPT_CHECK, loadByte, EVERY_NOTIFICATION, false},
    {OPT_SPIN, loadSpin, EDIT_TEXT_CHANGED, false},
    {OPT_COLOUR, loadDoubleWord, EVERY_NOTIFICATION, false},
    {OPT_RADIO, loadWord, EVERY_NOTIFICATION, false},
    {OPT_COMBO_INDEX, loadWord, LIST_SELECTION_CHANGED, false},
    {OPT_PROTOCOLS, nullptr, EVERY_NOTIFICATION, true},
    {OPT_TEXT, loadText, EDIT_TEXT_CHANGED, false},
    {OPT_COMBO_TEXT, loadText, LIST_SELECTION_CHANGED, false},
    {OPT_COMBO_DATA, loadText, LIST_SELECTION_CHANGED, false},
    {OPT_PATH, loadPath, EVERY_NOTIFICATION, false},
    // Like the radio rows, only the first row of a shared key loads the field.
    {OPT_CHECK_BIT, loadDoubleWord, EVERY_NOTIFICATION, false},
};

constexpr bool kindsInOrder()
{
    for (int i = 0; i < OPTIONS_CONTROL_KIND_COUNT; ++i)
        if (kindOps[i].kind != i) return false;
    return true;
}
static_assert(sizeof kindOps / sizeof kindOps[0] == OPTIONS_CONTROL_KIND_COUNT, "one entry per kind");
static_assert(kindsInOrder(), "the entries in kind order");

}  // namespace

const OptionsControlKindOps* OptionsControlKindOf(int32_t kind)
{
    return kind >= 0 && kind < OPTIONS_CONTROL_KIND_COUNT ? &kindOps[kind] : nullptr;
}

OptionsCommandVerdict OptionsCommandVerdictOf(const OptionsControl& row, uint32_t notification, bool focused)
{
    const OptionsControlKindOps* ops = OptionsControlKindOf(row.kind);
    if (!ops) return COMMAND_PASSES_OVER;
    if (ops->changedBy == EVERY_NOTIFICATION) return COMMAND_MARKS_CHANGED;
    return notification == ops->changedBy && focused ? COMMAND_MARKS_CHANGED : COMMAND_ENDS_ROUND;
}

bool BindOption(const OptionsTable& table, const OptionsControl& row, OptionKey& key, BoundOption& out)
{
    if (table.keyPrefix ? !optionKey(key, table.keyPrefix, row.settingKey) : !pluginOptionKey(key, row.settingKey))
        return false;
    OptionsDefault fallback = row.fallback;
    if (fallback.computed != FIXED_DEFAULT) {
        if (!table.computedDefaults || fallback.computed < 0 || fallback.computed >= table.computedCount) return false;
        fallback = table.computedDefaults[fallback.computed];
    }
    out.row = &row;
    out.module = table.module;
    out.key = key;
    out.keyPrefix = table.keyPrefix;
    out.fallback = fallback;
    out.target = row.target == NO_TARGET || !table.record ? nullptr : static_cast<char*>(table.record) + row.target;
    out.protocolFilter = table.protocolFilter;
    return true;
}

bool SpinRowHasRange(const OptionsControl& row) { return row.kind == OPT_SPIN && row.maxValue > 0; }

unsigned TextLengthOf(const OptionsControl& row)
{
    return row.maxValue == 0 || row.maxValue >= MAX_TEXT_LENGTH ? MAX_TEXT_LENGTH : row.maxValue;
}

char16_t* ReadSettingText(const char* module, const char* setting, char16_t* out, unsigned n,
                          const char16_t* fallback)
{
    if (!out || n == 0) return out;
    // A text in any of the host's three forms; anything else, or nothing, is the default.
    char16_t* stored = readSettingWide(nullptr, module, setting);
    wideCopy(out, n, stored ? stored : fallback);
    if (stored) mmi.free(stored);
    return out;
}

PathReading ReadPathOption(const BoundOption& option, char16_t* out, unsigned n)
{
    if (!out || n == 0) return PATH_TOO_LONG;
    // Read whole, never through a text buffer: a cut path names another file.
    // A file name is not a text to translate, so neither is the default.
    char16_t* stored = readSettingWide(nullptr, option.module, option.key);
    const char16_t* path = stored ? stored : option.fallback.text;
    PathReading reading = PATH_WHOLE;
    if (!toAbsolutePath(out, n, path)) reading = out[0] ? PATH_AS_STORED : PATH_TOO_LONG;
    if (stored) mmi.free(stored);
    return reading;
}

void LoadOptionsTable(const OptionsTable& table)
{
    if (!table.rows) return;
    for (int i = 0; i < table.count; ++i) {
        const OptionsControl& row = table.rows[i];
        const OptionsControlKindOps* ops = OptionsControlKindOf(row.kind);
        OptionKey key;
        BoundOption option;
        if (!ops || !ops->load || !BindOption(table, row, key, option) || !option.target) continue;
        ops->load(option);
    }
}
