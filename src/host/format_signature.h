// What a printf-style format reads from its arguments. A translated format is
// used only when it reads exactly what the original reads, so a language
// table can never make the formatter read a missing or mistyped argument.
#pragma once

#include <string>

// One character per argument read: 'i' int, 'l' long, 'L' 64-bit, 'z' size,
// 'p' pointer, 'f' double, 'c' character, 'n' narrow text, 'w' wide text,
// '*' a width or precision. A conversion the formatter must not run (%n, an
// unknown letter) makes the signature unusable: it then matches nothing.
std::string formatSignature(const char* format, bool wideFormat);
std::string formatSignature(const char16_t* format, bool wideFormat);

bool sameFormatArguments(const char* original, const char* translated);
bool sameFormatArguments(const char16_t* original, const char16_t* translated);
