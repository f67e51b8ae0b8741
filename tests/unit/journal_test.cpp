// The journal with the plug-in: off by default and then leaving its file
// alone; on, one whole line per report behind the format's header and the
// session's start; read back into the list after a restart of the host;
// bounded by its size with one previous file; whole lines or none under the
// platform layer's faults; nothing read or written after pre-shutdown. On
// the virtual clock.
#include "recent_changes/journal.h"
#include "recent_changes/recent_changes.h"
#include "support/file_folder_fixture.h"
#include "support/platform_faults.h"
#include "tracking/tracked_types.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace platformfaults;

const std::string HEADER = std::string(JOURNAL_HEADER) + "\r\n";
constexpr int64_t START_TIME = 1767603600;  // the simulated host's wall clock when a test starts

StoredValue wide(const std::u16string& text) { return StoredValue::wideText(text); }

// The file's lines, without their line breaks; a last line without one ends in "(cut)".
std::vector<std::string> linesOf(const std::string& bytes)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            out.push_back(bytes.substr(at) + "(cut)");
            break;
        }
        out.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

std::string reportLine(int64_t time, ContactHandle contact, const char* name, const char* type, const char* oldValue,
                       const char* newValue, const char* message = "")
{
    char handle[24];
    std::snprintf(handle, sizeof handle, "0x%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(contact)));
    return "R\t" + std::to_string(time) + "\t" + handle + "\t" + name + "\t" + type + "\tc\t" + oldValue + "\t" +
           newValue + "\t" + message;
}

std::vector<std::u16string> keptValues()
{
    std::vector<RecentChangePtr> kept;
    copyRecentChanges(0, kept);
    std::vector<std::u16string> out;
    for (const RecentChangePtr& change : kept) out.push_back(change->newValue);
    return out;
}

class Journal : public FileFolderFixture {
protected:
    ContactHandle ann = nullptr, bob = nullptr;

    void SetUp() override
    {
        FileFolderFixture::SetUp();
        if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    }

    std::u16string journalFile() const { return at(u"Profile\\Log\\kestrine-journal.txt"); }
    std::u16string previousFile() const { return at(u"Profile\\Log\\kestrine-journal.old.txt"); }
    std::string journal() const { return contents(journalFile()); }
    void putJournal(const std::string& bytes, bool previous = false) const
    {
        const fs::path file = onDisk(previous ? previousFile() : journalFile());
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    // The host's first start: ann and bob online on an online ICQ, the
    // journal on unless told otherwise.
    void begin(bool journalOn = true, const std::function<void()>& prepare = {})
    {
        host.setProfilePath(std::string(base_.begin(), base_.end()) + "Profile");
        CompanionSet companions;
        companions.historyEvents = true;
        useCompanions(companions);
        addFullProtocol();
        ann = addContact("ann", "ICQ");
        bob = addContact("bob", "ICQ");
        host.setDisplayName(ann, "Ann Smith");
        for (ContactHandle c : {ann, bob}) host.database.write(c, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
        if (journalOn) host.database.write(nullptr, "Kestrine", JOURNAL_ON_KEY, StoredValue::byte(1));
        if (prepare) prepare();
        startPlugin();
    }

    // The user closes the host and starts it again on the same profile.
    void restart()
    {
        host.restart();
        host.setOwnStatus("ICQ", STATUS_ONLINE);
        startPlugin();
    }

    void nick(ContactHandle contact, const std::u16string& value)
    {
        write(contact, "ICQ", "Nick", wide(value));
        wait(5000);
    }
};

TEST_F(Journal, OffByDefaultItWritesNothingAndLeavesItsFileAlone)
{
    const std::string earlier = HEADER + "S\t1\r\n" + reportLine(2, nullptr, "x", "NickHistory", "a", "b") + "\r\n";
    begin(false, [&] { putJournal(earlier); });
    EXPECT_TRUE(keptValues().empty()) << "nothing read back";
    nick(ann, u"Annie");
    host.shutdown();
    EXPECT_EQ(journal(), earlier);
    StoredValue stored;
    EXPECT_FALSE(host.database.read(nullptr, "Kestrine", JOURNAL_ON_KEY, stored)) << "the default is not written";

    host.reset();
    fs::remove_all(onDisk(journalFile()).parent_path());
    begin(false);
    nick(ann, u"Annie");
    EXPECT_FALSE(fs::exists(onDisk(journalFile())));
    EXPECT_FALSE(fs::exists(onDisk(journalFile()).parent_path())) << "not even its folder is made";
}

TEST_F(Journal, EachReportIsOneLineBehindTheHeaderAndTheSessionsStart)
{
    begin();
    nick(ann, u"Annie");
    host.setDisplayName(bob, "Robert");
    write(bob, "ICQ", "Status", StoredValue::word(STATUS_AWAY));
    write(bob, "CList", "StatusMsg", wide(u"out\tfor lunch"));
    wait(5000);
    EXPECT_EQ(linesOf(journal()),
              (std::vector<std::string>{
                  JOURNAL_HEADER,
                  "S\t" + std::to_string(START_TIME),
                  reportLine(START_TIME + 3, ann, "Ann Smith", "NickHistory", "<empty>", "Annie"),
                  reportLine(START_TIME + 8, bob, "Robert", "StatusHistory", "Offline", "Away", "out\\tfor lunch"),
                  reportLine(START_TIME + 8, bob, "Robert", "SMH", "<empty>", "out\\tfor lunch"),
              }));
}

TEST_F(Journal, AfterARestartTheListHoldsTheReportsOfBeforeMarkedAsEarlier)
{
    begin();
    nick(ann, u"Annie");
    nick(bob, u"Bobby");
    restart();
    std::vector<RecentChangePtr> kept;
    copyRecentChanges(0, kept);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->newValue, u"Bobby");
    EXPECT_EQ(kept[0]->contact, bob) << "the database keeps its handles";
    EXPECT_EQ(kept[1]->contactName, u"Ann Smith");
    EXPECT_EQ(kept[1]->time, START_TIME + 3);
    for (const RecentChangePtr& change : kept) {
        EXPECT_TRUE(change->earlierSession);
        EXPECT_FALSE(change->contactGone);
    }
    const std::vector<RecentChangesSession> sessions = recentChangesSessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].firstSequence, 1u);
    EXPECT_EQ(sessions[0].time, START_TIME);
    EXPECT_EQ(sessions[1].firstSequence, 3u) << "this session starts after what was read back";
    nick(ann, u"Ann again");
    EXPECT_EQ(keptValues(), (std::vector<std::u16string>{u"Ann again", u"Bobby", u"Annie"}));
    kept.clear();
    copyRecentChanges(0, kept);
    EXPECT_FALSE(kept[0]->earlierSession);
    EXPECT_EQ(kept[0]->sequence, 3u);
    EXPECT_EQ(linesOf(journal()).size(), 1 + 2 + 2 + 1u) << "header, two sessions, three reports";
}

TEST_F(Journal, AReportOfAContactTheHostNoLongerHasKeepsTheNameItHadThen)
{
    begin();
    nick(ann, u"Annie");
    host.restart();
    // Read back into a host whose database no longer has the contact.
    const std::string bytes = journal();
    host.reset();
    putJournal(bytes);
    host.setProfilePath(std::string(base_.begin(), base_.end()) + "Profile");
    host.database.write(nullptr, "Kestrine", JOURNAL_ON_KEY, StoredValue::byte(1));
    startPlugin();
    std::vector<RecentChangePtr> kept;
    copyRecentChanges(0, kept);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0]->contactGone);
    EXPECT_EQ(kept[0]->contactName, u"Ann Smith");
}

TEST_F(Journal, OnlyTheNewestReportsUpToTheLimitAreReadBack)
{
    begin(true, [&] { host.database.write(nullptr, "Kestrine", "RecentChangesLimit", StoredValue::dword(2)); });
    for (const char16_t* value : {u"one", u"two", u"three"}) nick(ann, value);
    restart();
    EXPECT_EQ(keptValues(), (std::vector<std::u16string>{u"three", u"two"}));
    EXPECT_EQ(linesOf(journal()).size(), 1 + 2 + 3u) << "the file keeps them all";
}

TEST_F(Journal, DamagedForeignAndCutLinesAreSkippedAndCounted)
{
    begin(true, [&] {
        putJournal(HEADER + "S\t5\r\n" + reportLine(6, ann, "Ann", "NickHistory", "a", "first") + "\r\n" +
                   "a line of someone else's\r\n" + reportLine(7, ann, "Ann", "NoSuchHistory", "a", "b") + "\r\n" +
                   reportLine(8, ann, "Ann", "NickHistory", "a", "second") + "\r\n" + "R\t9\t0x1\tAn");
    });
    EXPECT_EQ(keptValues(), (std::vector<std::u16string>{u"second", u"first"}));
    EXPECT_EQ(journalLinesSkipped(), 3u);
    nick(ann, u"third");
    const std::vector<std::string> lines = linesOf(journal());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "R\t9\t0x1\tAn") << "the cut line stays, ended";
    EXPECT_EQ(lines.back().substr(0, 2), "R\t") << "the next line starts a line of its own";
}

TEST_F(Journal, AFileOfAnotherVersionIsNotReadNorAppendedToButKeptAsThePreviousOne)
{
    const std::string other = "Kestrine journal 2\r\nsomething newer\r\n";
    begin(true, [&] { putJournal(other); });
    EXPECT_TRUE(keptValues().empty());
    nick(ann, u"Annie");
    EXPECT_EQ(contents(previousFile()), other);
    const std::vector<std::string> lines = linesOf(journal());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], JOURNAL_HEADER);
}

TEST_F(Journal, AFullFileRollsOverKeepingOnePreviousFile)
{
    begin(true, [&] { host.database.write(nullptr, "Kestrine", JOURNAL_SIZE_KEY, StoredValue::dword(JOURNAL_LEAST_SIZE)); });
    const std::u16string big(1000, u'x');
    for (int i = 0; i < 40; ++i) nick(i % 2 ? ann : bob, big + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
    const std::string current = journal(), previous = contents(previousFile());
    EXPECT_LE(current.size(), JOURNAL_LEAST_SIZE);
    EXPECT_LE(previous.size(), JOURNAL_LEAST_SIZE);
    EXPECT_GT(previous.size(), JOURNAL_LEAST_SIZE / 2) << "it was filled before it rolled over";
    EXPECT_EQ(current.substr(0, HEADER.size()), HEADER);
    EXPECT_EQ(previous.substr(0, HEADER.size()), HEADER);
    // Both files are read back, the previous one first.
    size_t reports = 0;
    for (const std::string& file : {current, previous})
        for (const std::string& line : linesOf(file)) reports += line.compare(0, 2, "R\t") == 0;
    restart();
    EXPECT_EQ(keptValues().size(), reports);
    EXPECT_EQ(keptValues().front(), big + u"n") << "the newest first";
}

// One report meeting a fault of the platform layer: its line lands whole or
// not at all, and the next report's line lands whole after what was there.
TEST_F(Journal, UnderFaultsALineLandsWholeOrNotAtAllAndTheNextLands)
{
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        bool lineLands;
    };
    const Case cases[] = {
        {"the file cannot be opened", {{OPEN_FILE}}, false},
        {"the disk is full", {{WRITE_FILE, 0, 0}}, false},
        {"the disk fills inside the line", {{WRITE_FILE, 0, 9}}, false},
        {"its folder cannot be made, but it is there", {{MAKE_FOLDER}}, true},
        {"closing fails after the line landed", {{CLOSE_FILE}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        begin();
        nick(ann, u"before");
        const std::string before = journal();
        {
            InjectedFaults faults(c.faults);
            nick(ann, u"faulted");
            EXPECT_GT(faults.faultsMet(), 0);
        }
        const std::string after = journal();
        if (c.lineLands) EXPECT_GT(after.size(), before.size());
        else EXPECT_EQ(after, before);
        nick(ann, u"after");
        const std::vector<std::string> lines = linesOf(journal());
        EXPECT_EQ(lines.back(), reportLine(START_TIME + 13, ann, "Ann Smith", "NickHistory", "faulted", "after"));
        EXPECT_EQ(lines.size(), linesOf(after).size() + 1);
        host.shutdown();
        host.joinThreads();
    }
}

TEST_F(Journal, ALineLeftCutByADoubleFaultIsEndedBeforeTheNext)
{
    begin();
    nick(ann, u"before");
    const std::string before = journal();
    {
        InjectedFaults faults{{WRITE_FILE, 0, 9}, {CUT_FILE}};
        nick(ann, u"faulted");
    }
    const std::string cut = journal();
    ASSERT_EQ(cut.size(), before.size() + 9);
    nick(ann, u"after");
    EXPECT_EQ(journal(), cut + "\r\n" + reportLine(START_TIME + 13, ann, "Ann Smith", "NickHistory", "faulted", "after") + "\r\n");
}

TEST_F(Journal, AfterPreShutdownNothingIsReadOrWritten)
{
    begin();
    nick(ann, u"Annie");
    host.shutdown();
    const std::string before = journal();
    const char16_t* variables[] = {u"old", u"a", u"new", u"late"};
    noteRecentChange({ann, TYPE_NICKNAME, false, variables, 4, 0, nullptr});
    setJournalOn(true);
    startJournalAfresh();
    EXPECT_FALSE(journalIsOn());
    EXPECT_EQ(journal(), before);
}

TEST_F(Journal, TheSwitchStopsAndStartsItAndClearStartsItAfresh)
{
    begin(false);
    nick(ann, u"not journaled");
    setJournalOn(true);
    StoredValue stored;
    ASSERT_TRUE(host.database.read(nullptr, "Kestrine", JOURNAL_ON_KEY, stored));
    EXPECT_EQ(stored.number, 1u);
    nick(ann, u"journaled");
    setJournalOn(false);
    nick(ann, u"off again");
    const std::vector<std::string> lines = linesOf(journal());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 2), "S\t") << "switched on: this session's start";
    EXPECT_EQ(lines[2], reportLine(START_TIME + 3 + 5, ann, "Ann Smith", "NickHistory", "not journaled", "journaled"));
    ASSERT_TRUE(host.database.read(nullptr, "Kestrine", JOURNAL_ON_KEY, stored));
    EXPECT_EQ(stored.number, 0u);

    setJournalOn(true);
    putJournal(HEADER + "old\r\n", true);
    clearRecentChanges();
    EXPECT_TRUE(keptValues().empty());
    EXPECT_FALSE(fs::exists(onDisk(previousFile())));
    EXPECT_EQ(linesOf(journal()).size(), 2u) << "the header and this session's start, afresh";
}

// A file operation per report would cost more than the report: a burst's
// lines wait for one append, and none is lost to shutdown.
TEST_F(Journal, ABurstIsWrittenInOneAppendAndTheLastLinesBeforeShutdown)
{
    begin();
    std::vector<ContactHandle> many;
    for (int i = 0; i < 30; ++i) many.push_back(addContact("c" + std::to_string(i), "ICQ"));
    nick(ann, u"first");
    const size_t linesBefore = linesOf(journal()).size();
    {
        InjectedFaults opens{{OPEN_FILE, 1000}};  // counts the opens, fails none
        for (ContactHandle c : many) host.database.write(c, "ICQ", "Nick", wide(u"burst"));
        hostclock::settle();
        wait(3000);  // every examination runs
        EXPECT_EQ(linesOf(journal()).size(), linesBefore) << "the lines wait a moment";
        wait(JOURNAL_WRITE_DELAY_MS);
        EXPECT_EQ(1000 - state().passing[OPEN_FILE].load(), 1) << "one append for the burst";
    }
    EXPECT_EQ(linesOf(journal()).size(), linesBefore + many.size());
    nick(ann, u"last");
    write(bob, "ICQ", "Nick", wide(u"at shutdown"));
    wait(3000);  // reported, not yet written
    host.shutdown();
    const std::string last = linesOf(journal()).back();
    EXPECT_NE(last.find("\tbob\tNickHistory\tc\t<empty>\tat shutdown\t"), std::string::npos) << last;
}

}  // namespace
