// The host's path rules: a file named without a drive lives in the profile
// folder, and is stored relative to it. Paths are in the host's form (drive
// letter or "\\server\", backslashes).
#pragma once

// Load and pre-shutdown, main thread: the profile folder is asked of the
// host on first use after openProfilePaths and kept until closeProfilePaths.
void openProfilePaths();
void closeProfilePaths();

// A drive path ("C:\...") or a network path ("\\server\...").
bool isAbsolutePath(const char16_t* path);
// A path starting with an ASCII letter or digit that is not absolute is put
// behind the profile folder; anything else is copied unchanged. `out` holds n
// characters with the terminator and must not overlap `path`. True when `out`
// holds that result whole. A result never comes cut, as a cut path names
// another file: when it does not fit, the result is false and `out` holds
// `path` as it is if that fits (so the options page shows and stores back
// what was stored), else nothing. A caller that opens the file must not use
// `out` after false.
bool toAbsolutePath(char16_t* out, unsigned n, const char16_t* path);
// An absolute path inside the profile folder (any letter case) loses the
// folder; anything else is copied unchanged. Same buffer rules.
void toRelativePath(char16_t* out, unsigned n, const char16_t* path);
// The profile folder with a trailing backslash, asked of the host once and
// kept; empty when the host cannot tell it. Any thread.
const char16_t* profileFolder();
