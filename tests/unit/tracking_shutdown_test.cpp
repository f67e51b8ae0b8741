// Shutdown while change tracking is busy: writers on their own threads race
// the teardown of the queue, and an examination still running when teardown
// stops waiting for it. Meant to be run under ThreadSanitizer and
// AddressSanitizer as well; the checks catch writes that reach the queue after
// shutdown and blocks left behind.
#include "host/host_names.h"
#include "host/plugin_facts.h"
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
        // pinned down step by step in queue_gate_test.cpp.
        EXPECT_EQ(simmemory::liveBlocks(), baseline);
    }
}

TEST_F(TrackingShutdown, AnExaminationCaughtInASlowHistoryCallMakesNoFurtherHostCall)
{
    struct Case {
        const char* name;
        const char* type;
        const char* setting;
        const char* copyKey;
        StoredValue seen, annNew, bobNew, afterShutdown;
        const char* copyStays;
    };
    // Values seen before, so the change would reach every output.
    const Case cases[] = {
        {"a nickname", "NickHistory", "Nick", "ICQ_Nick_Current", StoredValue::wideText(u"Old"),
         StoredValue::wideText(u"Ann"), StoredValue::wideText(u"Bob"), StoredValue::wideText(u"After"), "wide Old"},
        {"a status, whose copy is a number", "StatusHistory", "Status", "ICQ_Status_Current",
         StoredValue::word(STATUS_ONLINE), StoredValue::word(STATUS_AWAY), StoredValue::word(STATUS_AWAY),
         StoredValue::word(STATUS_DO_NOT_DISTURB), "word 40072"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An hour after the computer started, so nothing is held back by the
        // first 30 s of the tick counter.
        host.reset(3600000);
        CompanionSet companions = historyOnly();
        companions.popupsWide = companions.metacontacts = true;
        const std::vector<ContactHandle> contacts = prepare(2, companions);
        const ContactHandle ann = contacts[0], bob = contacts[1];
        const std::string type = c.type;
        host.database.write(nullptr, "Kestrine", type + "_FileTrackChanges", StoredValue::byte(1));
        host.database.write(nullptr, "Kestrine", type + "_FileName", StoredValue::wideText(u"Log\\shutdown.log"));
        char logFile[1024];
        platformFileSystemPath(u"C:\\Profile\\Log\\shutdown.log", logFile, sizeof logFile);
        std::filesystem::remove(std::filesystem::u8path(logFile));
        const size_t baseline = simmemory::liveBlocks();
        startPlugin();
        // After the start, which does not keep a status copy from the last run.
        host.database.write(ann, "Kestrine", c.copyKey, c.seen);

        HeldCall held;
        holdWorkerIn(host, hostnames::HE_ADD_TO_HISTORY, held);
        write(ann, "ICQ", c.setting, c.annNew);
        wait(1000);
        write(bob, "ICQ", c.setting, c.bobNew);  // due while ann's examination is held
        wait(2000);
        ASSERT_TRUE(held.entered.wait(hostclock::isVirtual() ? 0 : 20000)) << "ann's examination is inside the history call";

        const uint64_t before = hostclock::elapsedMs();
        host.shutdown();
        if (hostclock::isVirtual()) {
            EXPECT_EQ(hostclock::elapsedMs() - before, 490u) << "49 sleeps of 10 ms, then on";
        }
        EXPECT_FALSE(held.returned.load()) << "shutdown went on while the examination was held";
        host.database.write(ann, "ICQ", c.setting, c.afterShutdown);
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
        ASSERT_TRUE(stored(ann, c.copyKey, copy));
        EXPECT_EQ(describeStoredValue(copy), c.copyStays) << "the copy stays, so the next start sees the change again";
        EXPECT_FALSE(stored(bob, c.copyKey, copy)) << "the call still queued was dropped";
        EXPECT_EQ(simmemory::liveBlocks(), baseline);
    }
}

// Pre-shutdown says that shutdown has begun before the queue's teardown
// starts to wait for the worker. An examination caught in a slow companion
// call that returns within that wait finds the options still loaded and
// every companion still there: only the flag keeps its report from the
// log file, the popup, the sound, the speech and the stored copy.
TEST_F(TrackingShutdown, AnExaminationWhoseSlowCallReturnsWithinTheTeardownsWaitRaisesNothingMore)
{
    host.reset(3600000);
    CompanionSet companions = historyOnly();
    companions.popupsWide = companions.speechSay = companions.speechSayW = true;
    const ContactHandle ann = prepare(1, companions)[0];
    host.database.write(nullptr, "Kestrine", "StatusHistory_Delay", StoredValue::word(0));
    host.database.write(nullptr, "Kestrine", "StatusHistory_FileTrackChanges", StoredValue::byte(1));
    host.database.write(nullptr, "Kestrine", "StatusHistory_SpeakTrackChanges", StoredValue::byte(1));
    host.database.write(nullptr, "Kestrine", "StatusHistory_FileName", StoredValue::wideText(u"Log\\within.log"));
    char logFile[1024];
    platformFileSystemPath(u"C:\\Profile\\Log\\within.log", logFile, sizeof logFile);
    std::filesystem::remove(std::filesystem::u8path(logFile));
    startPlugin();
    wait(31000);
    host.database.write(ann, "Kestrine", "ICQ_Status_Current", StoredValue::word(STATUS_ONLINE));

    // The history call takes until shutdown has begun, and 50 ms more: well
    // within the 490 ms teardown waits for the worker.
    std::atomic<bool> entered{false}, returned{false};
    ServiceFn history = host.services.find(hostnames::HE_ADD_TO_HISTORY);
    host.services.create(hostnames::HE_ADD_TO_HISTORY, [&](WParam w, LParam l) -> intptr_t {
        if (host.onMainThread() || entered.exchange(true)) return history(w, l);
        while (!shutdownHasBegun()) platformSleep(1);
        platformSleep(50);
        const intptr_t result = history(w, l);
        returned = true;
        return result;
    });
    write(ann, "ICQ", "Status", StoredValue::word(STATUS_AWAY));
    wait(1000);
    ASSERT_TRUE(entered.load()) << "the examination is inside the history call";
    host.transcript.clear();
    host.shutdown();
    EXPECT_TRUE(returned.load()) << "the call returned before teardown stopped waiting";
    host.joinThreads();
    EXPECT_EQ(historyEvents(), 1u) << "the history call itself went through";
    for (const char* kind : {"popup", "sound-played", "speech", "db-write"})
        EXPECT_TRUE(host.transcript.entriesOfKind(kind).empty()) << "no " << kind << " after shutdown began";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(logFile))) << "no log line after shutdown began";
}

TEST_F(TrackingShutdown, AnExaminationCaughtBeforeItsReportStartsNothingMore)
{
    struct Write {
        const char* module;
        const char* setting;
        StoredValue value;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        const char* heldService;  // the read of the first write's live value, held
        const char* afterwards;
        bool fingerprint = false;  // the companion that compares clients
    };
    const Case cases[] = {
        {"a status with its message joined: two examinations in one call",
         {{"ICQ", "Status", StoredValue::word(STATUS_AWAY)}, {"CList", "StatusMsg", StoredValue::wideText(u"lunch")}},
         hostnames::DB_GET_SETTING,
         "the live status is given back; no report, no copy, and the status message is not examined"},
        // Its report would begin with a host call: the empty old value's translation.
        {"a first nickname", {{"ICQ", "Nick", StoredValue::wideText(u"Ann")}}, hostnames::DB_GET_SETTING_STR,
         "the live nickname is given back; no report, no copy"},
        // Its comparison would ask the companion whether the clients are the same.
        {"a client", {{"ICQ", "MirVer", StoredValue::wideText(u"Miranda IM 0.9")}}, hostnames::DB_GET_SETTING_STR,
         "the live client is given back; no comparison, no report, no copy", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset(3600000);
        CompanionSet companions = historyOnly();
        companions.fingerprint = c.fingerprint;
        const ContactHandle ann = prepare(1, companions)[0];
        const size_t baseline = simmemory::liveBlocks();
        startPlugin();

        for (const Write& w : c.writes) write(ann, w.module, w.setting, w.value);
        const std::string module = c.writes[0].module, setting = c.writes[0].setting;
        HeldCall held;
        holdWorkerIn(host, c.heldService, held, [module, setting](LParam l) {
            auto* read = reinterpret_cast<const SettingRead*>(l);
            return read->module == module && read->setting == setting;
        });
        wait(3000);
        ASSERT_TRUE(held.entered.wait(hostclock::isVirtual() ? 0 : 20000)) << "the examination reads the live value";

        host.shutdown();
        CallRecorder afterShutdown(host);
        held.release.signal();
        host.joinThreads();
        EXPECT_TRUE(held.returned.load());
        EXPECT_EQ(afterShutdown.calls(), std::vector<std::string>{hostnames::DB_FREE_VARIANT}) << c.afterwards;
        EXPECT_EQ(historyEvents(), 0u);
        EXPECT_EQ(simmemory::liveBlocks(), baseline);
    }
}

}  // namespace
