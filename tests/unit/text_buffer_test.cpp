// The growable wide-text buffer: growth in steps of 256 with room for the
// terminator, range replacement with clamping, and no-ops when the host's
// memory manager has nothing to give.
#include "host/bindings.h"
#include "outputs/text_buffer.h"
#include "support/host_fixture.h"

#include <string>

namespace {

// Goes by the stored length, so it needs no terminator and keeps zeros inside the text.
std::u16string contents(const TextBuffer& buffer) { return std::u16string(buffer.text, buffer.length); }

// A text of `count` units cycling through letters and a surrogate pair, so
// that a misplaced copy or move shows as a mismatch.
std::u16string pattern(size_t count, char16_t first = u'a')
{
    // Nine units to a round: the pair, the chosen letter and six more. The explicit std::u16string
    // matters, because adding a char16_t to a bare literal would move the pointer instead of
    // joining text.
    const std::u16string units = std::u16string(u"\U0001F600") + first + u"bcdefg";
    std::u16string out;
    for (size_t i = 0; i < count; ++i) out += units[i % units.size()];
    return out;
}

// Swapped into the memory manager's table to play a host that is out of memory.
void* HOSTAPI refuseAlloc(size_t) { return nullptr; }
void* HOSTAPI refuseRealloc(void*, size_t) { return nullptr; }

class TextBufferTest : public HostFixture {
protected:
    TextBuffer buffer{};
    size_t blocksAtStart = 0;

    void SetUp() override
    {
        HostFixture::SetUp();
        bindHost(host.link());
        blocksAtStart = simmemory::liveBlocks();
    }

    void TearDown() override
    {
        // Tests may leave the shared buffer filled, or release it themselves: a second release has
        // nothing left to free. It must come before the count of blocks.
        textBufferRelease(buffer);
        EXPECT_EQ(simmemory::liveBlocks(), blocksAtStart);
        HostFixture::TearDown();
    }
};

TEST_F(TextBufferTest, ReserveGrowsToTheNextMultipleOf256AboveTheRequest)
{
    struct Case {
        const char* name;
        unsigned request;
        unsigned capacity;
    };
    // For a request above zero the capacity is (request / 256 + 1) * 256, so 255 gives 256 but 256
    // already gives 512, and 1000 gives 4 * 256 = 1024.
    const Case cases[] = {
        {"nothing asked", 0, 0},       {"one", 1, 256},       {"just below a step", 255, 256},
        {"a whole step", 256, 512},    {"past a step", 257, 512}, {"several steps", 1000, 1024},
    };
    for (const Case& c : cases) {
        TextBuffer fresh{};
        textBufferReserve(fresh, c.request);
        EXPECT_EQ(fresh.capacity, c.capacity) << c.name;
        EXPECT_EQ(fresh.text == nullptr, c.capacity == 0) << c.name;
        EXPECT_EQ(fresh.length, 0u) << c.name;
        textBufferRelease(fresh);
    }
}

TEST_F(TextBufferTest, ReserveNeverShrinksNorMovesStorageThatSuffices)
{
    textBufferReserve(buffer, 600);
    ASSERT_EQ(buffer.capacity, 768u);
    char16_t* storage = buffer.text;
    textBufferReserve(buffer, 10);
    // A request equal to the capacity is already met. On a fresh buffer 768 would give 1024, so
    // the rounding must apply only when storage has to grow.
    textBufferReserve(buffer, 768);
    EXPECT_EQ(buffer.capacity, 768u);
    EXPECT_EQ(buffer.text, storage);
}

TEST_F(TextBufferTest, AppendKeepsRoomForTheTerminator)
{
    // Asking for 255 characters and a terminator gives one step; 255 held
    // still fit it with their terminator, 256 need the next.
    textBufferAppend(buffer, pattern(254).c_str(), -1);
    EXPECT_EQ(buffer.capacity, 256u);
    textBufferAppend(buffer, u"x", -1);
    EXPECT_EQ(buffer.capacity, 256u);
    textBufferTerminate(buffer);
    EXPECT_EQ(buffer.text[255], 0);
    // 256 characters and a terminator need 257 units, one more than the storage has.
    textBufferAppend(buffer, u"y", -1);
    EXPECT_EQ(buffer.length, 256u);
    EXPECT_EQ(buffer.capacity, 512u);
    textBufferTerminate(buffer);
    EXPECT_EQ(buffer.text[256], 0);
    EXPECT_EQ(contents(buffer), pattern(254) + u"xy");
}

TEST_F(TextBufferTest, AppendTakesTheGivenLengthOrTheTextsOwn)
{
    textBufferAppend(buffer, u"Hello, world", 5);
    textBufferAppend(buffer, u"", -1);
    // Null text with a length of -1 adds nothing, just like the empty text before it.
    textBufferAppend(buffer, nullptr, -1);
    textBufferAppend(buffer, u" there", -1);
    // An explicit length may cover a terminator inside the text.
    textBufferAppend(buffer, u"!\0?", 3);
    // The length of 14 is 5 + 6 + 3; without it the expected string would end at the inner zero.
    EXPECT_EQ(contents(buffer), std::u16string(u"Hello there!\0?", 14));
}

TEST_F(TextBufferTest, ContentsSurviveManyGrowths)
{
    std::u16string expected;
    for (int i = 0; i < 40; ++i) {
        // Lengths run from 37 to 76 and the letter changes each time, so growth happens at varied
        // fill levels and a piece copied to the wrong place does not match.
        std::u16string piece = pattern(37 + i, static_cast<char16_t>(u'a' + i % 26));
        textBufferAppend(buffer, piece.c_str(), -1);
        expected += piece;
    }
    ASSERT_EQ(contents(buffer), expected);
    // The pieces add up to 2260 units, so the capacity is (8 + 1) * 256 = 2304.
    EXPECT_EQ(buffer.capacity, (expected.size() / 256 + 1) * 256);
}

TEST_F(TextBufferTest, ReplaceRangeClampsAndMovesTheTail)
{
    struct Case {
        const char* name;
        // Half-open: 6 to 11 covers the five letters of "world", and equal bounds insert without
        // removing.
        unsigned start, end;
        const char16_t* text;
        // -1 takes the text up to its terminator.
        int length;
        std::u16string expected;
    };
    // "Hello world" has 11 units, so 99 and 200 both become 11 and the text is appended. With 6
    // and 2 the end is raised to 6, which makes an insertion.
    const Case cases[] = {
        {"shorter text", 6, 11, u"you", -1, u"Hello you"},
        {"longer text", 0, 5, u"Goodbye", -1, u"Goodbye world"},
        {"same length", 0, 5, u"Jelly", -1, u"Jelly world"},
        {"insertion", 5, 5, u",", -1, u"Hello, world"},
        {"given length", 0, 5, u"Howdy partner", 5, u"Howdy world"},
        {"null text deletes", 5, 11, nullptr, -1, u"Hello"},
        {"null text ignores its length", 5, 11, nullptr, 4, u"Hello"},
        {"end clamped", 6, 500, u"there", -1, u"Hello there"},
        {"start and end past the text append", 99, 200, u"!", -1, u"Hello world!"},
        {"end below start is raised", 6, 2, u"big ", -1, u"Hello big world"},
        {"empty range, empty text", 3, 3, u"", -1, u"Hello world"},
    };
    for (const Case& c : cases) {
        TextBuffer b{};
        textBufferAppend(b, u"Hello world", -1);
        // Returns the new total length, not the number of units inserted.
        unsigned result = textBufferReplaceRange(b, c.start, c.end, c.text, c.length);
        EXPECT_EQ(result, c.expected.size()) << c.name;
        EXPECT_EQ(b.length, c.expected.size()) << c.name;
        // The comparison below reads up to a zero, so the terminator is written explicitly; after
        // a shorter replacement, old units may still lie behind the new end.
        textBufferTerminate(b);
        EXPECT_EQ(std::u16string(b.text), c.expected) << c.name;
        textBufferRelease(b);
    }
}

// As with an append: a replacement that fills the last step exactly grows
// to the next, or the terminator would have nowhere to go.
TEST_F(TextBufferTest, ReplaceRangeKeepsRoomForTheTerminator)
{
    textBufferAppend(buffer, pattern(254).c_str(), -1);
    ASSERT_EQ(buffer.capacity, 256u);
    // 254 + 2 characters fill all 256 units, so the terminator forces the next step.
    EXPECT_EQ(textBufferReplaceRange(buffer, 100, 100, u"xy", -1), 256u);
    EXPECT_EQ(buffer.capacity, 512u);
    textBufferTerminate(buffer);
    EXPECT_EQ(buffer.text[256], 0);
    EXPECT_EQ(contents(buffer), pattern(100) + u"xy" + pattern(254).substr(100));
}

TEST_F(TextBufferTest, ReplaceRangeGrowsAcrossSeveralStepsAndKeepsTheTail)
{
    // A different letter in each part shows when units of one part end up in another.
    const std::u16string head = pattern(100, u'h'), middle = pattern(200, u'm'), tail = pattern(300, u't');
    std::u16string text = head + middle + tail;
    textBufferAppend(buffer, text.c_str(), -1);
    const std::u16string wide = pattern(1000, u'w');
    unsigned length = textBufferReplaceRange(buffer, 100, 300, wide.c_str(), -1);
    EXPECT_EQ(contents(buffer), head + wide + tail);
    // 100 + 1000 + 300 units; with the terminator that lies between 1280 and 1536, so the capacity
    // becomes 1536.
    EXPECT_EQ(length, 1400u);
    EXPECT_EQ(buffer.capacity, 1536u);
    // And back: the tail moves left over the removed characters.
    textBufferReplaceRange(buffer, 0, 1100, u"<>", -1);
    EXPECT_EQ(contents(buffer), u"<>" + tail);
}

TEST_F(TextBufferTest, TerminateClearAndReleaseKeepTheirPromises)
{
    textBufferTerminate(buffer);  // no storage yet: nothing to write to
    EXPECT_EQ(buffer.text, nullptr);

    textBufferAppend(buffer, pattern(300).c_str(), -1);
    char16_t* storage = buffer.text;
    // Only the length goes back to zero; the storage stays for the next text.
    textBufferClear(buffer);
    EXPECT_EQ(buffer.length, 0u);
    EXPECT_EQ(buffer.capacity, 512u);
    EXPECT_EQ(buffer.text, storage);
    // After a clear the terminator belongs at index 0, over the first old character.
    textBufferTerminate(buffer);
    EXPECT_EQ(buffer.text[0], 0);

    textBufferRelease(buffer);
    EXPECT_EQ(buffer.length, 0u);
    EXPECT_EQ(buffer.text, nullptr);
    EXPECT_EQ(buffer.capacity, 0u);
    EXPECT_EQ(simmemory::liveBlocks(), blocksAtStart);
}

TEST_F(TextBufferTest, OperationsNeedingMemoryTheHostRefusesChangeNothing)
{
    // 250 of 256 units leave room for five more characters and a terminator, which sets up both
    // the refusals and the successes below.
    const std::u16string start = pattern(250);
    textBufferAppend(buffer, start.c_str(), -1);
    // A full copy of the table, put back at the end. The checks in between are EXPECTs, which do
    // not leave the test early, so a failed one cannot skip the restoring line.
    const MemoryManagerInterface working = mmi;
    mmi.alloc = refuseAlloc;
    mmi.realloc = refuseRealloc;

    TextBuffer fresh{};
    textBufferAppend(fresh, u"abc", -1);
    EXPECT_EQ(fresh.text, nullptr);
    EXPECT_EQ(fresh.length, 0u);
    EXPECT_EQ(fresh.capacity, 0u);

    char16_t* storage = buffer.text;
    const std::u16string more = pattern(10);
    textBufferAppend(buffer, more.c_str(), -1);
    // Would need 250 - 1 + 10 = 259 units and a terminator. The refusal leaves the text alone and
    // returns the old length.
    EXPECT_EQ(textBufferReplaceRange(buffer, 0, 1, more.c_str(), -1), 250u);
    textBufferReserve(buffer, 5000);
    EXPECT_EQ(buffer.text, storage);
    EXPECT_EQ(buffer.capacity, 256u);
    EXPECT_EQ(contents(buffer), start);

    // What fits the storage still works without asking the host.
    textBufferAppend(buffer, u"12345", -1);
    // The append filled the storage exactly with 255 characters and a terminator; removing ten
    // leaves 245.
    EXPECT_EQ(textBufferReplaceRange(buffer, 0, 10, u"", -1), 245u);
    EXPECT_EQ(contents(buffer), start.substr(10) + u"12345");
    mmi = working;
}

}  // namespace
