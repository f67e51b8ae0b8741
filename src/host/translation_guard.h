// The host's translation of Kestrine's texts, and the guard in front of
// translated formats: a language table never decides what a format reads.
#pragma once

// The host's translation of a wide or narrow text; the result is the host's.
const char16_t* translateWide(const char16_t* text);
const char* translateNarrow(const char* text);
// A translated format, unless the translation takes other arguments than the
// original: a language table must never decide what a format reads.
const char16_t* translateWideFormat(const char16_t* format);
const char* translateNarrowFormat(const char* format);
