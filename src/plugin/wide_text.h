// Small helpers for the host's wide (UTF-16) texts and its translation. The
// portable core never uses wchar_t or the C library's wide functions.
#pragma once

#include "plugin/host_api.h"

#include <cstddef>

size_t wideLength(const char16_t* text);  // null counts as empty
// Copies at most capacity - 1 units and terminates; never splits a surrogate
// pair at the cut. A null text copies as empty; `text` may lie in `out`.
void wideCopy(char16_t* out, size_t capacity, const char16_t* text);
bool wideEquals(const char16_t* a, const char16_t* b);  // null equals empty
// Equal without regard to case (ASCII and Latin-1 letters).
bool wideEqualsIgnoreCase(const char16_t* a, const char16_t* b);
bool wideStartsWithIgnoreCase(const char16_t* text, const char16_t* prefix);
void wideLowerCase(char16_t* text);

// The host's translation of a wide or narrow text; the result is the host's.
const char16_t* translateWide(const char16_t* text);
const char* translateNarrow(const char* text);
// A translated format, unless the translation takes other arguments than the
// original: a language table must never decide what a format reads.
const char16_t* translateWideFormat(const char16_t* format);
const char* translateNarrowFormat(const char* format);

// The setting as a new wide text of the host's memory manager (free with
// mmi.free), converting UTF-8 and ANSI forms; null when missing, not text,
// or when the host has no memory manager.
char16_t* readSettingWide(ContactHandle contact, const char* module, const char* setting);
