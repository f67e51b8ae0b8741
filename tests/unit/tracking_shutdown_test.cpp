// Shutdown while change tracking is busy: writers on their own threads race
// the teardown of the queue, and an examination still running when teardown
// stops waiting for it. Meant to be run under ThreadSanitizer and
// AddressSanitizer as well; the checks catch writes that reach the queue after
// shutdown and blocks left behind.
#include "platform/platform.h"
#include "plugin/host_names.h"
#include "support/plugin_fixture.h"

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

class TrackingShutdown : public PluginFixture {
protected:
    // The history companion, an ICQ protocol and `count` online contacts.
    std::vector<ContactHandle> prepare(int count)
    {
        CompanionSet set;
        set.historyEvents = true;
        useCompanions(set);
        addFullProtocol();
        std::vector<ContactHandle> contacts;
        for (int i = 0; i < count; ++i) {
            contacts.push_back(addContact("c" + std::to_string(i), "ICQ"));
            host.database.write(contacts.back(), "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
        }
        return contacts;
    }

    size_t historyEvents() const { return host.transcript.entriesOfKind("history-event").size(); }
};

void waitUntilAtLeast(const std::atomic<long>& counter, long target)
{
    while (counter.load() < target) std::this_thread::yield();
}

TEST_F(TrackingShutdown, StressWritersKeepWritingThroughShutdown)
{
    constexpr int WRITERS = 8;
    // A writer caught inside the handler at the very moment of teardown is
    // rare; every start and shutdown is one more chance to meet it.
    const int cycles = hostclock::isVirtual() ? 8 : 1;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        if (cycle > 0) host.reset();
        const std::vector<ContactHandle> contacts = prepare(50);
        const size_t baseline = simmemory::liveBlocks();
        startPlugin();

        std::atomic<bool> stop{false}, shutDown{false};
        std::atomic<long> writes{0}, writesAfterShutdown{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < WRITERS; ++w)
            writers.emplace_back([&, w] {
                std::mt19937 rng(17 + 31 * cycle + w);
                while (!stop.load()) {
                    ContactHandle contact = contacts[rng() % contacts.size()];
                    std::u16string text(1, static_cast<char16_t>(u'a' + rng() % 4));
                    switch (rng() % 3) {
                    case 0: host.database.write(contact, "ICQ", "Nick", StoredValue::wideText(text)); break;
                    case 1: {
                        uint16_t status = static_cast<uint16_t>(STATUS_OFFLINE + rng() % 4);
                        host.database.write(contact, "ICQ", "Status", StoredValue::word(status));
                        break;
                    }
                    default: {
                        StoredValue message = StoredValue::wideText(rng() % 4 ? text : u"");
                        host.database.write(contact, "CList", "StatusMsg", message);
                        break;
                    }
                    }
                    ++writes;
                    if (shutDown.load()) ++writesAfterShutdown;
                    std::this_thread::yield();
                }
            });

        // Examinations run while the writers go on. On real time the writers
        // rewrite every value long before it is due, so rounds there are short.
        const long rounds = !hostclock::isVirtual() ? 3 : cycle == 0 ? 20 : 5;
        for (long round = 1; round <= rounds; ++round) {
            waitUntilAtLeast(writes, round * 100);
            wait(hostclock::isVirtual() ? 1000 : 100);
        }
        host.shutdown();
        shutDown = true;
        host.joinThreads();  // the worker has ended
        const size_t eventsAtShutdown = historyEvents();

        waitUntilAtLeast(writesAfterShutdown, WRITERS * 200L);
        stop = true;
        for (std::thread& t : writers) t.join();
        if (hostclock::isVirtual()) wait(10000);  // anything queued after all would be due now

        if (hostclock::isVirtual()) {
            EXPECT_GT(eventsAtShutdown, 0u) << "the writes were examined before shutdown";
        }
        EXPECT_EQ(historyEvents(), eventsAtShutdown) << "no write after shutdown reached a queue";
        EXPECT_EQ(simmemory::liveBlocks(), baseline);
    }
}

TEST_F(TrackingShutdown, TeardownGivesUpOnABlockedHistoryCallWhichThenFinishesSafely)
{
    const std::vector<ContactHandle> contacts = prepare(2);
    const ContactHandle ann = contacts[0], bob = contacts[1];
    const size_t baseline = simmemory::liveBlocks();
    startPlugin();

    AutoResetEvent entered, release;
    std::atomic<bool> returned{false};
    host.services.create(hostnames::HE_ADD_TO_HISTORY, [&](WParam, LParam) -> intptr_t {
        entered.signal();
        release.wait(WAIT_FOREVER_MS);
        returned = true;
        return 0;
    });
    write(ann, "ICQ", "Nick", StoredValue::wideText(u"Ann"));
    wait(1000);
    write(bob, "ICQ", "Nick", StoredValue::wideText(u"Bob"));  // due while ann's examination is held
    wait(2000);
    ASSERT_TRUE(entered.wait(hostclock::isVirtual() ? 0 : 20000)) << "ann's examination is inside the history call";

    const uint64_t before = hostclock::elapsedMs();
    host.shutdown();
    if (hostclock::isVirtual()) {
        EXPECT_EQ(hostclock::elapsedMs() - before, 490u) << "49 sleeps of 10 ms, then on";
    }
    EXPECT_FALSE(returned.load()) << "shutdown went on while the examination was held";
    host.database.write(ann, "ICQ", "Nick", StoredValue::wideText(u"After"));

    release.signal();
    host.joinThreads();
    EXPECT_TRUE(returned.load());
    StoredValue copy;
    ASSERT_TRUE(stored(ann, "ICQ_Nick_Current", copy)) << "the held examination ran to its end";
    EXPECT_EQ(copy.wide, u"Ann");
    EXPECT_FALSE(stored(bob, "ICQ_Nick_Current", copy)) << "the call still queued was dropped";
    EXPECT_EQ(simmemory::liveBlocks(), baseline);
}

}  // namespace
