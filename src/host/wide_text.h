// Small helpers for the host's wide (UTF-16) texts. The portable core never
// uses wchar_t or the C library's wide functions.
#pragma once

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
