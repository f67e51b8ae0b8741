// Narrow texts joined and substituted by copies: what snprintf would have
// written for the same parts and formats, cut where it would cut, with the
// length it would answer; and the host's formatter for translated formats.
#include "host/narrow_text.h"

#include "host/bindings.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Room for eleven characters and the terminator. "Status Message Change" comes out as "Status
// Mess", and "say it and more" as "say it and " with its last blank kept.
constexpr size_t BUFFER = 12;

// One call of joinNarrow. A case that lists fewer than three parts leaves the rest null, so
// {"abc"} is passed on as "abc", null, null.
struct JoinCase {
    const char* name;
    const char* parts[3];  // a missing one is null, which joins as nothing
    size_t size;
    const char* text;
    // Length of the whole join without the terminator, cut or not: "abc" and "defgh" in 8 bytes
    // leave "abcdefg" but answer 8. A caller can tell a cut by an answer that is not below the
    // size.
    size_t length;
};

TEST(NarrowText, JoinCopiesEveryPartAndCutsAsSnprintfWould)
{
    const JoinCase cases[] = {
        {"two parts", {"ICQ", "_LastStatus"}, 64, "ICQ_LastStatus", 14},
        {"no parts", {}, 8, "", 0},
        {"a null part counts as empty", {"a", nullptr, "b"}, 8, "ab", 2},
        {"exactly fits", {"abc", "defg"}, 8, "abcdefg", 7},
        {"one over: cut, whole length answered", {"abc", "defgh"}, 8, "abcdefg", 8},
        {"cut inside the first part", {"abcdefghij", "xyz"}, 4, "abc", 13},
        {"room for the terminator only", {"abc"}, 1, "", 3},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Larger than the largest size above (64), so out[c.size] is a byte of this array in each
        // case.
        char out[80];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(joinNarrow(out, c.size, {c.parts[0], c.parts[1], c.parts[2]}), c.length);
        EXPECT_STREQ(out, c.text);
        EXPECT_EQ(out[c.size], '#') << "nothing written past the buffer";
    }
}

// The expected text is not written out here: the test takes it from the C library's snprintf, run
// with the same format, text and size.
struct SubstituteCase {
    const char* name;
    const char* format;
    const char* text;
    // Given to both functions. It may not pass 64, the size of the array snprintf writes to.
    size_t size;
};

TEST(NarrowText, SubstituteWritesWhatSnprintfWritesForTheFormatsOfThePlugin)
{
    const SubstituteCase cases[] = {
        {"text in front", "%s Change", "Nickname", 64},
        {"text behind", "historyevent_%s", "NickHistory", 64},
        {"text between", "%s/Enabled", "SMH", 64},
        {"escaped percent signs", "Change\n%%contact%% %s\n%%old%%\tOld", "status", 64},
        {"no conversion", "plain", "unused", 64},
        {"empty text", "%sEnabled", "", 64},
        {"cut in the text", "%s Change", "Status Message", BUFFER},
        {"cut in the format", "say %s and more", "it", BUFFER},
        {"cut at an escaped percent", "0123456789%%", "x", BUFFER},
    };
    for (const SubstituteCase& c : cases) {
        SCOPED_TRACE(c.name);
        char expected[64], out[80];
        std::memset(out, '#', sizeof out);
        // The answer is the length the uncut text would have, so a case that is cut still compares
        // the full length.
        const int wanted = std::snprintf(expected, c.size, c.format, c.text);
        EXPECT_EQ(substituteNarrow(out, c.size, c.format, c.text), static_cast<size_t>(wanted));
        EXPECT_STREQ(out, expected);
        EXPECT_EQ(out[c.size], '#') << "nothing written past the buffer";
    }
}

int seenCalls = 0;
// Stands in for the host's formatter. Its signature and calling convention must match the
// mmi.snprintf member it is assigned to, and it formats for real so that the text can be checked
// along with the call.
int HOSTAPI recordingSnprintf(char* out, size_t count, const char* format, ...)
{
    ++seenCalls;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(out, count, format, args);
    va_end(args);
    return written;
}

TEST(NarrowText, ATranslatedFormatGoesThroughTheHostsFormatterWhenThereIsOne)
{
    // mmi is shared by the whole test program. The copy is put back at the end, which is reached
    // even after a failed check because EXPECT macros do not leave the test.
    const MemoryManagerInterface saved = mmi;
    struct Case {
        const char* name;
        bool hostFormatter;
        const char* format;
        const char* expected;
    };
    // A translation may give its one text a width; only the host's formatter knows it.
    const Case cases[] = {
        {"host formatter, plain", true, "%s Change", "Status Change"},
        {"host formatter, a width", true, "[%8s]", "[  Status]"},
        {"no host formatter", false, "%s Change", "Status Change"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seenCalls = 0;
        // A null member is how a host without a formatter looks; formatNarrowWithText must then
        // produce the text itself, and the counter must stay at 0.
        mmi.snprintf = c.hostFormatter ? recordingSnprintf : nullptr;
        char out[BUFFER + 20];
        formatNarrowWithText(out, sizeof out, c.format, "Status");
        EXPECT_STREQ(out, c.expected);
        // Tells the two routes apart, since "%s Change" gives the same text by either of them.
        EXPECT_EQ(seenCalls, c.hostFormatter ? 1 : 0);
    }
    mmi = saved;
}

}  // namespace
