// Reading the conversions of a format, in the host's convention: in a wide
// format %s is wide and %S narrow, in a narrow format the other way round.
#include "host/format_signature.h"

#include <cstring>

namespace {

const char UNUSABLE = '!';

bool isFlag(char32_t c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

template <typename Char>
std::string signatureOf(const Char* format, bool wideFormat)
{
    std::string out;
    if (!format) return out;
    for (const Char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (isFlag(*p)) ++p;
        if (*p == '*') out += '*', ++p;
        while (isDigit(*p)) ++p;
        if (*p == '.') {
            ++p;
            if (*p == '*') out += '*', ++p;
            while (isDigit(*p)) ++p;
        }
        // Length: h hh l ll z I I32 I64 w.
        std::string length;
        while (*p == 'h' || *p == 'l' || *p == 'z' || *p == 'w' || *p == 'I' || *p == 'j' || *p == 't') {
            length += static_cast<char>(*p);
            ++p;
            if (length.back() == 'I' && ((p[0] == '3' && p[1] == '2') || (p[0] == '6' && p[1] == '4'))) {
                length += static_cast<char>(p[0]);
                length += static_cast<char>(p[1]);
                p += 2;
            }
        }
        char32_t c = *p;
        if (c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o') {
            if (length == "ll" || length == "I64") out += 'L';
            else if (length == "l") out += 'l';
            else if (length == "z" || length == "I" || length == "j" || length == "t") out += 'z';
            else if (length.empty() || length == "h" || length == "hh" || length == "I32") out += 'i';
            else out += UNUSABLE;
        } else if (c == 'e' || c == 'E' || c == 'f' || c == 'F' || c == 'g' || c == 'G') {
            out += length.empty() ? 'f' : UNUSABLE;
        } else if (c == 'p') {
            out += length.empty() ? 'p' : UNUSABLE;
        } else if (c == 'c' || c == 'C') {
            out += 'c';
        } else if (c == 's' || c == 'S') {
            bool wide = (c == 's') == wideFormat;
            if (length == "h") wide = false;
            else if (length == "l" || length == "w") wide = true;
            else if (!length.empty()) {
                out += UNUSABLE;
                continue;
            }
            out += wide ? 'w' : 'n';
        } else {
            out += UNUSABLE;  // %n, unknown letters, or the format's end
            if (!c) break;
        }
    }
    return out;
}

template <typename Char>
bool sameArguments(const Char* original, const Char* translated, bool wideFormat)
{
    if (!original || !translated) return false;
    std::string expected = signatureOf(original, wideFormat);
    if (expected.find(UNUSABLE) != std::string::npos) return false;
    return signatureOf(translated, wideFormat) == expected;
}

}  // namespace

std::string formatSignature(const char* format, bool wideFormat) { return signatureOf(format, wideFormat); }
std::string formatSignature(const char16_t* format, bool wideFormat) { return signatureOf(format, wideFormat); }

bool sameFormatArguments(const char* original, const char* translated)
{
    return sameArguments(original, translated, false);
}

bool sameFormatArguments(const char16_t* original, const char16_t* translated)
{
    return sameArguments(original, translated, true);
}
