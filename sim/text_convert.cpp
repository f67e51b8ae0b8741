// UTF-8, UTF-16 and Windows-1252 conversions of the simulated host.
#include "text_convert.h"

#include "host/utf8.h"

#include <cstdint>

namespace {

// Stands for broken UTF-8 on the way to UTF-16; conversion to Windows-1252 uses '?' instead.
const char16_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80-0x9F. The undefined ones keep their C1 control so
// that every byte survives a round trip.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Expects a code point decodeUtf8 has accepted, so at most 0x10FFFF. U+1F600 less 0x10000 is
// 0xF600, which splits into 0xD83D and 0xDE00.
void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// Decodes one sequence at `pos`. The allowed range of the second byte rules out
// overlong forms, surrogates and values above U+10FFFF. On failure only the
// valid prefix is consumed, so each broken sequence yields one U+FFFD.
bool decodeUtf8(std::string_view text, size_t& pos, char32_t& cp)
{
    // The lead byte is consumed even when decoding fails, which guarantees that the caller's loop
    // moves on. pos must be inside the text.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) {
        cp = lead;
        return true;
    }
    int trail = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Covers stray continuation bytes, 0xC0 and 0xC1, which could only start overlong forms,
        // and leads above 0xF4.
        return false;
    }
    // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three trailing
    // bytes. E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = lead & (0x3F >> trail);
    for (int k = 0; k < trail; ++k) {
        if (pos >= text.size())
            return false;
        const auto byte = static_cast<unsigned char>(text[pos]);
        // The offending byte is not consumed and is decoded next as a lead: E2 41 gives U+FFFD and
        // then 'A'.
        if (byte < low || byte > high)
            return false;
        cp = (cp << 6) | (byte & 0x3F);
        ++pos;
        // The narrowed range applies to the second byte only.
        low = 0x80;
        high = 0xBF;
    }
    return true;
}

char cp1252FromUnit(char16_t c)
{
    // Units 0x80 to 0x9F have to go through the table: U+0081 is found there and U+0080 is not, so
    // it becomes '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

bool isUtf8CodePage(int codePage) { return codePage == 65001; }

} // namespace

std::u16string simUtf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        if (decodeUtf8(utf8, pos, cp))
            appendUtf16(out, cp);
        else
            out.push_back(kReplacement);
    }
    return out;
}

std::string simUtf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    appendUtf16AsUtf8(out, utf16.data(), utf16.size());
    return out;
}

std::u16string simAnsiToWide(std::string_view ansi)
{
    std::u16string out;
    out.reserve(ansi.size());
    for (char ch : ansi) {
        const auto byte = static_cast<unsigned char>(ch);
        out.push_back(byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : char16_t(byte));
    }
    return out;
}

std::string simWideToAnsi(std::u16string_view wide)
{
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t c = wide[i];
        // Without the skip the low half would add a second '?'. A lone surrogate also gives one.
        if (isHighSurrogate(c) && i + 1 < wide.size() && isLowSurrogate(wide[i + 1]))
            ++i;  // one character, so one '?'
        out.push_back(cp1252FromUnit(c));
    }
    return out;
}

// Every code page other than 65001 (UTF-8) is treated as Windows-1252.
std::u16string simCodePageToWide(int codePage, std::string_view text)
{
    return isUtf8CodePage(codePage) ? simUtf8ToUtf16(text) : simAnsiToWide(text);
}

std::string simWideToCodePage(int codePage, std::u16string_view wide)
{
    return isUtf8CodePage(codePage) ? simUtf16ToUtf8(wide) : simWideToAnsi(wide);
}

// Counts UTF-16 units up to the terminating zero, so a surrogate pair counts as two; null has
// length 0.
size_t simWideLength(const char16_t* text)
{
    if (!text)
        return 0;
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}
