// UTF-8 of the host's wide (UTF-16) texts, for files and names other
// programs read. Header-only: the simulated host, which links none of the
// plug-in's code, encodes with the same lines.
#pragma once

#include <cstddef>
#include <string>

// One code point (below 0x110000), at the end of `out`.
inline void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One code point (below 0x110000) at `p`; the byte after it.
inline char* writeUtf8(char* p, char32_t c)
{
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

// The code point of the UTF-16 unit text[i] (of `length`) at `p`: a
// surrogate pair as one code point, `i` then left on its second unit; an
// unpaired surrogate as U+FFFD. The byte after it.
inline char* writeUtf16UnitAsUtf8(char* p, const char16_t* text, size_t& i, size_t length)
{
    constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;
    auto isHighSurrogate = [](char16_t c) { return c >= 0xD800 && c < 0xDC00; };
    auto isLowSurrogate = [](char16_t c) { return c >= 0xDC00 && c < 0xE000; };
    const char16_t c = text[i];
    if (isHighSurrogate(c) && i + 1 < length && isLowSurrogate(text[i + 1])) {
        ++i;
        return writeUtf8(p, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i] - 0xDC00));
    }
    return writeUtf8(p, isHighSurrogate(c) || isLowSurrogate(c) ? REPLACEMENT_CHARACTER : c);
}

// `length` units of UTF-16 at the end of `out`, each surrogate pair as one
// code point; an unpaired surrogate becomes U+FFFD. `out` grows once, by the
// most the text can take (3 bytes a unit: a pair's 4 come from two units),
// and is cut back to what was written.
inline void appendUtf16AsUtf8(std::string& out, const char16_t* text, size_t length)
{
    const size_t start = out.size();
    out.resize(start + 3 * length);
    char* const begin = &out[0];
    char* p = begin + start;
    for (size_t i = 0; i < length; ++i) p = writeUtf16UnitAsUtf8(p, text, i, length);
    out.resize(static_cast<size_t>(p - begin));
}
