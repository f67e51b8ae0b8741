// Tests of the simulated host's UTF-8 / UTF-16 / Windows-1252 conversions.
#include <gtest/gtest.h>

#include "text_convert.h"

#include <string>

namespace {

// Which field is the input depends on the test: utf8 when decoding, utf16 when encoding. The
// strings carry their length, so a row can hold a NUL.
struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

TEST(SimTextConvert, Utf8ToUtf16DecodesAndReplacesBrokenSequences)
{
    // A sequence that starts well and breaks off gives one U+FFFD for all its bytes: E2 82 before
    // "A" becomes a single one. Bytes that cannot belong together are replaced one by one: 80 may
    // not follow E0, so E0 80 AF gives three. The NUL row passes a length of 3, since a plain
    // literal would end at the NUL.
    const Utf8Case cases[] = {
        {"ascii", "Kestrine", u"Kestrine"},
        {"two bytes", "caf\xC3\xA9", u"caf\u00E9"},
        {"three bytes", "\xE2\x82\xAC" "5", u"\u20AC" "5"},
        {"four bytes to pair", "a\xF0\x9F\x98\x80" "b", u"a\xD83D\xDE00" "b"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"lone continuation", "a\x80" "b", u"a\uFFFD" "b"},
        {"invalid lead byte", "\xFF", u"\uFFFD"},
        {"truncated at end", "x\xE2\x82", u"x\uFFFD"},
        {"truncated before ascii", "\xE2\x82" "A", u"\uFFFD" "A"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"embedded nul kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(simUtf8ToUtf16(c.utf8), c.utf16);
    }
}

TEST(SimTextConvert, Utf16ToUtf8EncodesPairsAndReplacesLoneSurrogates)
{
    // EF BF BD is U+FFFD in UTF-8. Each lone surrogate becomes one, so the reversed pair gives
    // two. These rows lose information and cannot be run backwards.
    const Utf8Case cases[] = {
        {"ascii", "abc", u"abc"},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"pair to four bytes", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"lone high at end", "a\xEF\xBF\xBD", u"a\xD83D"},
        {"lone high before ascii", "\xEF\xBF\xBD" "A", u"\xD83D" "A"},
        {"lone low", "\xEF\xBF\xBD" "b", u"\xDE00" "b"},
        {"reversed pair", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\xDE00\xD83D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(simUtf16ToUtf8(c.utf16), c.utf8);
    }
}

TEST(SimTextConvert, NonBmpTextRoundTripsThroughBothForms)
{
    // Has characters of one to four UTF-8 bytes, up to the highest code point. It is checked
    // starting from either form.
    const std::u16string text = u"Gr\u00FC\u00DF \U0001F600 \u4E2D\u6587 \U00010348 \U0010FFFF end";
    EXPECT_EQ(simUtf8ToUtf16(simUtf16ToUtf8(text)), text);
    const std::string utf8 = simUtf16ToUtf8(text);
    EXPECT_EQ(simUtf16ToUtf8(simUtf8ToUtf16(utf8)), utf8);
}

struct AnsiCase {
    const char* name;
    // Unsigned, because values such as 0x80 would be a narrowing error in the braces below where
    // char is signed.
    unsigned char byte;
    char16_t wide;
};

TEST(SimTextConvert, AnsiIsWindows1252)
{
    // The five bytes that cp1252 leaves undefined map to the control character of the same value,
    // so 0x81 becomes U+0081 and comes back as 0x81. Each row is checked in both directions.
    const AnsiCase cases[] = {
        {"ascii", 'A', u'A'},
        {"euro", 0x80, u'\u20AC'},
        {"low single quote", 0x82, u'\u201A'},
        {"left single quote", 0x91, u'\u2018'},
        {"right single quote", 0x92, u'\u2019'},
        {"left double quote", 0x93, u'\u201C'},
        {"right double quote", 0x94, u'\u201D'},
        {"en dash", 0x96, u'\u2013'},
        {"trade mark", 0x99, u'\u2122'},
        {"Y diaeresis", 0x9F, u'\u0178'},
        {"undefined 0x81", 0x81, u'\u0081'},
        {"undefined 0x8D", 0x8D, u'\u008D'},
        {"undefined 0x8F", 0x8F, u'\u008F'},
        {"undefined 0x90", 0x90, u'\u0090'},
        {"undefined 0x9D", 0x9D, u'\u009D'},
        {"no-break space", 0xA0, u'\u00A0'},
        {"e acute", 0xE9, u'\u00E9'},
        {"y diaeresis", 0xFF, u'\u00FF'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ansi(1, static_cast<char>(c.byte));
        EXPECT_EQ(simAnsiToWide(ansi), std::u16string(1, c.wide));
        EXPECT_EQ(simWideToAnsi(std::u16string(1, c.wide)), ansi);
    }
}

TEST(SimTextConvert, EveryAnsiByteRoundTrips)
{
    std::string all;
    // Starts at 1, which leaves NUL out. The other 255 bytes must give 255 units, and no two may
    // share a character or the way back would fail.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::u16string wide = simAnsiToWide(all);
    ASSERT_EQ(wide.size(), all.size());
    EXPECT_EQ(simWideToAnsi(wide), all);
}

struct ToAnsiCase {
    const char* name;
    std::u16string wide;
    std::string ansi;
};

TEST(SimTextConvert, WideToAnsiReplacesWhatCp1252CannotHold)
{
    // One "?" stands for each character and not for each unit, so a surrogate pair gives a single
    // one. U+0080 is lost because byte 0x80 already means the euro sign, while the five undefined
    // bytes do keep their control characters.
    const ToAnsiCase cases[] = {
        {"latin extended", u"\u0100x", "?x"},
        {"cjk", u"\u4E2D\u6587", "??"},
        {"pair is one character", u"a\U0001F600b", "a?b"},
        {"lone high surrogate", u"a\xD83D", "a?"},
        {"lone low surrogate", u"\xDE00z", "?z"},
        {"C1 control outside the five", u"\u0080", "?"},
        {"cp1252 punctuation kept", u"\u20AC \u201C\u201D", "\x80 \x93\x94"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(simWideToAnsi(c.wide), c.ansi);
    }
}

struct CodePageCase {
    const char* name;
    int codePage;
    std::string bytes;
    std::u16string wide;
};

TEST(SimTextConvert, CodePageSelectsUtf8OrCp1252)
{
    const std::string euroUtf8 = "\xE2\x82\xAC";
    // The same three bytes are one euro sign in UTF-8 but three characters in cp1252: E2, 82 and
    // AC read as U+00E2, U+201A and U+00AC. Each row has to convert back to its bytes, so only
    // lossless texts belong here.
    const CodePageCase cases[] = {
        {"utf-8", 65001, euroUtf8, u"\u20AC"},
        {"utf-8 non-BMP", 65001, "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"cp1252", 1252, euroUtf8, u"\u00E2\u201A\u00AC"},
        {"CP_ACP is cp1252", 0, euroUtf8, u"\u00E2\u201A\u00AC"},
        {"other pages are cp1252", 437, euroUtf8, u"\u00E2\u201A\u00AC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(simCodePageToWide(c.codePage, c.bytes), c.wide);
        EXPECT_EQ(simWideToCodePage(c.codePage, c.wide), c.bytes);
    }
    // Outside the table because "?" does not convert back to the emoji.
    EXPECT_EQ(simWideToCodePage(1252, u"\U0001F600"), "?");
}

TEST(SimTextConvert, WideLengthCountsUnits)
{
    EXPECT_EQ(simWideLength(nullptr), 0u);
    EXPECT_EQ(simWideLength(u""), 0u);
    EXPECT_EQ(simWideLength(u"abc"), 3u);
    // One unit for the letter and two for the surrogate pair. A null pointer counts as an empty
    // text.
    EXPECT_EQ(simWideLength(u"a\U0001F600"), 3u);
}

} // namespace
