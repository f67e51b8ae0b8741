// The simulated host's memory manager and sorted lists, fetched through the
// host's services the way the plug-in fetches them.
#include "support/host_fixture.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Fetches three records of function pointers by service name, then calls through them and checks
// both the results and the block counters of simmemory. SetUp fills mm, li and utf anew for each
// test, so the test bodies use them directly. Block counts are compared with a reading taken
// earlier in the same test, so a test does not depend on the counters starting at zero. The list
// tests hand over addresses of local items, which therefore have to outlive the list that points
// to them.
class SimMemory : public HostFixture {
protected:
    MemoryManagerInterface mm{};
    ListInterface li{};
    UtfInterface utf{};

    // The base SetUp comes first because the calls below go through host. Each cbSize has to be
    // set before its call, since the services refuse a record of another size. A failed ASSERT
    // here keeps the test body from running with null function pointers.
    void SetUp() override
    {
        HostFixture::SetUp();
        mm.cbSize = 60;
        li.cbSize = 40;
        utf.cbSize = 28;
        ASSERT_EQ(host.services.call("Miranda/System/GetMMI", 0, reinterpret_cast<LParam>(&mm)), 0);
        ASSERT_EQ(host.services.call("Miranda/System/GetLI", 0, reinterpret_cast<LParam>(&li)), 0);
        ASSERT_EQ(host.services.call("Miranda/System/GetUTFI", 0, reinterpret_cast<LParam>(&utf)), 0);
    }
};

// The interface records start with cbSize and hold only function pointers after it.
template <typename Interface>
bool everyPointerSet(const Interface& record)
{
    // Offset of the first pointer: the size of int rounded up to pointer alignment, which skips
    // any padding. With a 4-byte int, 8-byte pointers give (4 + 7) / 8 * 8 = 8, and 4-byte
    // pointers give (4 + 3) / 4 * 4 = 4.
    const size_t first = (sizeof(int) + alignof(void*) - 1) / alignof(void*) * alignof(void*);
    // Counts slots by size alone, so a member that is not pointer-sized would throw off the count
    // and the slots read after it.
    const size_t count = (sizeof(Interface) - first) / sizeof(void*);
    for (size_t i = 0; i < count; ++i) {
        void* pointer = nullptr;
        // Copying the bytes lets one loop read members of different function pointer types without
        // naming them.
        std::memcpy(&pointer, reinterpret_cast<const char*>(&record) + first + i * sizeof(void*), sizeof pointer);
        if (!pointer) return false;
    }
    return true;
}

// Tries wrong sizes first and the right one last, each time on a fresh zeroed record, so pointers
// written by one call cannot hide a failure of the next.
template <typename Interface>
void checkInterfaceSize(ServiceRegistry& services, const char* service, int rightSize)
{
    SCOPED_TRACE(service);
    // For a right size of 60 this tries 0, -1, 56, 59, 61 and 64, so a service that accepts "at
    // least" or "at most" its size fails too.
    for (int size : {0, -1, rightSize - 4, rightSize - 1, rightSize + 1, rightSize + 4}) {
        Interface record{};
        record.cbSize = size;
        // Copied after cbSize is set, so the comparison below also notices a refusal that changes
        // the size field.
        Interface untouched = record;
        EXPECT_NE(services.call(service, 0, reinterpret_cast<LParam>(&record)), 0) << "cbSize " << size;
        EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0) << "cbSize " << size;
    }
    Interface record{};
    record.cbSize = rightSize;
    EXPECT_EQ(services.call(service, 0, reinterpret_cast<LParam>(&record)), 0);
    EXPECT_EQ(record.cbSize, rightSize);
    EXPECT_TRUE(everyPointerSet(record));
}

TEST_F(SimMemory, InterfacesAreHandedOutOnlyForTheirExactSize)
{
    checkInterfaceSize<MemoryManagerInterface>(host.services, "Miranda/System/GetMMI", 60);
    checkInterfaceSize<ListInterface>(host.services, "Miranda/System/GetLI", 40);
    checkInterfaceSize<UtfInterface>(host.services, "Miranda/System/GetUTFI", 28);
    EXPECT_NE(host.services.call("Miranda/System/GetMMI", 0, 0), 0) << "no record at all";
}

// Each case makes one block, and the live count has to rise by exactly one and fall back after
// mm.free. The blocks made through utf are freed through mm as well, so both interfaces have to
// share one allocator and one count.
TEST_F(SimMemory, EveryBlockHandedOutIsCountedUntilFreed)
{
    char utf8Euro[] = "\xE2\x82\xAC";
    struct Case {
        const char* name;
        std::function<void*()> make;
        std::function<bool(const void*)> holds;  // the block's contents are right
    };
    // The inner lambda copies want because it is called long after the string passed in here is
    // gone.
    auto wideIs = [](const std::u16string& want) {
        return [want](const void* block) { return std::u16string(static_cast<const char16_t*>(block)) == want; };
    };
    auto narrowIs = [](const std::string& want) {
        return [want](const void* block) { return std::string(static_cast<const char*>(block)) == want; };
    };
    // The same three bytes of utf8Euro are one character under code page 65001 and three under
    // 1252. In the u2a case, U+1F600 takes two char16_t units but has to come out as a single '?'.
    // Even alloc(0) must return a block that is counted and can be freed.
    const Case cases[] = {
        {"alloc", [&] { return mm.alloc(16); }, [](const void*) { return true; }},
        {"alloc of nothing", [&] { return mm.alloc(0); }, [](const void*) { return true; }},
        {"calloc", [&] { return mm.calloc(32); },
         [](const void* block) {
             // Only calloc promises contents; the plain alloc and realloc cases accept whatever
             // bytes the block holds.
             const auto* bytes = static_cast<const unsigned char*>(block);
             for (int i = 0; i < 32; ++i)
                 if (bytes[i]) return false;
             return true;
         }},
        {"realloc of null", [&] { return mm.realloc(nullptr, 8); }, [](const void*) { return true; }},
        {"strdup", [&] { return mm.strdup("Kestrine"); }, narrowIs("Kestrine")},
        {"wstrdup", [&] { return mm.wstrdup(u"Gr\u00FC\u00DF \U0001F600"); }, wideIs(u"Gr\u00FC\u00DF \U0001F600")},
        {"a2u", [&] { return mm.a2u("\x80\xE9"); }, wideIs(u"\u20AC\u00E9")},
        {"a2u of UTF-8", [&] { return mm.a2uCodePage(65001, utf8Euro); }, wideIs(u"\u20AC")},
        {"a2u of cp1252", [&] { return mm.a2uCodePage(1252, utf8Euro); }, wideIs(u"\u00E2\u201A\u00AC")},
        {"u2a", [&] { return mm.u2a(u"\u20AC\U0001F600"); }, narrowIs("\x80?")},
        {"u2a to UTF-8", [&] { return mm.u2aCodePage(65001, u"\u20AC"); }, narrowIs(utf8Euro)},
        {"utf decodeW", [&] { return utf.decodeW(utf8Euro); }, wideIs(u"\u20AC")},
        {"utf encode", [&] { return utf.encode("\x80"); }, narrowIs(utf8Euro)},
        {"utf encodeCodePage", [&] { return utf.encodeCodePage(65001, utf8Euro); }, narrowIs(utf8Euro)},
        {"utf encodeW", [&] { return utf.encodeW(u"\U0001F600"); }, narrowIs("\xF0\x9F\x98\x80")},
        {"utf decode's wide copy",
         [&] {
             // decode gets its own writable text here, and the block being checked is the one
             // delivered through the second argument, not the return value.
             char text[] = "\xE2\x82\xAC";
             char16_t* wide = nullptr;
             utf.decode(text, &wide);
             return static_cast<void*>(wide);
         },
         wideIs(u"\u20AC")},
    };
    const size_t foreignBefore = simmemory::foreignFrees();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = simmemory::liveBlocks();
        void* block = c.make();
        // Stops the test here, because the content checks read through the pointer.
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(simmemory::liveBlocks(), before + 1);
        EXPECT_TRUE(c.holds(block));
        mm.free(block);
        EXPECT_EQ(simmemory::liveBlocks(), before);
    }
    // None of the frees above may have been taken for a block the host did not hand out.
    EXPECT_EQ(simmemory::foreignFrees(), foreignBefore);
}

// A null text has to give null rather than an empty string, which would be a block the caller must
// free. Freeing null changes no count.
TEST_F(SimMemory, NullTextsGiveNoBlock)
{
    const size_t before = simmemory::liveBlocks();
    EXPECT_EQ(mm.strdup(nullptr), nullptr);
    EXPECT_EQ(mm.wstrdup(nullptr), nullptr);
    EXPECT_EQ(mm.a2u(nullptr), nullptr);
    EXPECT_EQ(mm.u2a(nullptr), nullptr);
    mm.free(nullptr);
    EXPECT_EQ(simmemory::liveBlocks(), before);
}

TEST_F(SimMemory, ReallocKeepsTheContentsAndStaysOneBlock)
{
    const size_t before = simmemory::liveBlocks();
    auto* block = static_cast<char*>(mm.alloc(4));
    // Four bytes hold "abc" and its terminator, so the block is full before it grows.
    std::memcpy(block, "abc", 4);
    block = static_cast<char*>(mm.realloc(block, 1 << 16));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    // Wherever the grown block lies, it replaces the old one in the count instead of adding to it.
    EXPECT_EQ(simmemory::liveBlocks(), before + 1);
    block[(1 << 16) - 1] = 'x';  // the grown block is really that large
    mm.free(block);
    EXPECT_EQ(simmemory::liveBlocks(), before);
}

// Each misuse has to raise foreignFrees by exactly one and leave the live count as it was.
TEST_F(SimMemory, ForeignAndDoubleFreesAreCountedNotFreed)
{
    struct Case {
        const char* name;
        std::function<void(void* foreign)> misuse;
    };
    const Case cases[] = {
        {"free of a block from elsewhere", [&](void* foreign) { mm.free(foreign); }},
        {"realloc of a block from elsewhere", [&](void* foreign) { EXPECT_EQ(mm.realloc(foreign, 64), nullptr); }},
        {"second free of a host block",
         [&](void*) {
             void* block = mm.alloc(8);
             mm.free(block);
             // Follows the first free directly, with no allocation between them that could be
             // given the same address. The live count goes up by one and down by one, and this
             // call may not lower it again.
             mm.free(block);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* foreign = static_cast<char*>(std::malloc(16));
        std::strcpy(foreign, "still mine");
        const size_t live = simmemory::liveBlocks();
        const size_t foreignBefore = simmemory::foreignFrees();
        c.misuse(foreign);
        EXPECT_EQ(simmemory::foreignFrees(), foreignBefore + 1);
        EXPECT_EQ(simmemory::liveBlocks(), live);
        EXPECT_STREQ(foreign, "still mine") << "the block from elsewhere was left alone";
        // The block still belongs to the test, also after the refused realloc, which returned null
        // without taking it over.
        std::free(foreign);
    }
}

// Items of the sorted lists: ordered by key; the tag tells equal keys apart.
struct Item {
    int key;
    int tag;
};

// Only the sign of the result matters. The difference of the two keys has to fit in an int, which
// holds for the small keys used here.
int HOSTAPI byKey(const void* a, const void* b)
{
    return static_cast<const Item*>(a)->key - static_cast<const Item*>(b)->key;
}

std::vector<std::pair<int, int>> contents(const SortedList* list)
{
    std::vector<std::pair<int, int>> out;
    // Stops at realCount, not at limit, because the slots beyond it hold no items.
    for (int i = 0; i < list->realCount; ++i) {
        const Item* item = static_cast<const Item*>(list->items[i]);
        out.emplace_back(item->key, item->tag);
    }
    return out;
}

using Pairs = std::vector<std::pair<int, int>>;

// After 5, 1 and 3 the list is 1, 3, 5, and the second 3 has to go to index 2, behind the first.
// The tags show this order among equal keys. Nine items with an increment of 2 also make the list
// grow several times along the way.
TEST_F(SimMemory, InsertSortedKeepsOrderAndPutsEqualItemsAfterExistingOnes)
{
    Item items[] = {{5, 0}, {1, 1}, {3, 2}, {3, 3}, {1, 4}, {5, 5}, {3, 6}, {0, 7}, {9, 8}};
    SortedList* list = li.create(2, byKey);
    for (Item& item : items) {
        int index = li.insertSorted(list, &item);
        ASSERT_GE(index, 0);
        EXPECT_EQ(list->items[index], &item) << "returns where the item went";
    }
    EXPECT_EQ(contents(list), (Pairs{{0, 7}, {1, 1}, {1, 4}, {3, 2}, {3, 3}, {3, 6}, {5, 0}, {5, 5}, {9, 8}}));
    li.destroy(list);
}

TEST_F(SimMemory, GetIndexFindsItemsOrTellsWhereTheyWouldGo)
{
    Item items[] = {{10, 0}, {20, 1}, {30, 2}};
    SortedList* list = li.create(4, byKey);
    for (Item& item : items) li.insertSorted(list, &item);

    struct Case {
        const char* name;
        int key;
        int found;
        int index;
    };
    const Case cases[] = {
        {"first", 10, 1, 0}, {"middle", 20, 1, 1}, {"last", 30, 1, 2},
        {"before all", 5, 0, 0}, {"between", 25, 0, 2}, {"after all", 35, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tag matches no stored item, so a hit can come only from the key, and find has to
        // return the stored item rather than the probe.
        Item probe{c.key, -1};
        // Starts at a value no case expects, which shows that getIndex writes the index on a miss
        // too. For key 25 that is 2, between 20 and 30.
        int index = -1;
        EXPECT_EQ(li.getIndex(list, &probe, &index), c.found);
        EXPECT_EQ(index, c.index);
        // items is already in key order, so the same index serves for the list and for the array.
        EXPECT_EQ(li.find(list, &probe), c.found ? static_cast<void*>(&items[c.index]) : nullptr);
    }
    li.destroy(list);

    SortedList* empty = li.create(4, byKey);
    Item probe{1, 0};
    int index = -1;
    EXPECT_EQ(li.getIndex(empty, &probe, &index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(li.find(empty, &probe), nullptr);
    li.destroy(empty);
}

TEST_F(SimMemory, RemoveAtShiftsTheRestAndRefusesOutOfRange)
{
    Item items[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}};
    SortedList* list = li.create(4, byKey);
    for (Item& item : items) li.insertSorted(list, &item);

    EXPECT_EQ(li.removeAt(list, -1), 0);
    // Valid indexes run from 0 to realCount - 1, so 4 is the first one past the end.
    EXPECT_EQ(li.removeAt(list, 4), 0);
    EXPECT_EQ(list->realCount, 4);
    EXPECT_NE(li.removeAt(list, 1), 0);
    EXPECT_EQ(contents(list), (Pairs{{1, 0}, {3, 2}, {4, 3}}));
    // Index 2 now means key 4, because the earlier removal moved the later items down by one.
    EXPECT_NE(li.removeAt(list, 2), 0);
    EXPECT_NE(li.removeAt(list, 0), 0);
    EXPECT_EQ(contents(list), (Pairs{{3, 2}}));
    li.destroy(list);
}

TEST_F(SimMemory, ListsGrowByTheirIncrement)
{
    for (int increment : {1, 3, 5}) {
        SCOPED_TRACE(increment);
        // Sized once, because the list keeps pointers into this vector and a reallocation would
        // leave them dangling. The length of 2 * increment + 1 takes the list past two growth
        // steps.
        std::vector<Item> items(2 * increment + 1);
        SortedList* list = li.create(increment, byKey);
        EXPECT_EQ(list->increment, increment);
        for (size_t i = 0; i < items.size(); ++i) {
            items[i] = {static_cast<int>(i), 0};
            li.insertSorted(list, &items[i]);
            const int count = static_cast<int>(i) + 1;
            // The count rounded up to a multiple of the increment: with 3, counts 1 to 3 give 3, 4
            // to 6 give 6, and 7 gives 9.
            EXPECT_EQ(list->limit, (count + increment - 1) / increment * increment) << "after " << count;
        }
        li.destroy(list);
    }
}

TEST_F(SimMemory, IndexOfAndRemoveItemGoByAddressNotByKey)
{
    Item first{7, 0}, twin{7, 1}, other{8, 2}, absent{7, 3};
    SortedList* list = li.create(4, byKey);
    for (Item* item : {&first, &twin, &other}) li.insertSorted(list, item);

    // first and twin have equal keys, so a search by key could stop at index 0.
    EXPECT_EQ(li.indexOf(list, &twin), 1);
    EXPECT_EQ(li.indexOf(list, &absent), -1) << "an equal key is not the same item";
    EXPECT_EQ(li.removeItem(list, &absent), 0);
    EXPECT_EQ(list->realCount, 3);
    EXPECT_NE(li.removeItem(list, &twin), 0);
    EXPECT_EQ(contents(list), (Pairs{{7, 0}, {8, 2}}));
    EXPECT_EQ(li.indexOf(list, &twin), -1);
    li.destroy(list);
}

// With no sort function, insertSorted appends and key lookups find nothing, while lookups by
// address still work.
TEST_F(SimMemory, AListWithoutSortFunctionKeepsInsertionOrder)
{
    Item items[] = {{3, 0}, {1, 1}, {2, 2}};
    SortedList* list = li.create(2, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(li.insertSorted(list, &items[i]), i);
    EXPECT_EQ(contents(list), (Pairs{{3, 0}, {1, 1}, {2, 2}}));

    Item probe{1, -1};
    int index = -1;
    EXPECT_EQ(li.getIndex(list, &probe, &index), 0);
    // A miss reports the end of the list, which is where insertSorted would put the item.
    EXPECT_EQ(index, 3);
    EXPECT_EQ(li.find(list, &probe), nullptr);
    EXPECT_EQ(li.indexOf(list, &items[1]), 1);
    EXPECT_NE(li.insertAt(list, &probe, 0), 0);
    EXPECT_NE(li.removeItem(list, &items[2]), 0);
    EXPECT_EQ(contents(list), (Pairs{{1, -1}, {3, 0}, {1, 1}}));
    li.destroy(list);
}

}  // namespace
