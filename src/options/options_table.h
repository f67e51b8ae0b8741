// Descriptor tables of options: constant rows that bind plug-in-wide settings
// of a module to the fields of a record and to the controls of an options
// page, bound at run time to one user's record, key prefix and defaults. Also
// the one table of what each kind of row does, loading, and the reading of
// text and path settings the pages share. The page procedure (OptionsPageProc) is Win32.
#pragma once

#include "host/settings_keys.h"

#include <cstdint>

enum OptionsControlKind : int32_t {
    OPT_CHECK = 0,    // byte, 8-bit target, check box
    OPT_SPIN,         // word, 16 bits at the target, edit box with an up-down buddy (`extra`)
    OPT_COLOUR,       // double word, 32-bit target, the host's colour picker
    OPT_RADIO,        // word, 16 bits at the target; one row per button, `extra` its value
    OPT_COMBO_INDEX,  // word, 16 bits at the target, drop-down list by selected index
    OPT_PROTOCOLS,    // one byte per protocol under protocolFlagKey(prefix, name); never loaded into memory
    OPT_TEXT,         // wide text into a text buffer, edit box
    OPT_COMBO_TEXT,   // wide text, drop-down list by the selected item's text
    OPT_COMBO_DATA,   // wide text, drop-down list by the selected item's data string
    OPT_PATH,         // wide text, a file path kept relative to the profile folder in the database
    OPT_CHECK_BIT,    // double word, 32-bit target; one check box per bit, `extra` its bit, rows sharing a key
    OPTIONS_CONTROL_KIND_COUNT
};

constexpr int32_t NO_TARGET = -1;      // a row that works on the page but is not loaded
constexpr int32_t FIXED_DEFAULT = -1;  // a row whose default is its own

// What a row gives when its setting is missing or unreadable: a number, a
// text (text kinds; null: none), or, when `computed` names a slot, what the
// table's binding holds there, as a default known only at run time.
struct OptionsDefault {
    uint32_t number;
    const char16_t* text;
    int32_t computed;  // FIXED_DEFAULT, or a slot of OptionsTable::computedDefaults
};
constexpr OptionsDefault NumberDefault(uint32_t number) { return {number, nullptr, FIXED_DEFAULT}; }
constexpr OptionsDefault TextDefault(const char16_t* text) { return {0, text, FIXED_DEFAULT}; }
constexpr OptionsDefault ComputedDefault(int32_t slot) { return {0, nullptr, slot}; }

// One row of a descriptor table. Rows are constant and shared by every user
// of the table: the target is an offset, the key a suffix, the binding
// (OptionsTable) supplies the rest. Rows name their fields; the last three
// are 0 where a kind gives them no meaning.
struct OptionsControl {
    int32_t target;          // byte offset of the field in the bound record, or NO_TARGET
    int32_t kind;            // OptionsControlKind
    int32_t controlId;       // the dialog control
    const char* settingKey;  // goes behind the prefix and "_"; protocols: "%sEnabled", as protocolFlagKey makes it
    OptionsDefault fallback;
    intptr_t extra = 0;      // spin rows: the up-down control; radio rows: the value the button stands for;
                             // bit rows: the bit (0 to 31) the box stands for
    int16_t minValue = 0;    // spin rows: lower bound
    uint16_t maxValue = 0;   // spin rows: upper bound; text rows: length, see TextLengthOf
};

// Nonzero lists the protocol (by internal name) on a protocols row.
typedef int (*ProtocolFilter)(const char* protocol);

// A row table as one user binds it.
struct OptionsTable {
    const OptionsControl* rows;
    int count;
    const char* module;                      // the database module of every key
    void* record;                            // what the rows' targets are offsets into
    const char* keyPrefix;                   // keys are "<prefix>_<settingKey>", whole in an OptionKey;
                                             // null: the plug-in-wide "<settingKey>" alone
    const OptionsDefault* computedDefaults;  // by slot; each holds a number or a text
    int computedCount;
    ProtocolFilter protocolFilter;           // for protocols rows; null lists all
};

// A row with what its table's binding supplies: what each kind's operations get.
struct BoundOption {
    const OptionsControl* row;
    const char* module;
    const char* key;          // the whole key (a format for protocols rows, whose keys are protocolFlagKey's)
    const char* keyPrefix;    // the table's prefix, null for plug-in-wide keys
    OptionsDefault fallback;  // computed defaults already looked up
    void* target;             // null: the page only
    ProtocolFilter protocolFilter;
};

// Binds a row of `table`, its key built into `key`. False when the key does
// not fit (a cut key would name another setting) or the row names a computed
// default the binding lacks: such a row is passed over, read and written
// nowhere, on the page as in memory.
bool BindOption(const OptionsTable& table, const OptionsControl& row, OptionKey& key, BoundOption& out);

// What a row of one kind does in every build; what it does with its control
// on a page is Win32 (options_controls.h).
typedef void (*OptionLoad)(const BoundOption& option);
struct OptionsControlKindOps {
    int32_t kind;
    OptionLoad load;     // the setting into the target; null: never loaded
    uint32_t changedBy;  // the WM_COMMAND notification that marks the page changed, or EVERY_NOTIFICATION
    bool tickChanges;    // a flipped tick of an item in the visible list (LVN_ITEMCHANGED) marks it too
};
// The notifications the change rules name (EN_CHANGE, CBN_SELCHANGE; the Win32
// side checks they agree), and "any", which is none of the 16-bit codes.
constexpr uint32_t EDIT_TEXT_CHANGED = 0x0300;
constexpr uint32_t LIST_SELECTION_CHANGED = 1;
constexpr uint32_t EVERY_NOTIFICATION = 0x10000;

// The operations of a kind; null for a number that is no kind, whose rows are passed over.
const OptionsControlKindOps* OptionsControlKindOf(int32_t kind);

// What a WM_COMMAND notification from a row's control means. Edits and
// drop-downs count only their one notification and only from the focused
// control, as program code sets texts and selections too (the filling at
// opening, for one); any other notification of such a row ends the round.
enum OptionsCommandVerdict { COMMAND_MARKS_CHANGED, COMMAND_PASSES_OVER, COMMAND_ENDS_ROUND };
OptionsCommandVerdict OptionsCommandVerdictOf(const OptionsControl& row, uint32_t notification, bool focused);

// Whether a spin row holds its value to [minValue, maxValue] (as its
// up-down control does, and loading does); a row with neither bound set has
// no range and loads its setting's low word as it is.
bool SpinRowHasRange(const OptionsControl& row);

// A text row's buffer size in characters with the terminator: `maxValue`, or
// 1024 when that is 0 or 1024 and above.
unsigned TextLengthOf(const OptionsControl& row);

// Reads every row with a target, in order, into the bound record. Missing or
// unreadable settings give the row's default; a spin row's value (the
// default too) is held to its range; text defaults are translated
// first, path defaults are not. Texts too long for their row are cut, but a
// path row whose absolute path does not fit (or whose stored path alone does
// not) loads empty: a cut path would name another file.
void LoadOptionsTable(const OptionsTable& table);

// The plug-in-wide text setting as wide text in `out` (n characters with the
// terminator), cut without splitting a surrogate pair. Missing, or stored as
// something other than text, gives `fallback` (null: empty). Returns `out`.
char16_t* ReadSettingText(const char* module, const char* setting, char16_t* out, unsigned n,
                          const char16_t* fallback);

// The path of a path row in `out` (n characters with the terminator), from
// the stored text read whole, or from the untranslated default, as
// toAbsolutePath (host/profile_paths.h) gives it: whole and absolute, else as it is (what a page
// shows and stores back, but no file to open), else, too long even so,
// nothing. Never a cut path.
enum PathReading { PATH_WHOLE, PATH_AS_STORED, PATH_TOO_LONG };
PathReading ReadPathOption(const BoundOption& option, char16_t* out, unsigned n);
