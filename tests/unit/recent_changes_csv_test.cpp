// The CSV writer of the recent-changes window: the byte-order mark, the
// quoting of each kind of field, the line ends, and UTF-8 of every range.
#include "recent_changes/recent_changes_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The UTF-8 form of U+FEFF. It is expected once, at the very start of a document, and it is there
// even when the document has no rows.
const std::string BOM = "\xEF\xBB\xBF";

// Each field is written as a document of one row with one field, so the expected bytes are the
// mark, the field's own bytes and one line end. No separator can appear unless the field itself
// holds a comma.
TEST(RecentChangesCsv, EachFieldIsWrittenAsItIsOrQuotedWhenItMustBe)
{
    struct Case {
        const char* name;
        std::u16string field;
        std::string bytes;
    };
    const Case cases[] = {
        {"plain", u"Away", "Away"},
        {"empty", u"", ""},
        {"blanks need no quotes", u" at lunch ", " at lunch "},
        {"a comma", u"Smith, Ann", "\"Smith, Ann\""},
        {"a quote is doubled", u"Ann \"A\" Smith", "\"Ann \"\"A\"\" Smith\""},
        {"only a quote", u"\"", "\"\"\"\""},
        {"a line feed", u"two\nlines", "\"two\nlines\""},
        {"a carriage return", u"two\rlines", "\"two\rlines\""},
        {"a semicolon is no separator here", u"a;b", "a;b"},
        {"Latin-1", u"Z\u00FCrich", "Z\xC3\xBCrich"},
        {"three bytes", u"\u20AC 5", "\xE2\x82\xAC 5"},
        {"the last of the BMP", u"\uFFFD", "\xEF\xBF\xBD"},
        {"beyond the BMP", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"the last code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"a high surrogate alone", std::u16string(1, char16_t(0xD83D)) + u"x", "\xEF\xBF\xBDx"},
        {"a low surrogate alone", std::u16string(1, char16_t(0xDE00)), "\xEF\xBF\xBD"},
        {"a high surrogate at the end", u"x" + std::u16string(1, char16_t(0xD83D)), "x\xEF\xBF\xBD"},
        {"two high surrogates then a low", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
         "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"quotes and characters beyond the BMP", u"\"\U0001F600\", ok", "\"\"\"\xF0\x9F\x98\x80\"\", ok\""},
        // What a spreadsheet would run as a formula reads as text behind an apostrophe.
        {"a formula", u"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"a link formula with a comma", u"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"a plus", u"+1 555", "'+1 555"},
        {"a minus", u"-5", "'-5"},
        {"an at sign", u"@SUM(A1)", "'@SUM(A1)"},
        {"a tab first", u"\tx", "'\tx"},
        {"a carriage return first", u"\rx", "\"'\rx\""},
        {"a sign further in is no formula", u"a=b-c", "a=b-c"},
        {"a blank before the sign", u" =1", " =1"},
        {"an apostrophe first stays as it is", u"'quoted", "'quoted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line end is expected after a single row too, and an empty field still gives a line:
        // the mark followed by CR LF.
        EXPECT_EQ(csvDocument({{c.field}}), BOM + c.bytes + "\r\n");
    }
}

TEST(RecentChangesCsv, ADocumentIsTheMarkThenOneLinePerRowCommasBetweenFields)
{
    struct Case {
        const char* name;
        std::vector<CsvRow> rows;
        std::string bytes;
    };
    // Commas stand between fields, so a row of n fields has n - 1 of them: three empty fields give
    // two commas, and an empty last field leaves a comma before the line end. With no rows there
    // is no line end either, just the mark.
    const Case cases[] = {
        {"no rows at all", {}, BOM},
        {"a header alone", {{u"Time", u"Contact"}}, BOM + "Time,Contact\r\n"},
        {"header and rows",
         {{u"Time", u"Contact", u"New value"}, {u"1", u"Ann, A.", u"Away"}, {u"2", u"Bob", u""}},
         BOM + "Time,Contact,New value\r\n1,\"Ann, A.\",Away\r\n2,Bob,\r\n"},
        {"empty fields keep their commas", {{u"", u"", u""}}, BOM + ",,\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csvDocument(c.rows), c.bytes);
    }
}

// The copied text is UTF-16 with no byte-order mark, and the tab takes the comma's place as the
// character that forces quotes. The apostrophe before formula signs stays the same as in the file.
TEST(RecentChangesCsv, CopiedRowsAreTabSeparatedAndNeverAFormula)
{
    struct Case {
        const char* name;
        std::vector<CsvRow> rows;
        std::u16string text;
    };
    // A quote alone does not cause quoting here, unlike in the CSV document: 5" screen is copied
    // unchanged. Once a tab or line break forces quotes, the quotes inside are doubled, as in the
    // case with "hi" and a tab.
    const Case cases[] = {
        {"header and a row", {{u"Time", u"New value"}, {u"1", u"Away"}}, u"Time\tNew value\r\n1\tAway\r\n"},
        {"a formula", {{u"=1+1", u"@x"}}, u"'=1+1\t'@x\r\n"},
        {"a tab inside is quoted", {{u"a\tb", u"c"}}, u"\"a\tb\"\tc\r\n"},
        {"a line break inside is quoted", {{u"a\nb"}}, u"\"a\nb\"\r\n"},
        {"a quote is doubled inside quotes", {{u"say \"hi\"\tnow"}}, u"\"say \"\"hi\"\"\tnow\"\r\n"},
        {"a lone quote needs no quotes", {{u"5\" screen"}}, u"5\" screen\r\n"},
        {"nothing", {}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tabSeparatedText(c.rows), c.text);
    }
}

}  // namespace
