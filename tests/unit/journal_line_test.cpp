// The journal's lines: a report and a session start byte for byte, every
// text back as it went in, and the strict reader refusing whatever is not a
// line of the format; and the newest lines of a file read back from its end.
#include "recent_changes/journal.h"
#include "recent_changes/journal_line.h"
#include "tracking/tracked_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

JournalLine report(int64_t time, std::u16string newValue, int type = TYPE_NICKNAME)
{
    JournalLine line;
    line.time = time;
    line.contact = 0x2A;
    line.name = u"Ann";
    line.typeIndex = type;
    line.oldValue = u"<empty>";
    line.newValue = std::move(newValue);
    return line;
}

JournalLine sessionStart(int64_t time)
{
    JournalLine line;
    line.kind = JOURNAL_SESSION_START;
    line.time = time;
    return line;
}

std::string fileOf(const std::vector<JournalLine>& lines)
{
    std::string out = std::string(JOURNAL_HEADER) + "\r\n";
    for (const JournalLine& line : lines) out += encodeJournalLine(line);
    return out;
}

TEST(JournalLine, AReportAndASessionStartAreTheseBytes)
{
    JournalLine status = report(1767603603, u"Away");
    status.contact = 0xDEADBEEF;
    status.name = u"Ann\tSmith \\ \u00c9 \U0001F600";
    status.typeIndex = TYPE_STATUS;
    status.oldValue = u"Online";
    status.message = u"two\r\nlines";
    EXPECT_EQ(encodeJournalLine(status),
              "R\t1767603603\t0xDEADBEEF\tAnn\\tSmith \\\\ \xC3\x89 \xF0\x9F\x98\x80\tStatusHistory\tc\tOnline\tAway\t"
              "two\\r\\nlines\r\n");
    JournalLine removal = report(5, u"<empty>", TYPE_LISTENING);
    removal.isRemoval = true;
    removal.contact = 0;
    EXPECT_EQ(encodeJournalLine(removal), "R\t5\t0x0\tAnn\tListenHistory\tr\t<empty>\t<empty>\t\r\n");
    EXPECT_EQ(encodeJournalLine(sessionStart(1767603600)), "S\t1767603600\r\n");
    EXPECT_EQ(encodeJournalLine(report(1, u"x", TRACKED_TYPE_COUNT)), "") << "no line for a type that is none";
}

TEST(JournalLine, EveryLineComesBackAsItWent)
{
    const std::u16string texts[] = {u"", u"plain", u"\\t is no tab", u"tab\there", u"\r\n\r", u"\u00FF\u0100\uFFFD",
                                    u"\U0001F600\U0010FFFF", u"trailing \\"};
    for (const std::u16string& text : texts) {
        for (int type = 0; type < TRACKED_TYPE_COUNT; ++type) {
            JournalLine line = report(1767603603, text, type);
            line.message = text;
            line.name = text;
            line.isRemoval = type % 2 == 1;
            const std::string bytes = encodeJournalLine(line);
            ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
            ASSERT_EQ(bytes.find_first_of("\r\n"), bytes.size() - 2) << "one line, whatever the texts hold";
            JournalLine back;
            ASSERT_TRUE(decodeJournalLine(bytes.data(), bytes.size() - 2, back));
            EXPECT_EQ(back.kind, JOURNAL_REPORT);
            EXPECT_EQ(back.time, line.time);
            EXPECT_EQ(back.contact, line.contact);
            EXPECT_EQ(back.typeIndex, type);
            EXPECT_EQ(back.isRemoval, line.isRemoval);
            EXPECT_EQ(back.name, text);
            EXPECT_EQ(back.oldValue, line.oldValue);
            EXPECT_EQ(back.newValue, text);
            EXPECT_EQ(back.message, text);
        }
    }
    JournalLine back;
    const std::string start = encodeJournalLine(sessionStart(77));
    ASSERT_TRUE(decodeJournalLine(start.data(), start.size() - 2, back));
    EXPECT_EQ(back.kind, JOURNAL_SESSION_START);
    EXPECT_EQ(back.time, 77);
}

TEST(JournalLine, WhatIsNotALineOfTheFormatIsRefused)
{
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        {"empty", ""},
        {"cut inside a field", "R\t1767603603\t0x2A\tAnn\tNickHistory\tc\t<emp"},
        {"a field too many", "R\t1\t0x2A\tAnn\tNickHistory\tc\ta\tb\tc\td"},
        {"an unknown mark", "X\t1\t0x2A\tAnn\tNickHistory\tc\ta\tb\tc"},
        {"an unknown type", "R\t1\t0x2A\tAnn\tShoeSizeHistory\tc\ta\tb\tc"},
        {"neither change nor removal", "R\t1\t0x2A\tAnn\tNickHistory\tx\ta\tb\tc"},
        {"a time that is no number", "R\t1a\t0x2A\tAnn\tNickHistory\tc\ta\tb\tc"},
        {"a negative time", "R\t-1\t0x2A\tAnn\tNickHistory\tc\ta\tb\tc"},
        {"a time beyond 64 bits", "R\t99999999999999999999\t0x2A\tAnn\tNickHistory\tc\ta\tb\tc"},
        {"a handle without 0x", "R\t1\t2A\tAnn\tNickHistory\tc\ta\tb\tc"},
        {"a handle in small letters", "R\t1\t0x2a\tAnn\tNickHistory\tc\ta\tb\tc"},
        {"a handle beyond 64 bits", "R\t1\t0x10000000000000000\tAnn\tNickHistory\tc\ta\tb\tc"},
        {"an unknown escape", "R\t1\t0x2A\tA\\qnn\tNickHistory\tc\ta\tb\tc"},
        {"a backslash at the end of a field", "R\t1\t0x2A\tAnn\\\tNickHistory\tc\ta\tb\tc"},
        {"a control character", "R\t1\t0x2A\tA\x01nn\tNickHistory\tc\ta\tb\tc"},
        {"a bare carriage return", "R\t1\t0x2A\tA\rnn\tNickHistory\tc\ta\tb\tc"},
        {"bytes that are no UTF-8", "R\t1\t0x2A\tA\xFFnn\tNickHistory\tc\ta\tb\tc"},
        {"an overlong form", "R\t1\t0x2A\tA\xC0\xAFnn\tNickHistory\tc\ta\tb\tc"},
        {"a surrogate in UTF-8", "R\t1\t0x2A\tA\xED\xA0\x80nn\tNickHistory\tc\ta\tb\tc"},
        {"a sequence cut at the field's end", "R\t1\t0x2A\tA\xE2\x82\tNickHistory\tc\ta\tb\tc"},
        {"a session start with more", "S\t1\t2"},
        {"a session start without a time", "S\t"},
        {"the header is no line", JOURNAL_HEADER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalLine back;
        EXPECT_FALSE(decodeJournalLine(c.line.data(), c.line.size(), back));
    }
}

TEST(JournalLine, AFileGivesBackItsNewestReportsWithTheirSessionsAndCountsWhatItSkips)
{
    const std::vector<JournalLine> lines = {
        sessionStart(100), report(101, u"a"), report(102, u"b"),
        sessionStart(200), sessionStart(300),  // a session without reports: not marked
        report(301, u"c"), report(302, u"d"),
    };
    struct Case {
        const char* name;
        std::string file;
        size_t newest;
        bool read;
        std::vector<std::string> lines;  // "S time" or the new value, oldest first
        size_t skipped;
    };
    const std::string whole = fileOf(lines);
    const std::string header = std::string(JOURNAL_HEADER) + "\r\n";
    const Case cases[] = {
        {"all of it", whole, 10, true, {"S 100", "a", "b", "S 300", "c", "d"}, 0},
        {"the newest three", whole, 3, true, {"S 100", "b", "S 300", "c", "d"}, 0},
        {"the newest two: their session's start is still found", whole, 2, true, {"S 300", "c", "d"}, 0},
        {"none", whole, 0, true, {}, 0},
        {"an empty file", "", 10, true, {}, 0},
        {"the header alone", header, 10, true, {}, 0},
        {"a cut last line", whole + "R\t303\t0x2A\tAn", 10, true, {"S 100", "a", "b", "S 300", "c", "d"}, 1},
        {"a foreign line and a damaged one between",
         header + encodeJournalLine(report(1, u"x")) + "hello\r\n" + "R\t2\t0x2A\tA\xFF\tNickHistory\tc\ta\tb\tc\r\n" +
             encodeJournalLine(report(3, u"y")),
         10, true, {"x", "y"}, 2},
        {"a line feed alone ends no line of this writer's", header + "R\t1\t0x1\tA\tNickHistory\tc\ta\tb\tc\n" +
                                                               encodeJournalLine(report(3, u"y")),
         10, true, {"y"}, 1},
        {"another version", "Kestrine journal 2\r\n" + whole.substr(header.size()), 10, false, {}, 0},
        {"a foreign file", "Time,Contact\r\n1,Ann\r\n", 10, false, {}, 0},
        {"a cut header", std::string(JOURNAL_HEADER).substr(0, 5), 10, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalReadBack back;
        EXPECT_EQ(readJournalBytes(c.file.data(), c.file.size(), c.newest, back), c.read);
        std::vector<std::string> got;
        size_t reports = 0;
        for (const JournalLine& line : back.lines) {
            if (line.kind == JOURNAL_SESSION_START) {
                got.push_back("S " + std::to_string(line.time));
            } else {
                got.push_back(std::string(line.newValue.begin(), line.newValue.end()));
                ++reports;
            }
        }
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(back.reports, reports);
        EXPECT_EQ(back.skipped, c.skipped);
    }
}

}  // namespace
