// The table-driven options layer: one descriptor table per page binds each
// plug-in-wide setting of a module to its place in memory and to its dialog
// control. This half loads tables and holds the text and path helpers; the
// page procedure (OptionsPageProc) is Win32 and lives in its own file.
#pragma once

#include <cstdint>

enum OptionsControlKind : int32_t {
    OPT_CHECK = 0,    // byte, 8-bit target, check box
    OPT_SPIN,         // word, 16 bits at the target, edit box with an up-down buddy (`extra`)
    OPT_COLOUR,       // double word, 32-bit target, the host's colour picker
    OPT_RADIO,        // word, 16 bits at the target; one row per button, `extra` its value
    OPT_COMBO_INDEX,  // word, 16 bits at the target, drop-down list by selected index
    OPT_PROTOCOLS,    // one byte per protocol under `settingKey` % name; never loaded into memory
    OPT_TEXT,         // wide text into a text buffer, edit box
    OPT_COMBO_TEXT,   // wide text, drop-down list by the selected item's text
    OPT_COMBO_DATA,   // wide text, drop-down list by the selected item's data string
    OPT_PATH,         // wide text, a file path kept relative to the profile folder in the database
};

// One row of a descriptor table. `fallbackValue` is the number used when the
// setting is missing or unreadable, or for the text kinds a `const char16_t*`
// cast to intptr_t (null: no default). `extra` is the up-down control of a
// spin row, the value of a radio row, or the ProtocolFilter of a protocols
// row (null lists all). A null `target` keeps the row off memory but on the page.
struct OptionsControl {
    void* target;
    int32_t kind;  // OptionsControlKind
    int32_t controlId;
    const char* settingKey;
    intptr_t fallbackValue;
    intptr_t extra;
    int16_t minValue;   // spin rows: lower bound
    uint16_t maxValue;  // spin rows: upper bound; text rows: length, see textLengthOf
};

// Nonzero lists the protocol (by internal name) on a protocols row.
typedef int (*ProtocolFilter)(const char* protocol);

// A text row's buffer size in characters with the terminator: `maxValue`, or
// 1024 when that is 0 or 1024 and above.
unsigned textLengthOf(const OptionsControl& row);

// Reads every row with a target, in order, from the plug-in-wide settings of
// `module`. Missing or unreadable settings give the row's default; text
// defaults are translated first, path defaults are not. Texts too long for
// their row are cut, but a path row whose absolute path does not fit (or
// whose stored path alone does not) loads empty: a cut path would name
// another file.
void LoadOptionsTable(const OptionsControl* table, int count, const char* module);

// The plug-in-wide text setting as wide text in `out` (n characters with the
// terminator), cut without splitting a surrogate pair. Missing, or stored as
// something other than text, gives `fallback` (null: empty). Returns `out`.
char16_t* ReadSettingText(const char* module, const char* setting, char16_t* out, unsigned n,
                          const char16_t* fallback);

// A drive path ("C:\...") or a network path ("\\server\...").
bool IsAbsolutePath(const char16_t* path);
// A path starting with an ASCII letter or digit that is not absolute is put
// behind the profile folder; anything else is copied unchanged. `out` holds n
// characters with the terminator and must not overlap `path`. True when `out`
// holds that result whole. A result never comes cut, as a cut path names
// another file: when it does not fit, the result is false and `out` holds
// `path` as it is if that fits (so the options page shows and stores back
// what was stored), else nothing. A caller that opens the file must not use
// `out` after false.
bool ToAbsolutePath(char16_t* out, unsigned n, const char16_t* path);
// An absolute path inside the profile folder (any letter case) loses the
// folder; anything else is copied unchanged. Same buffer rules.
void ToRelativePath(char16_t* out, unsigned n, const char16_t* path);
// The profile folder with a trailing backslash, asked of the host once and
// kept; empty when the host cannot tell it.
const char16_t* profileFolder();

// For tests: forgets the profile folder so the next use asks the host again.
void resetProfileFolderForTests();
