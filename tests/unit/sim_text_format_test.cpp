// Tests of the simulated host's bounded formatting: conversions in narrow and
// wide forms, the %s/%S convention, cutting at the count, and %n refusal.
#include <gtest/gtest.h>

#include "text_convert.h"
#include "text_format.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Formats into a large buffer and checks the return value matches the text.
template <typename... Args>
std::string narrow(const char* format, Args... args)
{
    // Filled with a letter so that the terminator has to come from the formatter; a zeroed buffer
    // would end the text by itself.
    std::vector<char> buffer(4096, 'Z');
    const int rc = simFormatNarrowV(buffer.data(), buffer.size(), format, args...);
    const std::string text(buffer.data());
    // The return value excludes the terminator. The text is read up to the first NUL, so a format
    // that prints a NUL would fail here, as would one that needs more than the 4095 characters
    // that fit.
    EXPECT_EQ(rc, static_cast<int>(text.size())) << "format: " << format;
    return text;
}

template <typename... Args>
std::u16string wide(const char16_t* format, Args... args)
{
    std::vector<char16_t> buffer(4096, u'Z');
    const int rc = simFormatWideV(buffer.data(), buffer.size(), format, args...);
    const std::u16string text(buffer.data());
    // Counts UTF-16 units, so a surrogate pair adds two.
    EXPECT_EQ(rc, static_cast<int>(text.size()));
    return text;
}

// The same ASCII format in the wide form.
template <typename... Args>
std::u16string wideOf(const char* format, Args... args)
{
    return wide(simAnsiToWide(format).c_str(), args...);
}

// T must be the type that the format's conversion takes from the argument list, since value is
// passed on exactly as T. That is why int, 64-bit and double cases have separate tables.
template <typename T>
struct NumberCase {
    const char* name;
    const char* format;
    T value;
    const char* expected;
};

template <typename T>
void checkBothForms(const NumberCase<T>& c)
{
    SCOPED_TRACE(c.name);
    EXPECT_EQ(narrow(c.format, c.value), c.expected);
    EXPECT_EQ(wideOf(c.format, c.value), simAnsiToWide(c.expected));
}

TEST(SimTextFormat, IntConversionsInBothForms)
{
    // The length rows pass values too large for the type and expect the low bits: 0x18000 keeps
    // 0x8000, which is -32768 as a short, and 65537 keeps 1. A precision switches zero padding
    // off, so "%08.3d" of 5 gives 005 behind five spaces. The "0x" prefix counts towards the
    // width, which leaves room for 00ff in "%#06x".
    const NumberCase<int> cases[] = {
        {"decimal", "%d", 42, "42"},
        {"i is decimal", "%i", -17, "-17"},
        {"int min", "%d", INT_MIN, "-2147483648"},
        {"width", "%5d", 42, "   42"},
        {"left", "%-5d|", 42, "42   |"},
        {"zero pad after sign", "%05d", -42, "-0042"},
        {"plus", "%+d", 5, "+5"},
        {"space", "% d", 5, " 5"},
        {"precision", "%.3d", 7, "007"},
        {"precision zero of zero", "[%.0d]", 0, "[]"},
        {"precision disables zero pad", "%08.3d", 5, "     005"},
        {"left beats zero", "%-04d|", 5, "5   |"},
        {"unsigned wraps", "%u", -1, "4294967295"},
        {"hex", "%x", 255, "ff"},
        {"upper hex", "%X", 255, "FF"},
        {"alt hex", "%#x", 255, "0xff"},
        {"alt upper hex", "%#X", 255, "0XFF"},
        {"alt hex of zero", "%#x", 0, "0"},
        {"alt hex zero pad", "%#06x", 255, "0x00ff"},
        {"octal", "%o", 8, "10"},
        {"alt octal", "%#o", 8, "010"},
        {"alt octal of zero", "%#o", 0, "0"},
        {"char length", "%hhd", 255, "-1"},
        {"unsigned char length", "%hhu", 0x1FF, "255"},
        {"short length", "%hd", 0x18000, "-32768"},
        {"unsigned short length", "%hu", 65537, "1"},
        {"I32", "%I32d", -7, "-7"},
        {"I32 hex", "%I32x", -1, "ffffffff"},
    };
    for (const auto& c : cases)
        checkBothForms(c);
}

TEST(SimTextFormat, SixtyFourBitConversionsInBothForms)
{
    // 0x1FFFFFFFF needs 33 bits, so a 32-bit read would lose its leading 1. Octal -1 has 22
    // digits: the top bit alone, then 21 groups of three. In the last row the 20 digits and the
    // sign make 21 characters, and four spaces fill the width of 25.
    const NumberCase<long long> cases[] = {
        {"ll min", "%lld", LLONG_MIN, "-9223372036854775808"},
        {"I64 min", "%I64d", LLONG_MIN, "-9223372036854775808"},
        {"I64 max", "%I64i", LLONG_MAX, "9223372036854775807"},
        {"I64 unsigned", "%I64u", -1LL, "18446744073709551615"},
        {"ll hex", "%llx", 0x123456789ABCDEF0LL, "123456789abcdef0"},
        {"I64 upper hex", "%#I64X", 0x1FFFFFFFFLL, "0X1FFFFFFFF"},
        {"ll octal", "%llo", -1LL, "1777777777777777777777"},
        {"ll width precision", "%+25.20lld", 42LL, "    +00000000000000000042"},
    };
    for (const auto& c : cases)
        checkBothForms(c);
}

// Each length modifier must take exactly its own type from the list, or the
// arguments after it are misread (visible on 32-bit Windows for 64-bit types).
TEST(SimTextFormat, LengthModifiersTakeTheirOwnTypes)
{
    // Types of different sizes alternate, and the closing %d must still find its 99. The 300 given
    // to %hhd keeps its low byte and prints 44.
    const char* format = "%zu %td %jd %ld %Iu %hhd %lld %I64x %I32u %d";
    const char* expected = "123 -4 -5 -6 7 44 -9000000000 ffffffffff 8 99";
    // The casts matter: a plain 123 would be passed as an int, which is not what %zu takes.
    EXPECT_EQ(narrow(format, size_t(123), ptrdiff_t(-4), intmax_t(-5), long(-6), size_t(7), 300,
                     -9000000000LL, 0xFFFFFFFFFFLL, 8u, 99),
              expected);
    EXPECT_EQ(wideOf(format, size_t(123), ptrdiff_t(-4), intmax_t(-5), long(-6), size_t(7), 300,
                     -9000000000LL, 0xFFFFFFFFFFLL, 8u, 99),
              simAnsiToWide(expected));
}

TEST(SimTextFormat, FloatingConversionsInBothForms)
{
    // %g stays with plain notation down to an exponent of -4, so 0.0001 is printed as it is while
    // 1e-10 gets an exponent. Infinity is padded with spaces even under the zero flag, because
    // zeros in front of "inf" would make no number.
    const NumberCase<double> cases[] = {
        {"f default precision", "%f", 1.5, "1.500000"},
        {"f precision", "%.2f", 3.14159, "3.14"},
        {"lf is double", "%lf", 0.25, "0.250000"},
        {"F", "%F", 2.5, "2.500000"},
        {"e", "%e", 12345.678, "1.234568e+04"},
        {"E", "%E", 12345.678, "1.234568E+04"},
        {"e precision zero", "%.0e", 5.0, "5e+00"},
        {"g small", "%g", 0.0001, "0.0001"},
        {"G exponent", "%G", 1e-10, "1E-10"},
        {"g trims zeros", "%g", 2.5, "2.5"},
        {"alt g keeps zeros", "%#g", 2.5, "2.50000"},
        {"alt f keeps point", "%#.0f", 3.0, "3."},
        {"zero pad after sign", "%010.3f", -3.5, "-00003.500"},
        {"plus", "%+.1f", 2.0, "+2.0"},
        {"space", "% .1f", 2.0, " 2.0"},
        {"left", "%-8.1f|", 2.0, "2.0     |"},
        {"inf", "%f", INFINITY, "inf"},
        {"upper inf", "%F", INFINITY, "INF"},
        {"negative inf", "%e", -INFINITY, "-inf"},
        {"plus inf", "%+g", INFINITY, "+inf"},
        {"inf ignores zero pad", "%05f", INFINITY, "  inf"},
        {"nan", "%f", std::nan(""), "nan"},
        {"upper nan", "%G", std::nan(""), "NAN"},
    };
    for (const auto& c : cases)
        checkBothForms(c);
}

// Precisions beyond the digits a double has still give the exact zeros.
TEST(SimTextFormat, HugeFloatPrecisionsAreExact)
{
    // The values here are exact in binary, so every further digit really is zero. For f and e the
    // precision counts digits after the point: the 5 and 1199 zeros make 1200.
    EXPECT_EQ(narrow("%.1200f", 0.5), "0.5" + std::string(1199, '0'));
    EXPECT_EQ(narrow("%.1200e", 1.0), "1." + std::string(1200, '0') + "e+00");
    // For g the precision counts significant digits, so the leading 1 is one of the 1200. Without
    // the # flag the trailing zeros and the point are dropped.
    EXPECT_EQ(narrow("%#.1200g", 1.0), "1." + std::string(1199, '0'));
    EXPECT_EQ(narrow("%.1200g", 1.0), "1");
    // Sign, digit and point, 1200 zeros and the four characters of the exponent make 1207, so
    // three spaces fill the width of 1210.
    EXPECT_EQ(narrow("%1210.1200E|", -2.0), "   -2." + std::string(1200, '0') + "E+00|");
}

TEST(SimTextFormat, PercentAndPointer)
{
    EXPECT_EQ(narrow("100%%"), "100%");
    EXPECT_EQ(wide(u"%d%%", 50), u"50%");

    // A pointer prints as all its hex digits, in upper case with leading zeros and no prefix: 8
    // digits on a 32-bit build, 16 on a 64-bit one.
    const size_t digits = 2 * sizeof(void*);
    const std::string nullText(digits, '0');
    const std::string someText = std::string(digits - 4, '0') + "BEEF";
    // Only the value is printed; nothing reads through this pointer.
    void* some = reinterpret_cast<void*>(uintptr_t(0xBEEF));
    EXPECT_EQ(narrow("%p", static_cast<void*>(nullptr)), nullText);
    EXPECT_EQ(narrow("%p", some), someText);
    EXPECT_EQ(wide(u"%p", some), simAnsiToWide(someText));
    EXPECT_EQ(narrow("[%-20p]", some), "[" + someText + std::string(20 - digits, ' ') + "]");
}

struct NarrowTextCase {
    const char* name;
    const char* format;
    const char* narrowArg;     // used when wideArg is null
    const char16_t* wideArg;
    const char* expected;
};

TEST(SimTextFormat, NarrowFormatTextConvention)
{
    const NarrowTextCase cases[] = {
        {"s is narrow", "<%s>", "abc", nullptr, "<abc>"},
        {"hs is narrow", "%hs", "a\x80", nullptr, "a\x80"},
        {"S is wide", "%S", nullptr, u"d\u20ACf", "d\x80" "f"},
        {"ls is wide", "%ls", nullptr, u"\u201Cq\u201D", "\x93q\x94"},
        {"ws is wide", "%ws", nullptr, u"w", "w"},
        {"S outside cp1252", "%S", nullptr, u"\u4E2D\U0001F600!", "?" "?!"},
        {"precision", "%.2s", "abcdef", nullptr, "ab"},
        {"precision past end", "%.10s", "abc", nullptr, "abc"},
        {"width", "%5s", "abc", nullptr, "  abc"},
        {"left", "%-5s|", "abc", nullptr, "abc  |"},
        {"width counts converted pair once", "%3S", nullptr, u"\U0001F600", "  ?"},
        {"precision takes whole pair", "%.3S", nullptr, u"a\U0001F600b", "a?"},
        {"precision does not split pair", "%.2S", nullptr, u"a\U0001F600b", "a"},
        {"null narrow", "%s", nullptr, nullptr, "(null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two separate calls, because the argument must have the pointer type that the conversion
        // reads.
        if (c.wideArg)
            EXPECT_EQ(narrow(c.format, c.wideArg), c.expected);
        else
            EXPECT_EQ(narrow(c.format, c.narrowArg), c.expected);
    }
    // Cannot be a table row: there a null wideArg selects the narrow argument.
    EXPECT_EQ(narrow("%S", static_cast<const char16_t*>(nullptr)), "(null)");
}

struct WideTextCase {
    const char* name;
    const char16_t* format;
    const char* narrowArg;     // used when wideArg is null
    const char16_t* wideArg;
    const char16_t* expected;
};

// Here %s and %S trade places compared with a narrow format, while hs, ls and ws keep their
// meaning. Wide arguments are copied without passing through cp1252, so the Chinese character and
// the emoji survive.
TEST(SimTextFormat, WideFormatTextConvention)
{
    const WideTextCase cases[] = {
        {"s is wide", u"<%s>", nullptr, u"\u4E2D\U0001F600", u"<\u4E2D\U0001F600>"},
        {"ls is wide", u"%ls", nullptr, u"x\u20AC", u"x\u20AC"},
        {"ws is wide", u"%ws", nullptr, u"w", u"w"},
        {"S is narrow", u"%S", "d\x80" "f", nullptr, u"d\u20ACf"},
        {"hs is narrow", u"%hs", "\x93q\x94", nullptr, u"\u201Cq\u201D"},
        {"precision", u"%.2s", nullptr, u"abcdef", u"ab"},
        {"precision on narrow", u"%.1S", "\x80" "abc", nullptr, u"\u20AC"},
        {"width", u"%4s", nullptr, u"ab", u"  ab"},
        {"left narrow", u"%-4S|", "ab", nullptr, u"ab  |"},
        {"precision does not split pair", u"%.2s", nullptr, u"a\U0001F600", u"a"},
        {"null wide", u"%s", nullptr, nullptr, u"(null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Tests narrowArg first, so the row with both pointers null passes a null wide text, the
        // kind %s takes in a wide format.
        if (c.narrowArg)
            EXPECT_EQ(wide(c.format, c.narrowArg), c.expected);
        else
            EXPECT_EQ(wide(c.format, c.wideArg), c.expected);
    }
    EXPECT_EQ(wide(u"%S", static_cast<const char*>(nullptr)), u"(null)");
}

// %c follows the form of the format, %C is the opposite one, and the h, l and w prefixes fix the
// kind in either form.
TEST(SimTextFormat, CharConventionBothWays)
{
    EXPECT_EQ(narrow("%c%c", 'A', 'b'), "Ab");
    EXPECT_EQ(narrow("%hc", 'h'), "h");
    EXPECT_EQ(narrow("%C", u'\u20AC'), "\x80");
    // The accented letter exists in cp1252 as 0xE9; the Chinese character does not and becomes
    // "?".
    EXPECT_EQ(narrow("%lc%wc", u'\u00E9', u'\u4E2D'), "\xE9?");
    EXPECT_EQ(narrow("[%3c|%-3c]", 'x', 'y'), "[  x|y  ]");

    EXPECT_EQ(wide(u"%c", u'\u4E2D'), u"\u4E2D");
    EXPECT_EQ(wide(u"%lc", u'\u20AC'), u"\u20AC");
    // Where char is signed these two arrive as negative ints, so the value has to be cut back to
    // one byte before it is looked up in cp1252.
    EXPECT_EQ(wide(u"%C%hc", '\x80', '\x99'), u"\u20AC\u2122");
    EXPECT_EQ(wide(u"[%2C]", 'z'), u"[ z]");
}

TEST(SimTextFormat, StarWidthAndPrecisionTakeIntArguments)
{
    EXPECT_EQ(narrow("%*d", 5, 42), "   42");
    // A negative star width means left alignment with the width 5.
    EXPECT_EQ(narrow("%*d|", -5, 42), "42   |");
    EXPECT_EQ(narrow("%.*f", 2, 3.14159), "3.14");
    EXPECT_EQ(narrow("%.*s", 3, "abcdef"), "abc");
    // A negative star precision counts as none given, so 5 is printed without extra zeros.
    EXPECT_EQ(narrow("%.*d", -1, 5), "5");
    // The arguments are taken in the order width, precision, value. The final 9 shows that exactly
    // three were used.
    EXPECT_EQ(narrow("%*.*s|%d", 6, 2, "abcdef", 9), "    ab|9");
    EXPECT_EQ(wide(u"%*.*S|%d", -4, 1, "xyz", 9), u"x   |9");
}

struct VerbatimCase {
    const char* name;
    const char* format;
    const char* expected;
};

// The sequence after a refused conversion must see the first argument: had the
// refused one consumed anything, the %d would print 8 or garbage.
TEST(SimTextFormat, UnsupportedConversionsAreCopiedWithoutTakingArguments)
{
    // Even a star in a refused conversion may not take its int: "%*n" is copied whole and %d still
    // prints 7. An h, z or L is refused where it does not fit the conversion letter, and a
    // conversion that the end of the format cuts off is copied as far as it goes.
    const VerbatimCase cases[] = {
        {"n", "%n %d", "%n 7"},
        {"n with width", "%5n %d", "%5n 7"},
        {"n with star", "%*n %d", "%*n 7"},
        {"hn", "%hn %d", "%hn 7"},
        {"lln", "%lln %d", "%lln 7"},
        {"I64n", "%I64n %d", "%I64n 7"},
        {"unknown letter", "%q %d", "%q 7"},
        {"long double", "%Lf %d", "%Lf 7"},
        {"hex float", "%a %d", "%a 7"},
        {"length on pointer", "%hp %d", "%hp 7"},
        {"length on text", "%zs %d", "%zs 7"},
        {"length on float", "%hf %d", "%hf 7"},
        {"flag on percent", "%-% %d", "%-% 7"},
        {"non-ascii conversion", "%\xE9 %d", "%\xE9 7"},
        {"percent at end", "%d 100%", "7 100%"},
        {"cut at end", "%d %.5", "7 %.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(narrow(c.format, 7, 8), c.expected);
        EXPECT_EQ(wideOf(c.format, 7, 8), simAnsiToWide(c.expected));
    }
}

struct CutCase {
    const char* name;
    // Size given to the formatter in characters, including the terminator.
    size_t count;
    const char* format;
    int rc;
    const char* text;
};

TEST(SimTextFormat, NarrowOutputIsCutAtCountAndTerminated)
{
    // With a count of 4, "1234" leaves room for three digits and the terminator, and -1 tells that
    // something was cut. The huge widths and precisions must not overflow: 99999999999999 does not
    // fit an int, yet it still has to act as a very large width, giving five spaces for a count of
    // 6. Padding comes before the text, except with the minus flag, where the digits come first.
    const CutCase cases[] = {
        {"exact fit", 4, "abc", 3, "abc"},
        {"one unit short", 3, "abc", -1, "ab"},
        {"only terminator fits", 1, "abc", -1, ""},
        {"empty fits in one", 1, "", 0, ""},
        {"conversion fits exactly", 5, "%d", 4, "1234"},
        {"conversion cut", 4, "%d", -1, "123"},
        {"huge width", 8, "%999999d", -1, "       "},
        {"huge left width", 8, "%-999999d", -1, "1234   "},
        {"saturated width", 6, "%99999999999999d", -1, "     "},
        {"huge precision", 6, "%.2147483647d", -1, "00000"},
        {"huge text width", 4, "%2147483647s", -1, "   "},
        {"huge float precision", 6, "%.999999999f", -1, "1234."},
        {"huge float width", 4, "%999999999f", -1, "   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        // The fill makes any write beyond the count show up in the check at the end of the loop.
        memset(buffer, 'Z', sizeof buffer);
        int rc = 0;
        // The argument type is chosen by looking for a letter anywhere in the format, so a new row
        // must not have an "f" or "s" in its plain text. Rows without a conversion get an int that
        // goes unused.
        if (strchr(c.format, 'f'))
            rc = simFormatNarrowV(buffer, c.count, c.format, 1234.0);
        else if (strchr(c.format, 's'))
            rc = simFormatNarrowV(buffer, c.count, c.format, "x");
        else
            rc = simFormatNarrowV(buffer, c.count, c.format, 1234);
        EXPECT_EQ(rc, c.rc);
        EXPECT_STREQ(buffer, c.text);
        // ASSERT ends the test at the first overwritten byte, which avoids a report for each one
        // after it.
        for (size_t i = c.count; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 'Z') << "written past count at " << i;
    }
}

TEST(SimTextFormat, ZeroCountWritesNothing)
{
    char narrowBuffer[4] = {'Z', 'Z', 'Z', 'Z'};
    // With no room even for a terminator the result is -1 and the buffer stays untouched. A caller
    // must not read it as text then.
    EXPECT_EQ(simFormatNarrowV(narrowBuffer, 0, "abc"), -1);
    EXPECT_EQ(narrowBuffer[0], 'Z');
    char16_t wideBuffer[4] = {u'Z', u'Z', u'Z', u'Z'};
    EXPECT_EQ(simFormatWideV(wideBuffer, 0, u"abc"), -1);
    EXPECT_EQ(wideBuffer[0], u'Z');
}

struct WideCutCase {
    const char* name;
    size_t count;
    int rc;
    const char16_t* text;
};

// "ab", a surrogate pair, "c": five units.
TEST(SimTextFormat, WideCutNeverSplitsASurrogatePair)
{
    // A count of 4 leaves three units of text: "a", "b" and the first half of the pair. That half
    // alone would be a broken character, so it is dropped and the result is as short as with a
    // count of 3.
    const WideCutCase cases[] = {
        {"all fits", 6, 5, u"ab\U0001F600c"},
        {"cut after pair", 5, -1, u"ab\U0001F600"},
        {"cut inside pair drops high", 4, -1, u"ab"},
        {"cut before pair", 3, -1, u"ab"},
    };
    const char16_t* text = u"ab\U0001F600c";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same text goes through twice, once as the format itself and once as the argument of
        // %s, because the cut has to respect the pair in both cases.
        char16_t literal[16];
        char16_t argument[16];
        std::fill(std::begin(literal), std::end(literal), u'Z');
        std::fill(std::begin(argument), std::end(argument), u'Z');
        EXPECT_EQ(simFormatWideV(literal, c.count, text), c.rc);
        EXPECT_EQ(simFormatWideV(argument, c.count, u"%s", text), c.rc);
        EXPECT_EQ(std::u16string(literal), c.text);
        EXPECT_EQ(std::u16string(argument), c.text);
        for (size_t i = c.count; i < 16; ++i)
            ASSERT_EQ(literal[i], u'Z') << "written past count at " << i;
    }
}

TEST(SimTextFormat, NullFormatGivesEmptyText)
{
    char buffer[4] = {'Z', 'Z', 'Z', 'Z'};
    // Gives 0 and not -1: a missing format counts as empty text that fits, and the terminator is
    // still written.
    EXPECT_EQ(simFormatNarrowV(buffer, sizeof buffer, nullptr), 0);
    EXPECT_EQ(buffer[0], '\0');
    // The cast selects the narrow overload, since the function also accepts wide formats.
    EXPECT_EQ(simFormatSignature(static_cast<const char*>(nullptr), false), "");
}

TEST(SimTextFormat, SignatureListsArgumentKinds)
{
    const char* format = "%d %s %f %p %c %*.*S %I64d %5.2u %%";
    EXPECT_EQ(simFormatSignature(format, false), "indpc**wI" "i");
    // The flag, and not the character type of the format string, decides what %s and %S mean. So n
    // and w swap here, and the wide copy of the format gives the same result below.
    EXPECT_EQ(simFormatSignature(format, true), "iwdpc**nI" "i");
    EXPECT_EQ(simFormatSignature(simAnsiToWide(format).c_str(), true), "iwdpc**nI" "i");
    // Refused conversions leave no letter, which matches the formatter taking no argument for
    // them.
    EXPECT_EQ(simFormatSignature("%n %q %Lf %hp", false), "");
}

struct SignaturePair {
    const char* name;
    const char* first;
    const char* second;
    bool wideFormat;
    bool same;
};

TEST(SimTextFormat, SignaturesTellWhetherFormatsTakeTheSameArguments)
{
    // Two formats are interchangeable when their signatures are equal. Flags, fixed widths, number
    // base and signedness do not change what is taken, so "%-08.3d" and "%x" both count as i. A
    // star does: "%*d" gives *i against i.
    const SignaturePair cases[] = {
        {"translated text around", "Hello %s, you have %d", "%s: %d new", false, true},
        {"swapped order", "%s %d", "%d %s", false, false},
        {"missing argument", "%d %d", "%d", false, false},
        {"signedness and base", "%d", "%x", false, true},
        {"width and flags", "%-08.3d", "%d", false, true},
        {"percent is no argument", "%d%%", "%d", false, true},
        {"int against 64-bit", "%d", "%I64d", false, false},
        {"ll is I64", "%lld", "%I64u", false, true},
        {"I32 is int", "%I32d", "%d", false, true},
        {"star is an argument", "%*d", "%d", false, false},
        {"char against int", "%c", "%d", false, false},
        {"float kinds", "%f %lf", "%e %G", false, true},
        {"narrow s against S", "%s", "%S", false, false},
        {"narrow S is ls", "%S", "%ls", false, true},
        {"wide s is ls", "%s", "%ws", true, true},
        {"wide S is hs", "%S", "%hs", true, true},
        {"same text, other form", "%s", "%s", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(simFormatSignature(c.first, c.wideFormat) == simFormatSignature(c.second, c.wideFormat),
                  c.same);
    }
    // The same "%s" is n in a narrow format and w in a wide one, so signatures are comparable only
    // when each was made with its own format's flag.
    EXPECT_NE(simFormatSignature("%s", false), simFormatSignature("%s", true));
}

} // namespace
