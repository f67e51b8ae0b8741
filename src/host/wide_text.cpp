// Wide-text helpers.
#include "host/wide_text.h"


#include <cstring>

namespace {

char16_t foldCase(char16_t c)
{
    // Both ranges lie 32 below their lower-case letters: 0x41 becomes 0x61, 0xC0 becomes 0xE0.
    // 0xD7 is the multiplication sign, which would turn into the division sign.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
    return c;
}

}  // namespace

size_t wideLength(const char16_t* text)
{
    size_t n = 0;
    while (text && text[n]) ++n;
    return n;
}

void wideCopy(char16_t* out, size_t capacity, const char16_t* text)
{
    if (!out || capacity == 0) return;
    // n counts the units kept. With capacity 4 and two letters before a pair, n stops at 3 inside
    // the pair and drops to 2.
    size_t n = 0;
    if (text) {
        while (n < capacity - 1 && text[n]) ++n;
        // A pair that would lose its second half at the cut is left out whole.
        if (n > 0 && text[n] >= 0xDC00 && text[n] < 0xE000 && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
        // memmove, since source and destination may overlap.
        std::memmove(out, text, n * sizeof(char16_t));
    }
    out[n] = 0;
}

bool wideEquals(const char16_t* a, const char16_t* b)
{
    a = a ? a : u"";
    b = b ? b : u"";
    while (*a && *a == *b) ++a, ++b;
    // The loop stops at a difference or at the end of a, so equality here means both texts ended
    // together.
    return *a == *b;
}

bool wideEqualsIgnoreCase(const char16_t* a, const char16_t* b)
{
    a = a ? a : u"";
    b = b ? b : u"";
    while (*a && foldCase(*a) == foldCase(*b)) ++a, ++b;
    return foldCase(*a) == foldCase(*b);
}

bool wideStartsWithIgnoreCase(const char16_t* text, const char16_t* prefix)
{
    text = text ? text : u"";
    for (; prefix && *prefix; ++text, ++prefix)
        if (!*text || foldCase(*text) != foldCase(*prefix)) return false;
    return true;
}

void wideLowerCase(char16_t* text)
{
    for (; text && *text; ++text) *text = foldCase(*text);
}
