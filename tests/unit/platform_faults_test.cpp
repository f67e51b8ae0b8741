// The platform layer's system calls made to fail one at a time: the table
// itself, the append to a file, the making of folders, events and locks, and
// the log output on top of them. For every fault the checks are the same:
// nothing crashes, the failure is not reported as success, nothing is left
// open or unfreed, and once the fault is lifted the next call works whole.
// The native build runs posix.cpp, the Windows build (under Wine) win32.cpp.
#include "options/type_options.h"
#include "outputs/log_file.h"
#include "platform/seams.h"
#include "support/file_folder_fixture.h"
#include "support/platform_faults.h"
#include "support/plugin_fixture.h"
#include "tracking/tracked_types.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace platformfaults;

const std::string FIRST = "first\r\n";
const std::string SECOND = "second line\r\n";  // 13 bytes
const std::string THIRD = "third\r\n";

class PlatformFaults : public FileFolderFixture {
protected:
    void TearDown() override
    {
        platformRestoreSystemCalls();
        FileFolderFixture::TearDown();
    }

    static void replaceFile(const std::u16string& hostPath, const std::string& bytes)
    {
        fs::create_directories(onDisk(hostPath).parent_path());
        std::ofstream(onDisk(hostPath), std::ios::binary | std::ios::trunc) << bytes;
    }

    static bool append(const std::u16string& hostPath, const std::string& bytes, bool* partLeft = nullptr)
    {
        return platformAppendToFile(hostPath.c_str(), bytes.data(), bytes.size(), partLeft);
    }

};

// Every call the primitives make can be made to fail, under one name each.
TEST_F(PlatformFaults, EveryCallOfTheTableHasAStandInAndEveryStandInItsCall)
{
    std::set<std::string> table;
    for (const char* name = platformNextSystemCall(nullptr); name; name = platformNextSystemCall(name)) {
        EXPECT_TRUE(table.insert(name).second) << name << " is in the table twice";
        EXPECT_NE(platformOriginalSystemCall(name), nullptr) << name;
    }
    std::set<std::string> faulted;
    std::set<int> operations;
    for (const StandIn& standIn : standIns()) {
        faulted.insert(standIn.name);
        operations.insert(standIn.operation);
    }
    EXPECT_EQ(faulted, table);
    EXPECT_EQ(operations.size(), static_cast<size_t>(OPERATION_COUNT)) << "an operation without a stand-in";

    EXPECT_FALSE(platformSetSystemCall("no such call", standIns().front().function));
    EXPECT_FALSE(platformSetSystemCall(nullptr, standIns().front().function));
    EXPECT_EQ(platformOriginalSystemCall("no such call"), nullptr);
    EXPECT_EQ(platformNextSystemCall("no such call"), nullptr);
}

// A null replacement puts back the system's own call of that row only.
TEST_F(PlatformFaults, ANullReplacementPutsBackTheSystemsOwnCall)
{
    const std::u16string file = at(u"kestrine.log");
    replaceFile(file, FIRST);
    InjectedFaults faults{{OPEN_FILE}, {CREATE_EVENT}};
    EXPECT_FALSE(append(file, SECOND));
    for (const StandIn& standIn : standIns()) {
        if (standIn.operation == OPEN_FILE) {
            ASSERT_TRUE(platformSetSystemCall(standIn.name, nullptr));
        }
    }
    EXPECT_TRUE(append(file, SECOND));
    EXPECT_EQ(contents(file), FIRST + SECOND);
    EXPECT_EQ(faults.faultsMet(), 1) << "the open met its fault once, before it was put back";
    AutoResetEvent event;
    event.signal();
    EXPECT_FALSE(event.wait(0)) << "the other row kept its stand-in";
    EXPECT_EQ(faults.faultsMet(), 2);
}

// One append meeting a fault, in a file that holds one line already.
struct AppendFault {
    const char* name;
    std::vector<Fault> faults;
    bool appended;       // what the append says
    std::string before;  // the file before the call
    std::string after;   // the file after it
};

std::ostream& operator<<(std::ostream& out, const AppendFault& row) { return out << row.name; }

const AppendFault appendFaults[] = {
    {"the file cannot be opened", {{OPEN_FILE}}, false, FIRST, FIRST},
    {"the file cannot be created", {{OPEN_FILE}}, false, "", ""},
    {"the disk is full", {{WRITE_FILE, 0, 0}}, false, FIRST, FIRST},
    {"the disk fills inside the line: it is cut back", {{WRITE_FILE, 0, 5}}, false, FIRST, FIRST},
    {"the disk fills one byte short", {{WRITE_FILE, 0, SECOND.size() - 1}}, false, FIRST, FIRST},
    {"the disk fills inside the first line of a new file", {{WRITE_FILE, 0, 5}}, false, "", ""},
    {"the disk has room for the line exactly", {{WRITE_FILE, 0, SECOND.size()}}, true, FIRST, FIRST + SECOND},
    {"the size cannot be learned, and the line fits", {{FILE_SIZE}}, true, FIRST, FIRST + SECOND},
    {"closing fails after the line landed: it may not have", {{CLOSE_FILE}}, false, FIRST, FIRST + SECOND},
    {"the disk is full, and closing fails too", {{WRITE_FILE, 0, 0}, {CLOSE_FILE}}, false, FIRST, FIRST},
};

class AppendFaults : public PlatformFaults, public ::testing::WithParamInterface<AppendFault> {};

// The bytes land whole or not at all, the append says which, nothing stays
// open, and with the fault lifted the next line lands whole after them.
TEST_P(AppendFaults, TheLineLandsWholeOrNotAtAllAndTheNextOneLands)
{
    const AppendFault& row = GetParam();
    const std::u16string file = at(u"Logs\\kestrine.log");
    if (row.before.empty()) fs::create_directories(onDisk(file).parent_path());
    else replaceFile(file, row.before);

    InjectedFaults faults(row.faults);
    bool partLeft = true;
    EXPECT_EQ(append(file, SECOND, &partLeft), row.appended);
    EXPECT_FALSE(partLeft) << "nothing of the line was left behind";
    EXPECT_GT(faults.faultsMet(), 0) << "the fault was never met";
    faults.lift();
    EXPECT_EQ(contents(file), row.after);
    EXPECT_FALSE(heldOpen(onDisk(file))) << "the file was left open";

    EXPECT_TRUE(append(file, THIRD));
    EXPECT_EQ(contents(file), row.after + THIRD);
    EXPECT_FALSE(heldOpen(onDisk(file)));
}

INSTANTIATE_TEST_SUITE_P(Rows, AppendFaults, ::testing::ValuesIn(appendFaults));

// When the system will not cut the file back, or its size is unknown, a
// half line cannot be taken back: the append says it failed and that part
// of the bytes may be left, and the next line still lands.
struct UncutFault {
    const char* name;
    std::vector<Fault> faults;
};

std::ostream& operator<<(std::ostream& out, const UncutFault& row) { return out << row.name; }

const UncutFault uncutFaults[] = {
    {"the disk fills inside the line, and the cut-back fails", {{WRITE_FILE, 0, 5}, {CUT_FILE}}},
    {"the disk fills inside the line, and the size is unknown", {{WRITE_FILE, 0, 5}, {FILE_SIZE}}},
};

class UncutFaults : public PlatformFaults, public ::testing::WithParamInterface<UncutFault> {};

TEST_P(UncutFaults, TheAppendSaysItFailedAndTheNextLineLands)
{
    const std::u16string file = at(u"kestrine.log");
    replaceFile(file, FIRST);
    InjectedFaults faults(GetParam().faults);
    bool partLeft = false;
    EXPECT_FALSE(append(file, SECOND, &partLeft));
    EXPECT_TRUE(partLeft);
    faults.lift();
    EXPECT_FALSE(heldOpen(onDisk(file))) << "the file was left open";
    EXPECT_TRUE(append(file, THIRD));
    const std::string bytes = contents(file);
    EXPECT_EQ(bytes.substr(0, FIRST.size()), FIRST);
    ASSERT_GE(bytes.size(), FIRST.size() + THIRD.size());
    EXPECT_EQ(bytes.substr(bytes.size() - THIRD.size()), THIRD);
}

INSTANTIATE_TEST_SUITE_P(Rows, UncutFaults, ::testing::ValuesIn(uncutFaults));

// A file put in place of another: on every fault the earlier file stays as
// it was and no temporary file is left beside it; without one the new bytes
// are there whole.
struct ReplaceFault {
    const char* name;
    std::vector<Fault> faults;
    bool replaced;
};

std::ostream& operator<<(std::ostream& out, const ReplaceFault& row) { return out << row.name; }

const ReplaceFault replaceFaults[] = {
    {"no fault", {}, true},
    {"the temporary file cannot be made", {{OPEN_FILE}}, false},
    {"the disk is full", {{WRITE_FILE, 0, 0}}, false},
    {"the disk fills inside the bytes", {{WRITE_FILE, 0, 7}}, false},
    {"closing fails after the bytes were taken", {{CLOSE_FILE}}, false},
    {"the new file cannot take the old one's place", {{MOVE_FILE}}, false},
    {"nor can the temporary file be deleted then", {{MOVE_FILE}, {DELETE_FILE}}, false},
};

class ReplaceFaults : public PlatformFaults, public ::testing::WithParamInterface<ReplaceFault> {};

TEST_P(ReplaceFaults, TheEarlierFileStaysWholeUnlessTheNewOneIsWrittenWhole)
{
    const ReplaceFault& row = GetParam();
    const std::u16string file = at(u"Saved\\changes.csv");
    const std::u16string fresh = file + u".kestrine-new";
    const std::string earlier = "the earlier file, which must not be lost\r\n";
    const std::string later(5000, 'x');
    replaceFile(file, earlier);
    {
        InjectedFaults faults(row.faults);
        EXPECT_EQ(platformReplaceFile(file.c_str(), later.data(), later.size()), row.replaced);
        if (!row.faults.empty()) {
            EXPECT_GT(faults.faultsMet(), 0) << "the fault was never met";
        }
    }
    EXPECT_EQ(contents(file), row.replaced ? later : earlier);
    EXPECT_FALSE(heldOpen(onDisk(file)));
    if (row.faults.size() < 2) {
        EXPECT_FALSE(fs::exists(onDisk(fresh))) << "the temporary file was left";
    }
    // Once the disk takes them, the bytes take the file's place after all.
    EXPECT_TRUE(platformReplaceFile(file.c_str(), later.data(), later.size()));
    EXPECT_EQ(contents(file), later);
    EXPECT_FALSE(fs::exists(onDisk(fresh)));
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplaceFaults, ::testing::ValuesIn(replaceFaults));

TEST_F(PlatformFaults, AFileIsReadFromItsPlaceAndANonFileIsNoneToRead)
{
    const std::u16string file = at(u"Read\\journal.txt");
    replaceFile(file, "0123456789");
    uint64_t size = 0;
    ASSERT_TRUE(platformFileSize(file.c_str(), &size));
    EXPECT_EQ(size, 10u);
    struct Row {
        const char* name;
        uint64_t offset;
        size_t size;
        std::string read;
    };
    const Row rows[] = {
        {"the whole file", 0, 10, "0123456789"},
        {"from a place", 4, 3, "456"},
        {"more than there is", 7, 10, "789"},
        {"at the end", 10, 4, ""},
        {"beyond the end", 20, 4, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string buffer(row.size, '\0');
        size_t read = 99;
        EXPECT_TRUE(platformReadFile(file.c_str(), row.offset, &buffer[0], buffer.size(), &read));
        EXPECT_EQ(buffer.substr(0, read), row.read);
    }
    const std::u16string folder = at(u"Read");
    const std::u16string missing = at(u"Read\\none.txt");
    for (const std::u16string& none : {folder, missing}) {
        size_t read = 99;
        char byte;
        EXPECT_FALSE(platformFileSize(none.c_str(), &size));
        EXPECT_FALSE(platformReadFile(none.c_str(), 0, &byte, 1, &read));
        EXPECT_EQ(read, 0u);
    }
    {
        InjectedFaults faults{{READ_FILE}};
        char buffer[4];
        size_t read = 99;
        EXPECT_FALSE(platformReadFile(file.c_str(), 0, buffer, sizeof buffer, &read)) << "a failed read is no end";
        EXPECT_EQ(read, 0u);
        EXPECT_EQ(faults.faultsMet(), 1);
    }
    {
        InjectedFaults faults{{OPEN_FILE}};
        EXPECT_FALSE(platformFileSize(file.c_str(), &size));
    }
    EXPECT_FALSE(heldOpen(onDisk(file)));
}

TEST_F(PlatformFaults, AFileIsMovedInPlaceOfAnotherAndDeleted)
{
    const std::u16string from = at(u"Moved\\new.txt"), to = at(u"Moved\\old.txt");
    replaceFile(from, "new");
    replaceFile(to, "old");
    {
        InjectedFaults faults{{MOVE_FILE}};
        EXPECT_FALSE(platformMoveFile(from.c_str(), to.c_str()));
    }
    EXPECT_EQ(contents(from), "new");
    EXPECT_EQ(contents(to), "old");
    EXPECT_TRUE(platformMoveFile(from.c_str(), to.c_str()));
    EXPECT_FALSE(fs::exists(onDisk(from)));
    EXPECT_EQ(contents(to), "new");
    {
        InjectedFaults faults{{DELETE_FILE}};
        EXPECT_FALSE(platformDeleteFile(to.c_str()));
        EXPECT_TRUE(fs::exists(onDisk(to)));
    }
    EXPECT_TRUE(platformDeleteFile(to.c_str()));
    EXPECT_FALSE(fs::exists(onDisk(to)));
    EXPECT_TRUE(platformDeleteFile(to.c_str())) << "no file there afterwards, as before";
    EXPECT_FALSE(platformDeleteFile(at(u"Moved").c_str())) << "a folder is no file to delete";
}

TEST_F(PlatformFaults, FoldersThatCannotBeMadeAreReportedMissingAndAreMadeLater)
{
    struct Row {
        const char* name;
        bool madeBefore;  // the folders exist before the call
        bool made;        // what the call says
    };
    const Row rows[] = {
        {"no folder can be made", false, false},
        {"the folders are there already", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::u16string path = at(std::u16string(u"Made\\") + (row.madeBefore ? u"Before" : u"Later") + u"\\Deep");
        if (row.madeBefore) fs::create_directories(onDisk(path));
        InjectedFaults faults{{MAKE_FOLDER}};
        EXPECT_EQ(platformCreateFolders(path.c_str()), row.made);
        EXPECT_GT(faults.faultsMet(), 0);
        EXPECT_EQ(fs::is_directory(onDisk(path)), row.madeBefore);
        faults.lift();
        EXPECT_TRUE(platformCreateFolders(path.c_str()));
        EXPECT_TRUE(fs::is_directory(onDisk(path)));
    }
}

// An event or a lock the system could not create fails safely: the event
// never reports a signal, the lock says it is not there, and the next one
// made once the system has them again works.
TEST_F(PlatformFaults, EventsAndLocksTheSystemCannotCreateSaySoAndTheNextOnesWork)
{
    {
        InjectedFaults faults{{CREATE_EVENT}};
        AutoResetEvent event;
        EXPECT_EQ(faults.faultsMet(), 1);
        event.signal();
        EXPECT_FALSE(event.wait(0)) << "a signal reported by an event that does not exist";
        EXPECT_FALSE(event.wait(1));
        ReentrantLock lock;
        EXPECT_TRUE(lock.created()) << "a lock needs no event";
    }
    {
        InjectedFaults faults{{CREATE_LOCK}};
        ReentrantLock lock;
        EXPECT_EQ(faults.faultsMet(), 1);
        EXPECT_FALSE(lock.created());
        lock.enter();
        lock.leave();
        AutoResetEvent event;
        event.signal();
        EXPECT_TRUE(event.wait(0)) << "an event needs no lock";
    }
    AutoResetEvent event;
    event.signal();
    EXPECT_TRUE(event.wait(0));
    EXPECT_FALSE(event.wait(0)) << "it reset itself";
    ReentrantLock lock;
    EXPECT_TRUE(lock.created());
    lock.enter();
    lock.enter();
    lock.leave();
    lock.leave();
}

// The log output over a failing platform: no line, no half line, every
// block of the host's given back, and the next line written whole once the
// file can be written again.
class LogOutputFaults : public PlatformFaults {
protected:
    void start(const std::u16string& file)
    {
        const std::string prefix = std::string(trackedTypes[TYPE_NICKNAME].name) + "_";
        host.database.write(nullptr, "Kestrine", prefix + "FileName", StoredValue::wideText(file));
        host.database.write(nullptr, "Kestrine", prefix + "FileTemplateChanged", StoredValue::wideText(u"%new%"));
        host.database.write(nullptr, "Kestrine", prefix + "FileTrackChanges", StoredValue::byte(1));
        addFullProtocol();
        ann = addContact("ann", "ICQ");
        startPlugin();
    }

    void log(const std::u16string& text, int typeIndex = TYPE_NICKNAME)
    {
        const char16_t* variables[] = {u"old", u"<empty>", u"new", text.c_str()};
        writeLogLine(ann, typeIndex, false, variables, 4);
    }

    ContactHandle ann = nullptr;
};

TEST_F(LogOutputFaults, ALineThatCannotBeWrittenLeavesNothingAndTheNextIsWrittenWhole)
{
    struct Row {
        const char* name;
        std::vector<Fault> faults;
        const char16_t* file;  // below the test's folder
        bool fileBefore;       // the file holds FIRST before the line
    };
    const Row rows[] = {
        {"the file cannot be opened", {{OPEN_FILE}}, u"Open\\kestrine.log", true},
        {"the disk is full", {{WRITE_FILE, 0, 0}}, u"Full\\kestrine.log", true},
        {"the disk fills inside the line", {{WRITE_FILE, 0, 4}}, u"Filling\\kestrine.log", true},
        {"its folders cannot be made", {{MAKE_FOLDER}}, u"New\\Deeper\\kestrine.log", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.reset();
        const std::u16string file = at(row.file);
        if (row.fileBefore) replaceFile(file, FIRST);
        start(file);
        const HostBlockCount blocks;
        {
            InjectedFaults faults(row.faults);
            log(u"second line");
            EXPECT_GT(faults.faultsMet(), 0) << "the fault was never met";
        }
        blocks.expectAllReturned();
        if (row.fileBefore) {
            EXPECT_FALSE(heldOpen(onDisk(file))) << "the file was left open";
            EXPECT_EQ(contents(file), FIRST);
        } else {
            EXPECT_FALSE(fs::exists(onDisk(file)));
        }

        log(u"third");
        EXPECT_EQ(contents(file), (row.fileBefore ? FIRST : std::string()) + THIRD);
        blocks.expectAllReturned();
        host.shutdown();
        host.joinThreads();
    }
}

// A line the disk cut short, in a file that could not be cut back, stays
// there; the next line begins with a line break of its own, so it starts a
// line, and the line after it needs none.
TEST_F(LogOutputFaults, TheLineAfterALineLeftCutShortStartsALineOfItsOwn)
{
    for (const UncutFault& row : uncutFaults) {
        SCOPED_TRACE(row.name);
        host.reset();
        const std::u16string file = at(u"Cut\\kestrine.log");
        replaceFile(file, FIRST);
        start(file);
        {
            InjectedFaults faults(row.faults);
            log(u"second line");
        }
        const std::string cut = contents(file);
        ASSERT_GT(cut.size(), FIRST.size()) << "part of the line stayed in the file";
        ASSERT_LT(cut.size(), FIRST.size() + SECOND.size());

        log(u"third");
        log(u"fourth");
        EXPECT_EQ(contents(file), cut + "\r\n" + THIRD + "fourth\r\n");
        host.shutdown();
        host.joinThreads();
    }
}

// The mark belongs to the file whose line was cut: a line to another file
// meanwhile starts as ever, and the cut file's next line still starts a line
// of its own.
TEST_F(LogOutputFaults, TheMarkOfALineLeftCutShortStaysWithItsFile)
{
    const std::u16string file = at(u"Cut\\kestrine.log");
    const std::u16string other = at(u"Other\\kestrine.log");
    replaceFile(file, FIRST);
    const std::string prefix = std::string(trackedTypes[TYPE_STATUS_MESSAGE].name) + "_";
    host.database.write(nullptr, "Kestrine", prefix + "FileName", StoredValue::wideText(other));
    host.database.write(nullptr, "Kestrine", prefix + "FileTemplateChanged", StoredValue::wideText(u"%new%"));
    host.database.write(nullptr, "Kestrine", prefix + "FileTrackChanges", StoredValue::byte(1));
    start(file);
    {
        InjectedFaults faults(uncutFaults[0].faults);
        log(u"second line");
    }
    const std::string cut = contents(file);
    ASSERT_GT(cut.size(), FIRST.size()) << "part of the line stayed in the file";

    log(u"elsewhere", TYPE_STATUS_MESSAGE);
    EXPECT_EQ(contents(other), "elsewhere\r\n");
    log(u"third");
    EXPECT_EQ(contents(file), cut + "\r\n" + THIRD);
}

}  // namespace
