// Reading the conversions of a format, in the host's convention: in a wide
// format %s is wide and %S narrow, in a narrow format the other way round.
#include "host/format_signature.h"

#include <cstring>

namespace {

const char UNUSABLE = '!';

bool isFlag(char32_t c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// The letters of a signature. A fixed buffer rather than a string: this is
// the one text the plug-in would otherwise build with std::string, and the
// DLL is smaller without that machinery. No format of ours reads anywhere
// near this many arguments; a longer signature is unusable.
struct Signature {
    static constexpr size_t CAPACITY = 64;
    char letters[CAPACITY + 1] = {};
    size_t count = 0;

    void add(char letter)
    {
        if (count < CAPACITY) letters[count++] = letter;
        else letters[CAPACITY - 1] = UNUSABLE;
    }
    bool usable() const { return std::memchr(letters, UNUSABLE, count) == nullptr; }
    bool operator==(const Signature& other) const
    {
        return count == other.count && std::memcmp(letters, other.letters, count) == 0;
    }
};

// A conversion's length modifier: h hh l ll z I I32 I64 w j t.
struct LengthModifier {
    char text[4] = {};
    size_t count = 0;

    void add(char c)
    {
        if (count < sizeof text - 1) text[count++] = c;
    }
    bool is(const char* modifier) const { return std::strcmp(text, modifier) == 0; }
    bool empty() const { return count == 0; }
    char last() const { return count ? text[count - 1] : 0; }
};

template <typename Char>
Signature signatureOf(const Char* format, bool wideFormat)
{
    Signature out;
    if (!format) return out;
    for (const Char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (isFlag(*p)) ++p;
        if (*p == '*') out.add('*'), ++p;
        while (isDigit(*p)) ++p;
        if (*p == '.') {
            ++p;
            if (*p == '*') out.add('*'), ++p;
            while (isDigit(*p)) ++p;
        }
        LengthModifier length;
        while (*p == 'h' || *p == 'l' || *p == 'z' || *p == 'w' || *p == 'I' || *p == 'j' || *p == 't') {
            length.add(static_cast<char>(*p));
            ++p;
            if (length.last() == 'I' && ((p[0] == '3' && p[1] == '2') || (p[0] == '6' && p[1] == '4'))) {
                length.add(static_cast<char>(p[0]));
                length.add(static_cast<char>(p[1]));
                p += 2;
            }
        }
        char32_t c = *p;
        if (c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o') {
            if (length.is("ll") || length.is("I64")) out.add('L');
            else if (length.is("l")) out.add('l');
            else if (length.is("z") || length.is("I") || length.is("j") || length.is("t")) out.add('z');
            else if (length.empty() || length.is("h") || length.is("hh") || length.is("I32")) out.add('i');
            else out.add(UNUSABLE);
        } else if (c == 'e' || c == 'E' || c == 'f' || c == 'F' || c == 'g' || c == 'G') {
            out.add(length.empty() ? 'f' : UNUSABLE);
        } else if (c == 'p') {
            out.add(length.empty() ? 'p' : UNUSABLE);
        } else if (c == 'c' || c == 'C') {
            out.add('c');
        } else if (c == 's' || c == 'S') {
            bool wide = (c == 's') == wideFormat;
            if (length.is("h")) wide = false;
            else if (length.is("l") || length.is("w")) wide = true;
            else if (!length.empty()) {
                out.add(UNUSABLE);
                continue;
            }
            out.add(wide ? 'w' : 'n');
        } else {
            out.add(UNUSABLE);  // %n, unknown letters, or the format's end
            if (!c) break;
        }
    }
    return out;
}

template <typename Char>
bool sameArguments(const Char* original, const Char* translated, bool wideFormat)
{
    if (!original || !translated) return false;
    Signature expected = signatureOf(original, wideFormat);
    return expected.usable() && signatureOf(translated, wideFormat) == expected;
}

}  // namespace

std::string formatSignature(const char* format, bool wideFormat)
{
    Signature signature = signatureOf(format, wideFormat);
    return std::string(signature.letters, signature.count);
}

std::string formatSignature(const char16_t* format, bool wideFormat)
{
    Signature signature = signatureOf(format, wideFormat);
    return std::string(signature.letters, signature.count);
}

bool sameFormatArguments(const char* original, const char* translated)
{
    return sameArguments(original, translated, false);
}

bool sameFormatArguments(const char16_t* original, const char16_t* translated)
{
    return sameArguments(original, translated, true);
}
