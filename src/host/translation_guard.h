// The host's translation of Kestrine's texts, and the guard in front of
// translated formats: a language table never decides what a format reads.
#pragma once

#include <string>

// The host's translation of a wide or narrow text; the result is the host's.
const char16_t* translateWide(const char16_t* text);
const char* translateNarrow(const char* text);
// A translated format, unless the translation takes other arguments than the
// original: a language table must never decide what a format reads.
const char16_t* translateWideFormat(const char16_t* format);
const char* translateNarrowFormat(const char* format);

// The form of a text with plural forms that `count` takes, in the language
// pack's language (host/plural_rules.h): `forms` is the English entry,
// "one=...|other=...". A translation whose chosen form reads other
// arguments than English's "other" form, or that cannot be read, gives
// English's form instead; a translation that lacks the category gives its
// "other" form. Empty only for an English entry that cannot be read.
std::u16string translatePlural(const char16_t* forms, unsigned long long count);
