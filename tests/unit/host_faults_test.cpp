// The plug-in in a failing host: a thread service that refuses, no event or
// lock from the system at start-up, a companion service that fails or
// answers null, a text the host has no memory to hand over, a memory
// manager that runs dry in the middle of an examination. For every fault
// the checks are the same: nothing crashes, nothing is reported that did not
// happen (no removal made up, nothing started that did not start), every
// block of the host's comes back, and the next change after the fault is
// lifted reaches every output whole.
#include "host/host_names.h"
#include "tracking/change_detection.h"
#include "tracking/queue_gate.h"
#include "support/platform_faults.h"
#include "support/plugin_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

StoredValue wide(const std::u16string& text) { return StoredValue::wideText(text); }
StoredValue byte(uint8_t value) { return StoredValue::byte(value); }

// The tracked type's delay: on real time (the Windows build) none, so that
// an examination is awaited for no longer than it takes.
uint32_t delayMs() { return hostclock::isVirtual() ? 3000 : 0; }

// The tracked text a test changes: where it lives, its stored copy, its sound.
struct Tracked {
    const char* type;
    const char* module;
    const char* setting;
    const char* copyKey;
    const char* sound;
};

const Tracked NICKNAME = {"NickHistory", "ICQ", "Nick", "ICQ_Nick_Current", "Nickname change"};
const Tracked STATUS_MESSAGE = {"SMH", "CList", "StatusMsg", "CList_StatusMsg_Current", "Status Message change"};

// The history companion, and popups and speech as asked; speech takes the
// narrow text, or the wide one where the companion has it.
CompanionSet companions(bool popups, bool speech, bool wideSpeech = false)
{
    CompanionSet set;
    set.historyEvents = true;
    set.popupsWide = popups;
    set.speechSay = speech;
    set.speechSayW = speech && wideSpeech;
    return set;
}

CompanionSet everyOutput() { return companions(true, true); }

// What every output the companions allow makes of a change from `from` to
// `to` of a contact shown as `name`.
std::vector<std::string> outputsOf(const CompanionSet& set, const Tracked& tracked, const std::string& from,
                                   const std::string& to, const std::string& name = "ann")
{
    std::vector<std::string> out = {"history " + from + " -> " + to};
    if (set.popupsWide) out.push_back("popup " + name + " | " + from + " -> " + to);
    out.push_back(std::string("sound ") + tracked.sound);
    if (set.speechSay) out.push_back("speech " + name + " is now " + to);
    out.push_back("log " + name + ": " + from + " -> " + to);
    return out;
}

class HostFaults : public PluginFixture {
protected:
    // A host an hour after the computer started (nothing is held back by the
    // tick counter's first 30 s), the companions, ann online on ICQ with the
    // tracked text "Ann" seen before, and every output of its changes on.
    void prepare(const CompanionSet& set = everyOutput(), const Tracked& what = NICKNAME)
    {
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.joinThreads();
        host.reset(3600000);
        useCompanions(set);
        tracked = what;
        addFullProtocol();
        ann = addContact("ann", "ICQ");
        host.database.write(ann, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
        host.database.write(ann, tracked.module, tracked.setting, wide(u"Ann"));
        host.database.write(ann, "Kestrine", tracked.copyKey, wide(u"Ann"));
        const std::string type = std::string(tracked.type) + "_";
        option(type + "Delay", StoredValue::word(static_cast<uint16_t>(delayMs() / 1000)));
        option(type + "FileTrackChanges", byte(1));
        option(type + "FileTrackRemoves", byte(1));
        option(type + "FileName", wide(u"Logs\\changes.log"));
        option(type + "FileTemplateChanged", wide(u"%contact%: %old% -> %new%"));
        option(type + "FileTemplateRemoved", wide(u"%contact%: %old% removed"));
        option(type + "PopupsTrackChanges", byte(1));
        option(type + "PopupsTemplateChanged", wide(u"%old% -> %new%"));
        option(type + "SpeakTrackChanges", byte(1));
        option(type + "SpeakTemplateChanged", wide(u"%contact% is now %new%"));
        char path[1024];
        platformFileSystemPath(u"C:\\Profile\\Logs\\changes.log", path, sizeof path);
        logFile = std::filesystem::u8path(path);
        std::error_code ignored;
        std::filesystem::remove(logFile, ignored);
        logRead = 0;
    }

    void option(const std::string& key, const StoredValue& value) { host.database.write(nullptr, "Kestrine", key, value); }

    void change(const std::u16string& text) { write(ann, tracked.module, tracked.setting, wide(text)); }

    // Lets ann's latest change be examined. On real time (the Windows build)
    // the examination is awaited: it ends by writing the stored copy.
    void awaitExamination()
    {
        if (hostclock::isVirtual()) {
            wait(delayMs() + 1000);
            return;
        }
        for (int i = 0; i < 400 && !copyWritten(); ++i) wait(50);
    }

    bool copyWritten() const
    {
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("db-write"))
            if (value(e, "setting") == tracked.copyKey) return true;
        return false;
    }

    // Every output since the last look, in the order produced, then the
    // lines the log file gained.
    std::vector<std::string> outputs()
    {
        std::vector<std::string> out;
        for (const TranscriptEntry& e : host.transcript.entries()) {
            if (e.kind == "history-event") out.push_back("history " + value(e, "var.old") + " -> " + value(e, "var.new"));
            if (e.kind == "popup") out.push_back("popup " + value(e, "title") + " | " + value(e, "text"));
            if (e.kind == "sound-played") out.push_back("sound " + value(e, "name"));
            if (e.kind == "speech") out.push_back("speech " + value(e, "text"));
        }
        host.transcript.clear();
        std::ifstream in(logFile, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string file = bytes.str();
        for (size_t end; logRead < file.size() && (end = file.find("\r\n", logRead)) != std::string::npos;
             logRead = end + 2)
            out.push_back("log " + file.substr(logRead, end - logRead));
        if (logRead < file.size()) out.push_back("half a log line: " + file.substr(logRead));
        return out;
    }

    static std::string value(const TranscriptEntry& e, const char* field)
    {
        const std::string* v = e.field(field);
        return v ? *v : "(missing)";
    }

    std::string storedCopy() const
    {
        StoredValue v;
        return stored(ann, tracked.copyKey, v) ? describeStoredValue(v) : "absent";
    }

    // What every output there is makes of ann's change from `from` to `to`.
    std::vector<std::string> everyOutputOf(const std::string& from, const std::string& to) const
    {
        return outputsOf(host.companions(), tracked, from, to);
    }

    Tracked tracked = NICKNAME;
    ContactHandle ann = nullptr;
    std::filesystem::path logFile;
    size_t logRead = 0;
};

// The switch itself: a failed service answers what it was told without
// running, and lifting the faults brings back each service as it was, a
// missing one missing; a reset forgets them.
TEST_F(HostFaults, AFailedServiceAnswersItsValueAndComesBackAsItWas)
{
    useCompanions(everyOutput());
    host.failService(hostnames::SOUND_PLAY, 7);
    host.failService(hostnames::SOUND_PLAY, 8);  // a second fault only changes the answer
    host.failService("Nobody/There", 5);
    EXPECT_EQ(host.services.call(hostnames::SOUND_PLAY, 0, reinterpret_cast<LParam>("ding")), 8);
    EXPECT_TRUE(host.services.exists("Nobody/There"));
    EXPECT_EQ(host.services.call("Nobody/There", 0, 0), 5);
    EXPECT_TRUE(host.transcript.entries().empty()) << "a failed service ran, or the switch left a trace";

    host.liftServiceFaults();
    EXPECT_EQ(host.services.call(hostnames::SOUND_PLAY, 0, reinterpret_cast<LParam>("ding")), 0);
    EXPECT_EQ(fieldsOf("sound-played", "name"), std::vector<std::string>{"ding"});
    EXPECT_FALSE(host.services.exists("Nobody/There"));
    EXPECT_EQ(host.services.call("Nobody/There", 0, 0), HOST_SERVICE_NOT_FOUND);

    host.failService(hostnames::HE_ADD_TO_HISTORY, 1);
    host.reset();  // a host without the history companion
    host.liftServiceFaults();
    EXPECT_FALSE(host.services.exists(hostnames::HE_ADD_TO_HISTORY)) << "a fault of the last host came back";
}

// The queue cannot get its worker, its event or its lock: tracking stays
// off, nothing says it started, shutdown lets go of everything, and the next
// start with a host that has them tracks as ever.
TEST_F(HostFaults, AStartWithoutItsWorkerLeavesTrackingOffAndTheNextStartTracks)
{
    using namespace platformfaults;
    struct Row {
        const char* name;
        std::function<void(SimHost&)> fault;
        std::vector<Fault> platform;
    };
    const Row rows[] = {
        {"the thread service refuses (-1)", [](SimHost& h) { h.failService(hostnames::THREAD_FORK, -1); }, {}},
        {"the thread service answers 0", [](SimHost& h) { h.failService(hostnames::THREAD_FORK, 0); }, {}},
        {"the thread service answers \"no such service\"",
         [](SimHost& h) { h.failService(hostnames::THREAD_FORK, HOST_SERVICE_NOT_FOUND); }, {}},
        {"no event from the system", {}, {{CREATE_EVENT}}},
        {"no lock from the system", {}, {{CREATE_LOCK}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        prepare();
        const HostBlockCount blocks;
        loadPlugin();
        if (row.fault) row.fault(host);
        {
            InjectedFaults faults(row.platform);
            host.modulesLoaded();
            EXPECT_EQ(faults.faultsMet() > 0, !row.platform.empty()) << "the fault was never met";
        }
        EXPECT_FALSE(trackingHasStarted());
        EXPECT_EQ(QueueUse().queue(), nullptr);
        EXPECT_TRUE(host.transcript.entriesOfKind("thread-started").empty());
        host.liftServiceFaults();
        change(u"Bea");
        if (hostclock::isVirtual()) {
            wait(60000);
            EXPECT_EQ(outputs(), std::vector<std::string>{}) << "a change taken up without a worker";
            EXPECT_EQ(storedCopy(), "wide Ann");
        }
        host.shutdown();
        host.joinThreads();
        blocks.expectAllReturned();

        prepare();
        startPlugin();
        EXPECT_TRUE(trackingHasStarted());
        change(u"Bea");
        awaitExamination();
        EXPECT_EQ(outputs(), everyOutputOf("Ann", "Bea"));
    }
}

// A companion service fails or answers null for one change: the other
// outputs still get it, nothing is made up, nothing leaks, and the next
// change reaches every output.
TEST_F(HostFaults, ACompanionThatFailsCostsOnlyItsOwnOutputAndTheNextChangeIsWhole)
{
    if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    CompanionSet withVariables = everyOutput();
    withVariables.variablesEx = true;
    struct Row {
        const char* name;
        const char* service;
        intptr_t answer;
        bool atExamination;  // the fault comes after the write, before its examination
        std::vector<std::string> during;
        std::string stored;  // the copy after the failed change
        std::string nextFrom;  // the old value of the next change
        CompanionSet companions = everyOutput();
    };
    const std::vector<std::string> all = outputsOf(everyOutput(), NICKNAME, "Ann", "Bea");
    const Row rows[] = {
        {"the history event is refused", hostnames::HE_ADD_TO_HISTORY, 1, false,
         {all[1], all[2], all[3], all[4]}, "wide Bea", "Bea"},
        {"the popup is refused", hostnames::POPUP_ADD_WIDE, -1, false, {all[0], all[2], all[3], all[4]}, "wide Bea",
         "Bea"},
        {"speech is refused", hostnames::SPEAK_SAY, 1, false, {all[0], all[1], all[2], all[4]}, "wide Bea", "Bea"},
        {"the variables companion answers null: the plug-in expands the templates itself",
         hostnames::VARS_FORMAT_STRING_EX, 0, false, all, "wide Bea", "Bea", withVariables},
        {"no display name", hostnames::CLIST_GET_DISPLAY_NAME, 0, false,
         outputsOf(everyOutput(), NICKNAME, "Ann", "Bea", ""), "wide Bea", "Bea"},
        {"no protocol for the contact at the write", hostnames::PROTO_GET_CONTACT_BASE, 0, false, {}, "wide Ann",
         "Ann"},
        {"no protocol for the contact at the examination", hostnames::PROTO_GET_CONTACT_BASE, 0, true, {}, "wide Ann",
         "Ann"},
        {"text settings cannot be read", hostnames::DB_GET_SETTING_STR, 1, true, {}, "wide Ann", "Ann"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        prepare(row.companions);
        const HostBlockCount blocks;
        startPlugin();
        if (!row.atExamination) host.failService(row.service, row.answer);
        change(u"Bea");
        if (row.atExamination) host.failService(row.service, row.answer);
        awaitExamination();
        host.liftServiceFaults();
        EXPECT_EQ(outputs(), row.during);
        EXPECT_EQ(storedCopy(), row.stored);

        change(u"Cat");
        awaitExamination();
        EXPECT_EQ(outputs(), everyOutputOf(row.nextFrom, "Cat"));
        host.shutdown();
        host.joinThreads();
        blocks.expectAllReturned();
    }
}

// The host finds a text but has no memory to hand it over, for one read of
// an examination: neither a removal nor a change from nothing may be made
// of it. Nothing is reported, the copy stays, and the next change is
// reported from the last value reported.
TEST_F(HostFaults, ATextTheHostHadNoMemoryToHandOverIsNeitherGoneNorNew)
{
    if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    struct Row {
        const char* name;
        const char* starvedSetting;  // the read that gets no memory
    };
    const Row rows[] = {
        {"the value itself", "StatusMsg"},
        {"the stored copy", "CList_StatusMsg_Current"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        prepare(companions(false, false), STATUS_MESSAGE);
        const HostBlockCount blocks;
        startPlugin();
        ServiceFn read = host.services.find(hostnames::DB_GET_SETTING_STR);
        auto starved = std::make_shared<int>(0);
        const std::string setting = row.starvedSetting;
        host.services.create(hostnames::DB_GET_SETTING_STR, [read, starved, setting](WParam w, LParam l) -> intptr_t {
            auto* request = reinterpret_cast<const SettingRead*>(l);
            if (!request || !request->setting || setting != request->setting) return read(w, l);
            ++*starved;
            simmemory::failAllocationsAfter(0);
            intptr_t answer = read(w, l);
            simmemory::allowAllAllocations();
            return answer;
        });
        change(u"Bea");
        awaitExamination();
        host.services.create(hostnames::DB_GET_SETTING_STR, read);
        ASSERT_EQ(*starved, 1) << "the read was not made once";
        EXPECT_EQ(outputs(), std::vector<std::string>{});
        EXPECT_EQ(storedCopy(), "wide Ann");

        change(u"Cat");
        awaitExamination();
        EXPECT_EQ(outputs(), everyOutputOf("Ann", "Cat"));
        host.shutdown();
        host.joinThreads();
        blocks.expectAllReturned();
    }
}

// The memory manager runs dry after n blocks in the middle of an
// examination, for every n up to the examination's needs: what gets out is
// true and whole (no removal made up from a read the host could not hand
// over, no popup or announcement without its text), and the next change
// reaches every output, as a change from the last value reported.
TEST_F(HostFaults, AnExaminationThatRunsOutOfMemoryReportsNothingFalseAndTheNextChangeIsWhole)
{
    if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    struct Row {
        const char* name;
        CompanionSet companions;
        Tracked tracked;
    };
    const Row rows[] = {
        {"history and the log file", companions(false, false), NICKNAME},
        {"a type whose removals are tracked", companions(false, false), STATUS_MESSAGE},
        {"popups", companions(true, false), NICKNAME},
        {"speech", companions(false, true), NICKNAME},
        {"wide speech", companions(false, true, true), NICKNAME},
        {"every output", everyOutput(), NICKNAME},
    };
    for (const Row& row : rows) {
        for (long long n = 0;; ++n) {
            SCOPED_TRACE(std::string(row.name) + ", memory for " + std::to_string(n) + " blocks");
            prepare(row.companions, row.tracked);
            const HostBlockCount blocks;
            startPlugin();
            change(u"Bea");
            wait(delayMs() - 1);
            simmemory::failAllocationsAfter(n);
            wait(1000);
            simmemory::allowAllAllocations();
            const size_t failed = simmemory::failedAllocations();

            // What got out is some of what every output makes of the change,
            // each whole and in its order.
            const std::vector<std::string> whole = everyOutputOf("Ann", "Bea");
            const std::vector<std::string> got = outputs();
            size_t next = 0;
            for (const std::string& output : got) {
                while (next < whole.size() && whole[next] != output) ++next;
                EXPECT_LT(next, whole.size()) << "not the change that was made, or not in order: " << output;
            }
            const std::string copy = storedCopy();
            ASSERT_TRUE(copy == "wide Ann" || copy == "wide Bea") << copy;
            // The copy moves on only with a report; the history companion,
            // which needs none of the host's memory, then always has it.
            EXPECT_EQ(copy == "wide Bea", !got.empty() && got.front() == whole.front())
                << "the copy and the reports disagree";

            change(u"Cat");
            awaitExamination();
            EXPECT_EQ(outputs(), everyOutputOf(copy.substr(5), "Cat"));
            host.shutdown();
            host.joinThreads();
            blocks.expectAllReturned();
            if (failed == 0) break;  // the examination had all it needed
            ASSERT_LT(n, 1000) << "an examination that never has enough";
        }
    }
}

// The same for a status, whose copy is a number: the copy moves on only
// with a report, so a change the memory manager left unreported is
// reported at the next write of the same status.
TEST_F(HostFaults, AStatusChangeLeftUnreportedForWantOfMemoryIsReportedAtTheNextWrite)
{
    if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    auto statusEvents = [&] {
        std::vector<std::string> out;
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("history-event"))
            if (value(e, "event-type") == "25368") out.push_back(value(e, "var.old") + " -> " + value(e, "var.new"));
        host.transcript.clear();
        return out;
    };
    constexpr uint32_t STATUS_DELAY_MS = 3000;  // the status's own delay, left at its default
    const StoredValue away = StoredValue::word(STATUS_AWAY);
    for (long long n = 0;; ++n) {
        SCOPED_TRACE("memory for " + std::to_string(n) + " blocks");
        prepare(companions(false, false));
        const HostBlockCount blocks;
        startPlugin();
        write(ann, "ICQ", "Status", away);
        wait(STATUS_DELAY_MS - 1);
        simmemory::failAllocationsAfter(n);
        wait(1000);
        simmemory::allowAllAllocations();
        const size_t failed = simmemory::failedAllocations();

        const std::vector<std::string> first = statusEvents();
        StoredValue copy;
        EXPECT_EQ(stored(ann, "ICQ_Status_Current", copy), !first.empty()) << "the copy and the report disagree";
        write(ann, "ICQ", "Status", away);
        wait(STATUS_DELAY_MS + 1000);
        EXPECT_EQ(statusEvents(),
                  first.empty() ? std::vector<std::string>{"Offline -> Away"} : std::vector<std::string>{});
        host.shutdown();
        host.joinThreads();
        blocks.expectAllReturned();
        if (failed == 0) break;  // the examination had all it needed
        ASSERT_LT(n, 1000) << "an examination that never has enough";
    }
}

}  // namespace
