// Shutdown while change tracking is busy: writers on their own threads race
// the teardown of the queue, and an examination still running when teardown
// stops waiting for it. Meant to be run under ThreadSanitizer and
// AddressSanitizer as well; the checks catch writes that reach the queue after
// shutdown and blocks left behind.
#include "host/host_names.h"
#include "platform/seams.h"
#include "support/held_service_call.h"
#include "support/plugin_fixture.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

class TrackingShutdown : public PluginFixture {
protected:
    static CompanionSet historyOnly()
    {
        CompanionSet set;
        set.historyEvents = true;
        return set;
    }

    // The companions, an ICQ protocol and `count` online contacts.
    std::vector<ContactHandle> prepare(int count, const CompanionSet& companions = historyOnly())
    {
        useCompanions(companions);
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

        if (hostclock::isVirtual()) {
            EXPECT_GT(eventsAtShutdown, 0u) << "the writes were examined before shutdown";
        }
        // A handler that reached the queue while teardown took it down shows
        // as a use after free (ASan), a race (TSan) or a record queued after
        // teardown dropped the rest (the block count); the gate itself is
        // pinned down step by step in pending_queue_test.cpp.
        EXPECT_EQ(simmemory::liveBlocks(), baseline);
    }
}

TEST_F(TrackingShutdown, AnExaminationCaughtInASlowHistoryCallMakesNoFurtherHostCall)
{
    // An hour after the computer started, so nothing is held back by the
    // first 30 s of the tick counter.
    host.reset(3600000);
    CompanionSet companions = historyOnly();
    companions.popupsWide = companions.metacontacts = true;
    const std::vector<ContactHandle> contacts = prepare(2, companions);
    const ContactHandle ann = contacts[0], bob = contacts[1];
    // A nickname seen before, so the change would reach every output.
    host.database.write(ann, "Kestrine", "ICQ_Nick_Current", StoredValue::wideText(u"Old"));
    host.database.write(nullptr, "Kestrine", "NickHistory_FileTrackChanges", StoredValue::byte(1));
    host.database.write(nullptr, "Kestrine", "NickHistory_FileName", StoredValue::wideText(u"Log\\shutdown.log"));
    char logFile[1024];
    platformFileSystemPath(u"C:\\Profile\\Log\\shutdown.log", logFile, sizeof logFile);
    std::filesystem::remove(std::filesystem::u8path(logFile));
    const size_t baseline = simmemory::liveBlocks();
    startPlugin();

    HeldCall held;
    holdWorkerIn(host, hostnames::HE_ADD_TO_HISTORY, held);
    write(ann, "ICQ", "Nick", StoredValue::wideText(u"Ann"));
    wait(1000);
    write(bob, "ICQ", "Nick", StoredValue::wideText(u"Bob"));  // due while ann's examination is held
    wait(2000);
    ASSERT_TRUE(held.entered.wait(hostclock::isVirtual() ? 0 : 20000)) << "ann's examination is inside the history call";

    const uint64_t before = hostclock::elapsedMs();
    host.shutdown();
    if (hostclock::isVirtual()) {
        EXPECT_EQ(hostclock::elapsedMs() - before, 490u) << "49 sleeps of 10 ms, then on";
    }
    EXPECT_FALSE(held.returned.load()) << "shutdown went on while the examination was held";
    host.database.write(ann, "ICQ", "Nick", StoredValue::wideText(u"After"));
    CallRecorder afterShutdown(host);

    held.release.signal();
    host.joinThreads();
    EXPECT_TRUE(held.returned.load());
    EXPECT_EQ(afterShutdown.calls(), (std::vector<std::string>{hostnames::DB_FREE_VARIANT, hostnames::DB_FREE_VARIANT}))
        << "only the two values the examination had read are given back";
    // Everything after the history call would have been a call into a host
    // that has shut down.
    EXPECT_TRUE(host.transcript.entriesOfKind("popup").empty()) << "no popup raised after shutdown";
    EXPECT_TRUE(host.transcript.entriesOfKind("sound-played").empty()) << "no sound played after shutdown";
    EXPECT_TRUE(host.transcript.entriesOfKind("db-write").empty()) << "no setting written after shutdown";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(logFile))) << "no log line after shutdown";
    StoredValue copy;
    ASSERT_TRUE(stored(ann, "ICQ_Nick_Current", copy));
    EXPECT_EQ(copy.wide, u"Old") << "the copy stays, so the next start sees the change again";
    EXPECT_FALSE(stored(bob, "ICQ_Nick_Current", copy)) << "the call still queued was dropped";
    EXPECT_EQ(simmemory::liveBlocks(), baseline);
}

TEST_F(TrackingShutdown, AnExaminationCaughtBeforeItsReportStartsNothingMore)
{
    host.reset(3600000);
    const ContactHandle ann = prepare(1)[0];
    const size_t baseline = simmemory::liveBlocks();
    startPlugin();

    // A status with its message joined: two examinations in one call.
    write(ann, "ICQ", "Status", StoredValue::word(40073));
    write(ann, "CList", "StatusMsg", StoredValue::wideText(u"lunch"));
    HeldCall held;
    holdWorkerIn(host, hostnames::DB_GET_SETTING, held, [](LParam l) {
        auto* read = reinterpret_cast<const SettingRead*>(l);
        return std::string(read->module) == "ICQ" && std::string(read->setting) == "Status";
    });
    wait(3000);
    ASSERT_TRUE(held.entered.wait(hostclock::isVirtual() ? 0 : 20000)) << "the status examination reads the live value";

    host.shutdown();
    CallRecorder afterShutdown(host);
    held.release.signal();
    host.joinThreads();
    EXPECT_TRUE(held.returned.load());
    EXPECT_EQ(afterShutdown.calls(), std::vector<std::string>{hostnames::DB_FREE_VARIANT})
        << "the live status is given back; no report, no copy, and the status message is not examined";
    EXPECT_EQ(historyEvents(), 0u);
    EXPECT_EQ(simmemory::liveBlocks(), baseline);
}

}  // namespace
