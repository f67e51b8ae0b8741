// Narrow texts made without the C library's formatter: parts joined by
// copies, and one text put into a format's one "%s". Keys and names are
// built on every write; a formatter would cost a thousand instructions a
// call and bring the runtime's printf into the library.
#pragma once

#include <cstddef>
#include <initializer_list>

// Joins `parts` (a null part counts as empty) into `out`, cut to size - 1
// characters and terminated, as snprintf would; answers the length the whole
// text has, so a caller sees whether it fit (length < size).
size_t joinNarrow(char* out, size_t size, std::initializer_list<const char*> parts);

// `format` with each "%%" written as "%" and its "%s" as `text`, cut and
// terminated as snprintf would; answers the whole length. For the plug-in's
// own formats, which hold nothing but one plain "%s" and "%%".
size_t substituteNarrow(char* out, size_t size, const char* format, const char* text);

// A format that may come from a translation (one text, but perhaps with a
// width or precision): the host's formatter, or substituteNarrow for a host
// that has none. Cut and terminated.
void formatNarrowWithText(char* out, size_t size, const char* format, const char* text);
