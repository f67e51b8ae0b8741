// Descriptor tables of options: binding a shared row to its user, the table
// of what each kind of row does, loading a table into its record, and the
// text and path helpers the options pages share. Everything reads the
// plug-in-wide settings (null contact).
#include "options/options_table.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/translation_guard.h"
#include "host/wide_text.h"

#include <atomic>
#include <cstring>
#include <mutex>

#if defined(_WIN32)
#include "options/options_controls.h"
#define ON_PAGE(fill, apply, release) fill, apply, release
#else
// The native build has no dialogs: its rows load and do nothing on a page.
#define ON_PAGE(fill, apply, release) nullptr, nullptr, nullptr
#endif

namespace {

constexpr unsigned MAX_TEXT_LENGTH = 1024;
constexpr unsigned PROFILE_PATH_SIZE = 1024;  // the narrow buffer "DB/GetProfilePath" fills
constexpr unsigned PROFILE_FOLDER_SIZE = 260;

char16_t folder[PROFILE_FOLDER_SIZE];
std::atomic<bool> folderFetched{false};
std::mutex folderMutex;  // only taken until the folder is fetched

bool isAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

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
void loadDoubleWord(const BoundOption& option) { storeLowBytes(option.target, readOptionNumber(option), 4); }

void loadText(const BoundOption& option)
{
    ReadSettingText(option.module, option.key, static_cast<char16_t*>(option.target), textLengthOf(*option.row),
                    translateWide(option.fallback.text));
}

// Only a whole absolute path is of use to the plug-in: a path that does not
// fit loads empty, as writing to another file is worse than writing nothing.
void loadPath(const BoundOption& option)
{
    auto* target = static_cast<char16_t*>(option.target);
    if (ReadPathOption(option, target, textLengthOf(*option.row)) != PATH_WHOLE) target[0] = 0;
}

// Indexed by OptionsControlKind. The change rules: an edit counts its text's
// change and a drop-down its selection's, each from the focused control only;
// check boxes (bit rows too), radio buttons, pickers, lists and paths count
// every notification (a path row even its own filling at opening).
constexpr OptionsControlKindOps kindOps[] = {
    {OPT_CHECK, loadByte, ON_PAGE(FillCheckBox, ApplyCheckBox, nullptr), EVERY_NOTIFICATION, false},
    {OPT_SPIN, loadWord, ON_PAGE(FillSpin, ApplySpin, nullptr), EDIT_TEXT_CHANGED, false},
    {OPT_COLOUR, loadDoubleWord, ON_PAGE(FillColourPicker, ApplyColourPicker, nullptr), EVERY_NOTIFICATION, false},
    {OPT_RADIO, loadWord, ON_PAGE(FillRadioButton, ApplyRadioButton, nullptr), EVERY_NOTIFICATION, false},
    {OPT_COMBO_INDEX, loadWord, ON_PAGE(FillComboIndex, ApplyComboIndex, nullptr), LIST_SELECTION_CHANGED, false},
    {OPT_PROTOCOLS, nullptr, ON_PAGE(FillProtocolList, ApplyProtocolList, ReleaseProtocolList), EVERY_NOTIFICATION, true},
    {OPT_TEXT, loadText, ON_PAGE(FillTextBox, ApplyText, nullptr), EDIT_TEXT_CHANGED, false},
    {OPT_COMBO_TEXT, loadText, ON_PAGE(FillComboText, ApplyText, nullptr), LIST_SELECTION_CHANGED, false},
    {OPT_COMBO_DATA, loadText, ON_PAGE(FillComboData, ApplyComboData, nullptr), LIST_SELECTION_CHANGED, false},
    {OPT_PATH, loadPath, ON_PAGE(FillPathBox, ApplyPathBox, nullptr), EVERY_NOTIFICATION, false},
    // Like the radio rows, only the first row of a shared key loads the field.
    {OPT_CHECK_BIT, loadDoubleWord, ON_PAGE(FillCheckBit, ApplyCheckBit, nullptr), EVERY_NOTIFICATION, false},
};

constexpr bool kindsInOrder()
{
    for (int i = 0; i < OPTIONS_CONTROL_KIND_COUNT; ++i)
        if (kindOps[i].kind != i) return false;
    return true;
}
static_assert(sizeof kindOps / sizeof kindOps[0] == OPTIONS_CONTROL_KIND_COUNT, "one entry per kind");
static_assert(kindsInOrder(), "the entries in kind order");

void fetchProfileFolder()
{
    folder[0] = 0;
    char narrow[PROFILE_PATH_SIZE];
    std::memset(narrow, 0, sizeof narrow);
    if (callService(hostnames::DB_GET_PROFILE_PATH, PROFILE_PATH_SIZE, reinterpret_cast<LParam>(narrow)) != 0) return;
    narrow[PROFILE_PATH_SIZE - 1] = 0;
    // An empty folder would turn "Log\x" into "\Log\x", the root of the current drive.
    if (!narrow[0] || !mmi.a2u || !mmi.snwprintf) return;
    char16_t* wide = mmi.a2u(narrow);
    if (!wide) return;
    // A cut folder would lack its backslash and point elsewhere; better none.
    if (mmi.snwprintf(folder, PROFILE_FOLDER_SIZE, u"%s%s", wide, u"\\") < 0) folder[0] = 0;
    if (mmi.free) mmi.free(wide);
}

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
    out.fallback = fallback;
    out.target = row.target == NO_TARGET || !table.record ? nullptr : static_cast<char*>(table.record) + row.target;
    out.protocolFilter = table.protocolFilter;
    return true;
}

unsigned textLengthOf(const OptionsControl& row)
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
    if (!ToAbsolutePath(out, n, path)) reading = out[0] ? PATH_AS_STORED : PATH_TOO_LONG;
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

bool IsAbsolutePath(const char16_t* path)
{
    if (!path || !path[0] || !path[1] || !path[2]) return false;
    return (path[1] == u':' && path[2] == u'\\') || (path[0] == u'\\' && path[1] == u'\\');
}

bool ToAbsolutePath(char16_t* out, unsigned n, const char16_t* path)
{
    if (!out || n == 0) return false;
    const size_t length = wideLength(path);
    const bool fits = length < n;
    // Environment variables, "." and rooted paths are the user's own choice.
    if (!path || IsAbsolutePath(path) || !isAsciiLetterOrDigit(path[0]) || !mmi.snwprintf) {
        wideCopy(out, n, fits ? path : nullptr);
        return fits;
    }
    const char16_t* folder = profileFolder();
    if (wideLength(folder) + length < n && mmi.snwprintf(out, n, u"%s%s", folder, path) >= 0) return true;
    // Too long once in the folder: the path as it was stored, or nothing.
    wideCopy(out, n, fits ? path : nullptr);
    return false;
}

void ToRelativePath(char16_t* out, unsigned n, const char16_t* path)
{
    if (!out || n == 0) return;
    const char16_t* base = profileFolder();
    if (base[0] && IsAbsolutePath(path) && wideStartsWithIgnoreCase(path, base) && mmi.snwprintf) {
        mmi.snwprintf(out, n, u"%s", path + wideLength(base));
        return;
    }
    wideCopy(out, n, path);
}

const char16_t* profileFolder()
{
    if (!folderFetched.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(folderMutex);
        if (!folderFetched.load(std::memory_order_relaxed)) {
            fetchProfileFolder();
            folderFetched.store(true, std::memory_order_release);
        }
    }
    return folder;
}

void resetProfileFolderForTests()
{
    std::lock_guard<std::mutex> guard(folderMutex);
    folder[0] = 0;
    folderFetched.store(false, std::memory_order_release);
}
