// The recent-changes sink: every report dispatch makes is kept, with its
// texts, up to the limit the settings give; a reader hears of new reports
// through one coalesced wake-up, never after it took the wake-up away; and
// after pre-shutdown nothing is kept. On the virtual clock.
#include "recent_changes/recent_changes.h"
#include "support/plugin_fixture.h"
#include "tracking/tracked_types.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

StoredValue wide(const std::u16string& text) { return StoredValue::wideText(text); }
StoredValue status(int value) { return StoredValue::word(static_cast<uint16_t>(value)); }

std::vector<RecentChangePtr> keptReports()
{
    std::vector<RecentChangePtr> out;
    copyRecentChanges(0, out);
    return out;
}

std::vector<uint64_t> sequencesOf(const std::vector<RecentChangePtr>& changes)
{
    std::vector<uint64_t> out;
    for (const RecentChangePtr& change : changes) out.push_back(change->sequence);
    return out;
}

class RecentChanges : public PluginFixture {
protected:
    ContactHandle ann = nullptr, bob = nullptr;

    void SetUp() override
    {
        PluginFixture::SetUp();
        if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    }

    // ann and bob online on an online ICQ; `prepare` writes settings first.
    void begin(const std::function<void()>& prepare = {})
    {
        CompanionSet companions;
        companions.historyEvents = true;
        useCompanions(companions);
        addFullProtocol();
        ann = addContact("ann", "ICQ");
        bob = addContact("bob", "ICQ");
        for (ContactHandle c : {ann, bob}) host.database.write(c, "ICQ", "Status", status(STATUS_ONLINE));
        if (prepare) prepare();
        startPlugin();
    }

    void limitTo(const StoredValue& value) { host.database.write(nullptr, "Kestrine", "RecentChangesLimit", value); }

    // A setting of the contact written, and its examination run.
    void report(ContactHandle contact, const char* module, const char* setting, const StoredValue& value)
    {
        write(contact, module, setting, value);
        wait(5000);
    }

    // `n` nickname changes of bob, each one reported.
    void nicknames(int n)
    {
        for (int i = 0; i < n; ++i) report(bob, "ICQ", "Nick", wide(u"Bob " + std::u16string(1, u'a' + i)));
    }
};

TEST_F(RecentChanges, EveryReportIsKeptWithItsTextsNewestFirst)
{
    begin();
    report(ann, "ICQ", "Status", status(STATUS_AWAY));             // with no message
    write(ann, "ICQ", "Status", status(STATUS_ONLINE));
    write(ann, "CList", "StatusMsg", wide(u"back at my desk"));  // examined with the status
    wait(5000);
    report(bob, "ICQ", "Nick", wide(u"Bobby"));
    // Listening waits 30 s before it is examined.
    write(ann, "ICQ", "ListeningTo", wide(u"a song"));
    wait(40000);
    remove(ann, "ICQ", "ListeningTo");
    wait(40000);

    struct Expected {
        ContactHandle contact;
        int type;
        bool removal;
        std::u16string oldValue, newValue, message;
    };
    const Expected expected[] = {
        {ann, TYPE_LISTENING, true, u"a song", u"<empty>", u""},
        {ann, TYPE_LISTENING, false, u"<empty>", u"a song", u""},
        {bob, TYPE_NICKNAME, false, u"<empty>", u"Bobby", u""},
        {ann, TYPE_STATUS_MESSAGE, false, u"<empty>", u"back at my desk", u""},
        {ann, TYPE_STATUS, false, u"Away", u"Online", u"back at my desk"},
        {ann, TYPE_STATUS, false, u"Offline", u"Away", u"<empty>"},
    };
    std::vector<RecentChangePtr> kept = keptReports();
    ASSERT_EQ(kept.size(), std::size(expected));
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE("report " + std::to_string(i));
        const RecentChange& got = *kept[i];
        const Expected& want = expected[i];
        EXPECT_EQ(got.contact, want.contact);
        EXPECT_EQ(got.typeIndex, want.type);
        EXPECT_EQ(got.isRemoval, want.removal);
        EXPECT_EQ(got.oldValue, want.oldValue);
        EXPECT_EQ(got.newValue, want.newValue);
        EXPECT_EQ(got.message, want.message);
        EXPECT_EQ(got.sequence, kept.size() - i) << "numbered in report order";
    }
    EXPECT_EQ(kept.back()->time, 1767603600 + 3) << "the host clock's time when it was reported";
    EXPECT_EQ(kept.front()->time, 1767603600 + 55 + 30) << "the removal waited its 30 s delay";
}

TEST_F(RecentChanges, TheLimitComesFromTheSettingsAndBoundsTheList)
{
    struct Case {
        const char* name;
        bool stored;
        StoredValue value;
        size_t limit;
    };
    const Case cases[] = {
        {"none stored", false, StoredValue::byte(0), 1000},
        {"a double word", true, StoredValue::dword(3), 3},
        {"a word", true, StoredValue::word(2), 2},
        {"none kept", true, StoredValue::dword(0), 0},
        {"above the maximum", true, StoredValue::dword(5000000), 100000},
        {"a text is no number", true, wide(u"7"), 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.joinThreads();
        host.reset();
        begin([&] {
            if (c.stored) limitTo(c.value);
        });
        EXPECT_EQ(recentChangesLimit(), c.limit);
        nicknames(4);
        EXPECT_EQ(keptReports().size(), std::min<size_t>(c.limit, 4));
        if (c.limit > 0 && c.limit < 4) {
            EXPECT_EQ(keptReports().front()->newValue, u"Bob d") << "the newest stay";
        }
    }
}

TEST_F(RecentChanges, ANewLimitIsStoredAndKeepsTheNewest)
{
    begin();
    nicknames(5);
    setRecentChangesLimit(2);
    EXPECT_EQ(sequencesOf(keptReports()), (std::vector<uint64_t>{5, 4}));
    StoredValue stored;
    ASSERT_TRUE(host.database.read(nullptr, "Kestrine", "RecentChangesLimit", stored));
    EXPECT_EQ(stored.type, SETTING_DWORD);
    EXPECT_EQ(stored.number, 2u);
    nicknames(1);
    EXPECT_EQ(sequencesOf(keptReports()), (std::vector<uint64_t>{6, 5}));
    setRecentChangesLimit(7000000);
    EXPECT_EQ(recentChangesLimit(), 100000u);
}

TEST_F(RecentChanges, ALimitChosenAfterKeepingNoneKeepsAtOnce)
{
    begin([&] { limitTo(StoredValue::dword(0)); });
    report(bob, "ICQ", "Nick", wide(u"before"));
    EXPECT_TRUE(keptReports().empty());
    setRecentChangesLimit(100);
    report(bob, "ICQ", "Nick", wide(u"after"));
    report(bob, "ICQ", "Nick", wide(u"later"));
    EXPECT_EQ(keptReports().size(), 2u) << "kept from the choice on, not from the next start";
}

TEST_F(RecentChanges, TheKeptReportsStayWithinTheByteBudgetWithLongValuesCut)
{
    begin([&] { host.database.write(nullptr, "Kestrine", RECENT_CHANGES_BUDGET_KEY, StoredValue::dword(100000)); });
    // A contact alternating very long status messages.
    const std::u16string longText(65536, u'm');
    for (int i = 0; i < 40; ++i) report(bob, "CList", "StatusMsg", wide(longText + (i % 2 ? u"a" : u"b")));
    std::vector<RecentChangePtr> kept = keptReports();
    ASSERT_FALSE(kept.empty());
    size_t texts = 0;
    for (const RecentChangePtr& change : kept) {
        EXPECT_LE(change->newValue.size(), RECENT_CHANGES_VALUE_CHARS);
        EXPECT_EQ(change->newValue.substr(change->newValue.size() - 3), u"...") << "cut, and it says so";
        texts += 2 * (change->oldValue.size() + change->newValue.size());
    }
    EXPECT_LE(texts, 100000u) << "within the budget";
    EXPECT_LT(kept.size(), 40u) << "the oldest went to make room";
    EXPECT_EQ(kept.front()->sequence, 40u) << "the newest stays";
    // The history gets the value whole.
    const std::vector<std::string> news = fieldsOf("history-event", "var.new");
    ASSERT_FALSE(news.empty());
    EXPECT_EQ(news.back().size(), longText.size() + 1);
    // A budget too small to be of use is taken as the least.
    host.shutdown();
    host.joinThreads();
    host.reset();
    begin([&] { host.database.write(nullptr, "Kestrine", RECENT_CHANGES_BUDGET_KEY, StoredValue::dword(1)); });
    nicknames(3);
    EXPECT_EQ(keptReports().size(), 3u);
}

// The wake-up a test installs: how often the worker called it.
std::atomic<int> wakeCalls{0};
void countWake(void* context)
{
    EXPECT_EQ(context, &wakeCalls);
    wakeCalls.fetch_add(1);
}

TEST_F(RecentChanges, AReaderIsWokenOnceUntilItCopiesAndNeverAfterItLeft)
{
    begin();
    wakeCalls.store(0);
    setRecentChangesWake(countWake, &wakeCalls);
    // Three reports before the reader copies: one wake-up.
    for (const char16_t* nick : {u"one", u"two", u"three"}) write(bob, "ICQ", "Nick", wide(nick));
    write(ann, "ICQ", "Nick", wide(u"Ann"));
    write(bob, "ICQ", "MirVer", wide(u"Miranda"));
    write(ann, "ICQ", "MirVer", wide(u"Miranda"));
    wait(5000);
    ASSERT_EQ(keptReports().size(), 4u);
    EXPECT_EQ(wakeCalls.load(), 1);
    // Copied: the next report wakes it again.
    nicknames(2);
    EXPECT_EQ(wakeCalls.load(), 2);
    std::vector<RecentChangePtr> fresh;
    copyRecentChanges(4, fresh);
    EXPECT_EQ(sequencesOf(fresh), (std::vector<uint64_t>{6, 5}));
    setRecentChangesWake(nullptr, nullptr);
    nicknames(2);
    EXPECT_EQ(wakeCalls.load(), 2) << "woken after it took the wake-up away";
    EXPECT_EQ(keptReports().size(), 8u);
}

TEST_F(RecentChanges, AfterPreShutdownNothingIsKeptAndNoReaderIsWoken)
{
    begin();
    nicknames(2);
    wakeCalls.store(0);
    setRecentChangesWake(countWake, &wakeCalls);
    host.shutdown();
    EXPECT_TRUE(keptReports().empty()) << "the reports are freed at pre-shutdown";
    // A worker that was still inside dispatch then.
    const char16_t* variables[] = {u"old", u"a", u"new", u"b"};
    noteRecentChange({bob, TYPE_NICKNAME, false, variables, 4, 0, nullptr});
    EXPECT_TRUE(keptReports().empty());
    // Nor once a limit is chosen then: the choice is only stored.
    setRecentChangesLimit(5);
    noteRecentChange({bob, TYPE_NICKNAME, false, variables, 4, 0, nullptr});
    EXPECT_TRUE(keptReports().empty());
    EXPECT_EQ(wakeCalls.load(), 0);
}

// Writers report from their threads while the main thread reads, changes the
// limit and comes and goes as a reader: every copy is newest first and within
// the limit. The sanitizer builds look at the same run for races.
TEST_F(RecentChanges, ReportsFromManyThreadsWhileTheMainThreadReads)
{
    begin();
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            const char16_t* variables[] = {u"old", u"before", u"new", u"after", u"msg", u"why"};
            for (int i = 0; !stop.load() && i < 20000; ++i) noteRecentChange({bob, w % TRACKED_TYPE_COUNT, i % 2 != 0, variables, 6, 0, nullptr});
        });
    }
    wakeCalls.store(0);
    uint64_t last = 0;
    for (int round = 0; round < 300; ++round) {
        if (round % 50 == 0) setRecentChangesLimit(round % 100 == 0 ? 50 : 500);
        if (round % 7 == 0) setRecentChangesWake(countWake, &wakeCalls);
        if (round % 11 == 0) setRecentChangesWake(nullptr, nullptr);
        std::vector<RecentChangePtr> fresh;
        copyRecentChanges(last, fresh);
        ASSERT_LE(fresh.size(), 500u);
        for (size_t i = 1; i < fresh.size(); ++i) ASSERT_GT(fresh[i - 1]->sequence, fresh[i]->sequence);
        if (!fresh.empty()) last = fresh.front()->sequence;
    }
    stop.store(true);
    for (std::thread& t : writers) t.join();
    setRecentChangesWake(nullptr, nullptr);
    EXPECT_LE(keptReports().size(), recentChangesLimit());
}

}  // namespace
