// The bounded ring of recent reports: what it keeps at its bound, its order,
// what a reader gets after a sequence number, and a change of the bound.
#include "recent_changes/recent_changes_ring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pushes numbered reports into a RecentChangesRing and reads back which numbers are left and in
// what order. Numbers start at 1 and rise with each push, so 0 is free to mean "nothing handed
// back" or "nothing read yet". The tests cover filling and wrapping, reading on from a known
// number, changing the bound, and the shared ownership of a report.
RecentChangePtr report(uint64_t sequence)
{
    auto change = std::make_shared<RecentChange>();
    change->sequence = sequence;
    return change;
}

// The sequence numbers the ring holds, newest first.
std::vector<uint64_t> held(const RecentChangesRing& ring)
{
    std::vector<uint64_t> out;
    for (size_t i = 0; i < ring.size(); ++i) out.push_back(ring.newest(i)->sequence);
    return out;
}

std::vector<uint64_t> sequencesOf(const std::vector<RecentChangePtr>& changes)
{
    std::vector<uint64_t> out;
    for (const RecentChangePtr& change : changes) out.push_back(change->sequence);
    return out;
}

TEST(RecentChangesRing, KeepsTheNewestUpToItsBoundNewestFirst)
{
    struct Case {
        const char* name;
        size_t capacity;
        uint64_t pushed;  // reports 1 to pushed
        std::vector<uint64_t> held;
        std::vector<uint64_t> pushedOut;  // what each push handed back, 0 for nothing
    };
    // With a bound of 3, the first three pushes hand back nothing, the fourth hands back report 1
    // and the fifth report 2, which leaves 5, 4, 3. With a bound of 0 each push hands back the
    // very report it was given.
    const Case cases[] = {
        {"below the bound", 4, 3, {3, 2, 1}, {0, 0, 0}},
        {"at the bound", 3, 3, {3, 2, 1}, {0, 0, 0}},
        {"past the bound the oldest goes", 3, 5, {5, 4, 3}, {0, 0, 0, 1, 2}},
        {"round the ring more than once", 2, 7, {7, 6}, {0, 0, 1, 2, 3, 4, 5}},
        {"a bound of one", 1, 3, {3}, {0, 1, 2}},
        {"a bound of none keeps nothing", 0, 2, {}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecentChangesRing ring(c.capacity);
        std::vector<uint64_t> pushedOut;
        for (uint64_t n = 1; n <= c.pushed; ++n) {
            RecentChangePtr gone = ring.push(report(n));
            pushedOut.push_back(gone ? gone->sequence : 0);
        }
        EXPECT_EQ(held(ring), c.held);
        EXPECT_EQ(pushedOut, c.pushedOut);
        EXPECT_LE(ring.size(), c.capacity);
    }
}

TEST(RecentChangesRing, AReaderGetsWhatCameAfterItsLastReportNewestFirst)
{
    struct Case {
        const char* name;
        uint64_t pushed;
        uint64_t after;
        std::vector<uint64_t> got;
    };
    // The reader gets only numbers above its last one. After nine pushes the ring of three holds 7
    // to 9, so a reader that stopped at 2 gets those three, and 3 to 6 are lost to it.
    const Case cases[] = {
        {"from the start", 5, 0, {5, 4, 3}},
        {"some new ones", 5, 3, {5, 4}},
        {"none new", 5, 5, {}},
        {"the reader's last one is gone already", 9, 2, {9, 8, 7}},
        {"nothing reported", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecentChangesRing ring(3);
        for (uint64_t n = 1; n <= c.pushed; ++n) ring.push(report(n));
        std::vector<RecentChangePtr> got = {report(100)};  // appended to, not replaced
        ring.appendSince(c.after, got);
        std::vector<uint64_t> expected = {100};
        expected.insert(expected.end(), c.got.begin(), c.got.end());
        EXPECT_EQ(sequencesOf(got), expected);
    }
}

TEST(RecentChangesRing, ANewBoundKeepsTheNewestAndRingsOnFromThere)
{
    struct Case {
        const char* name;
        size_t from, to;
        uint64_t before, after;  // reports pushed before and after the change
        std::vector<uint64_t> held;
    };
    // In "smaller, then more" the ring of four holds 3 to 6, the new bound of 2 keeps 5 and 6, and
    // report 7 then pushes out 5. In "from none" the first three reports were never kept, so only
    // the later ones count.
    const Case cases[] = {
        {"smaller, after wrapping", 4, 2, 6, 0, {6, 5}},
        {"smaller, then more", 4, 2, 6, 1, {7, 6}},
        {"larger keeps all and takes more", 2, 4, 5, 2, {7, 6, 5, 4}},
        {"to none", 3, 0, 3, 1, {}},
        {"from none", 0, 2, 3, 3, {6, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecentChangesRing ring(c.from);
        // The numbering runs on through both loops, so reports pushed after the change are newer
        // than those before it.
        uint64_t n = 0;
        while (n < c.before) ring.push(report(++n));
        ring.setCapacity(c.to);
        EXPECT_EQ(ring.capacity(), c.to);
        while (n < c.before + c.after) ring.push(report(++n));
        EXPECT_EQ(held(ring), c.held);
    }
}

// The byte budget takes the oldest out one by one; what comes after fills
// the room they left, in order, wherever the ring had wrapped.
TEST(RecentChangesRing, TheOldestTakenOutLeaveRoomForTheNext)
{
    struct Case {
        const char* name;
        size_t capacity;
        uint64_t before;  // pushed first
        size_t takenOut;
        uint64_t after;  // pushed then
        std::vector<uint64_t> out;   // the ones taken out, in order
        std::vector<uint64_t> held;  // newest first
    };
    const Case cases[] = {
        {"not yet full", 5, 3, 1, 2, {1}, {5, 4, 3, 2}},
        {"full and wrapped", 3, 5, 2, 1, {3, 4}, {6, 5}},
        {"all taken out", 3, 4, 3, 2, {2, 3, 4}, {6, 5}},
        {"more taken out than there are", 2, 1, 3, 0, {1}, {}},
        {"filled past the bound again", 3, 4, 1, 3, {2}, {7, 6, 5}},
        {"grown after taking out", 4, 3, 1, 3, {1}, {6, 5, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecentChangesRing ring(c.capacity);
        uint64_t n = 0;
        while (n < c.before) ring.push(report(++n));
        std::vector<uint64_t> out;
        for (size_t i = 0; i < c.takenOut; ++i)
            if (RecentChangePtr gone = ring.popOldest()) out.push_back(gone->sequence);
        while (n < c.before + c.after) ring.push(report(++n));
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(held(ring), c.held);
        if (ring.size()) {
            EXPECT_EQ(ring.oldest()->sequence, c.held.back());
        }
    }
}

TEST(RecentChangesRing, AReportOutlivesTheRingWhileSomeoneHoldsIt)
{
    RecentChangesRing ring(1);
    ring.push(report(1));
    RecentChangePtr kept = ring.newest(0);
    // The bound is one, so this pushes out report 1, and the pointer handed back is dropped at
    // once.
    ring.push(report(2));
    ring.clear();
    EXPECT_EQ(ring.size(), 0u);
    EXPECT_EQ(kept->sequence, 1u);
    // A count of 1 shows that the ring has let go of its own reference and left none behind in a
    // slot.
    EXPECT_EQ(kept.use_count(), 1);
}

}  // namespace
