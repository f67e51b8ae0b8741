// File logging: which reports reach the file, the bytes of a line, the
// folders along the path, and paths that cannot be written. Every test works
// in a temporary folder of its own; in the native build the host's drive
// letters are mapped below it.
#include "host/profile_paths.h"
#include "options/options_table.h"
#include "options/type_options.h"
#include "outputs/log_file.h"
#include "platform/seams.h"
#include "support/file_folder_fixture.h"
#include "support/log_reader.h"
#include "support/plugin_fixture.h"
#include "tracking/tracked_types.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

StoredValue wide(const std::u16string& text) { return StoredValue::wideText(text); }

class LogFile : public FileFolderFixture {
protected:
    // The file options of a type; they are read at start-up, so they go in before.
    void track(int typeIndex, const std::u16string& file, const std::u16string& changed = u"%new%",
               const std::u16string& removed = u"removed %old%", uint8_t changes = 1, uint8_t removes = 1)
    {
        std::string prefix = std::string(trackedTypes[typeIndex].name) + "_";
        host.database.write(nullptr, "Kestrine", prefix + "FileName", wide(file));
        host.database.write(nullptr, "Kestrine", prefix + "FileTemplateChanged", wide(changed));
        host.database.write(nullptr, "Kestrine", prefix + "FileTemplateRemoved", wide(removed));
        host.database.write(nullptr, "Kestrine", prefix + "FileTrackChanges", StoredValue::byte(changes));
        host.database.write(nullptr, "Kestrine", prefix + "FileTrackRemoves", StoredValue::byte(removes));
    }

    // An online ICQ contact "ann", then the plug-in.
    void start()
    {
        addFullProtocol();
        ann = addContact("ann", "ICQ");
        host.database.write(ann, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
        startPlugin();
    }

    // Back to a fresh host, for the next row of a table.
    void restart()
    {
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.joinThreads();
        host.reset();
    }

    // A report handed straight to the file output.
    void log(int typeIndex, const std::u16string& newText, bool isRemoval = false)
    {
        const char16_t* variables[] = {u"old", u"<empty>", u"new", newText.c_str()};
        writeLogLine(ann, typeIndex, isRemoval, variables, 4);
    }

    // Every entry below the test's folder with its size (-1 for anything but a regular file).
    std::map<std::string, intmax_t> snapshot() const
    {
        std::map<std::string, intmax_t> out;
        for (const auto& entry : fs::recursive_directory_iterator(folder_))
            out[entry.path().string()] = entry.is_regular_file() ? static_cast<intmax_t>(entry.file_size()) : -1;
        return out;
    }

    ContactHandle ann = nullptr;
};

// Each line of the file in its form: byte for byte below 256, lossless where
// a character from 256 up is; read back with the documented rule.
TEST_F(LogFile, EachLineIsStoredInItsFormAndReadsBackAsItsText)
{
    std::u16string latin1;
    std::string latin1Bytes;
    for (int c = 1; c < 256; ++c) {
        if (c == '\n' || c == '\r') continue;
        latin1 += static_cast<char16_t>(c);
        latin1Bytes += static_cast<char>(c);
    }
    struct Row {
        const char* name;
        std::u16string text;
        std::string bytes;
        const char16_t* readsAs;  // null: the text itself
    };
    const Row rows[] = {
        {"every character below 256 is its own byte", latin1, latin1Bytes + "\r\n", nullptr},
        {"Cyrillic and an emoji", u"Жанна 😀", "&#x416;&#x430;&#x43D;&#x43D;&#x430; &#x1F600;\r\n", nullptr},
        {"255 is a byte, 256 a reference", u"\u00FF\u0100", "\xFF&#x100;\r\n", nullptr},
        {"lone surrogates are their own numbers",
         std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00), u'c', char16_t(0xD83D)},
         "a&#xD800;b&#xDC00;c&#xD83D;\r\n", nullptr},
        {"an ampersand that reads as nothing else stays", u"Tom & Jerry &#x; &#65; &#xG1; &#x41",
         "Tom & Jerry &#x; &#65; &#xG1; &#x41\r\n", nullptr},
        {"... also in a lossless line", u"Ж & &#x; &#65; &#xG1; &#x41",
         "&#x416; & &#x; &#65; &#xG1; &#x41\r\n", nullptr},
        {"an ampersand that would read as a reference is one itself in a lossless line",
         u"&#x41; &#x1f600; Ж", "&#x26;#x41; &#x26;#x1f600; &#x416;\r\n", nullptr},
        {"... its hex digits in either case", u"Ж &#xAB; &#x1F600; &#xaB;",
         "&#x416; &#x26;#xAB; &#x26;#x1F600; &#x26;#xaB;\r\n", nullptr},
        {"an ampersand cut short by a wide character stays", u"&#x41Ж &Ж", "&#x41&#x416; &&#x416;\r\n", nullptr},
        {"a line below 256 keeps its ampersands as they are", u"see &#x41; &#xff; &#x0041; &amp;",
         "see &#x41; &#xff; &#x0041; &amp;\r\n", nullptr},
        {"the one ambiguous case: a line below 256 spelling a wide reference", u"say &#x416; & &#x0100;",
         "say &#x416; & &#x0100;\r\n", u"say Ж & \u0100\n"},
        {"a line feed in a value", u"one\ntwo", "one\r\ntwo\r\n", nullptr},
        {"the form is chosen per line: wide first", u"Жанна\n&#x41; & co",
         "&#x416;&#x430;&#x43D;&#x43D;&#x430;\r\n&#x41; & co\r\n", nullptr},
        {"the form is chosen per line: wide second", u"&#x41;\nЖ &#x41;", "&#x41;\r\n&#x416; &#x26;#x41;\r\n",
         nullptr},
        {"a carriage return before a line feed stays on its line", u"Ж &#x41;\r\n&#x41;",
         "&#x416; &#x26;#x41;\r\r\n&#x41;\r\n", nullptr},
        {"an empty text is an empty line", u"", "\r\n", nullptr},
    };
    track(TYPE_NICKNAME, at(u"kestrine.log"));
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(onDisk(at(u"kestrine.log")));
        log(TYPE_NICKNAME, row.text);
        std::string bytes = contents(at(u"kestrine.log"));
        EXPECT_EQ(bytes, row.bytes);
        EXPECT_EQ(logreader::restore(bytes), row.readsAs ? std::u16string(row.readsAs) : row.text + u"\n");
    }
}

// Every short text made of pieces that meet at the edges of the rules (an
// '&' and the parts of a reference, wide and narrow characters, line breaks,
// halves of a surrogate pair) reads back as itself, unless it is the one
// documented exception; and a text below 256 is always its own bytes.
TEST_F(LogFile, EveryShortTextRoundTripsButTheDocumentedException)
{
    const std::u16string pieces[] = {
        u"&", u"#x", u"#x41", u"#x416", u";", u"Ж", u"\u00FF", u"\n", u"\r",
        std::u16string(1, char16_t(0xD83D)), std::u16string(1, char16_t(0xDE00)),
    };
    std::vector<std::u16string> texts = {u""};
    for (size_t from = 0, length = 0; length < 3; ++length) {
        size_t to = texts.size();
        for (size_t i = from; i < to; ++i)
            for (const std::u16string& piece : pieces) texts.push_back(texts[i] + piece);
        from = to;
    }
    track(TYPE_NICKNAME, at(u"kestrine.log"));
    start();
    int exceptions = 0;
    for (const std::u16string& text : texts) {
        fs::remove(onDisk(at(u"kestrine.log")));
        log(TYPE_NICKNAME, text);
        std::string bytes = contents(at(u"kestrine.log"));
        std::string own;
        bool narrow = true;
        for (char16_t c : text) {
            narrow = narrow && c < 256;
            if (c == u'\n') own += '\r';
            own += static_cast<char>(c);
        }
        if (narrow) {
            ASSERT_EQ(bytes, own + "\r\n") << "a text below 256 is its bytes";
        }
        if (logreader::readsAsSomethingElse(text)) {
            ++exceptions;
            continue;
        }
        ASSERT_EQ(logreader::restore(bytes), text + u"\n") << "text of " << text.size() << " units, bytes " << bytes;
    }
    // The pieces do spell the exception ("&#x416;"), so it was met and set aside.
    EXPECT_GT(exceptions, 0);
}

TEST_F(LogFile, LineBreaksOfATemplate)
{
    struct Row {
        const char* name;
        std::u16string templateText;
        std::string bytes;
    };
    const Row rows[] = {
        {"a line feed becomes CR LF", u"a\nb", "a\r\nb\r\n"},
        {"a carriage return alone stays", u"a\rb", "a\rb\r\n"},
        {"backslash-n expands to CR LF, whose LF becomes CR LF", u"a\\nb", "a\r\r\nb\r\n"},
        {"CR LF keeps its CR and doubles it", u"a\r\nb", "a\r\r\nb\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        track(TYPE_NICKNAME, at(u"kestrine.log"), row.templateText);
        start();
        fs::remove(onDisk(at(u"kestrine.log")));
        log(TYPE_NICKNAME, u"unused");
        EXPECT_EQ(contents(at(u"kestrine.log")), row.bytes);
    }
}

TEST_F(LogFile, MissingFoldersAlongThePathAreCreated)
{
    const std::u16string file = at(u"Logs\\2024\\deep er\\kestrine.log");
    track(TYPE_NICKNAME, file);
    start();
    ASSERT_FALSE(fs::exists(onDisk(at(u"Logs"))));
    log(TYPE_NICKNAME, u"Ann");
    log(TYPE_NICKNAME, u"Bob");
    EXPECT_EQ(contents(file), "Ann\r\nBob\r\n");
}

#ifndef _WIN32
// The native build's stand-in for drives and shares, as documented.
TEST_F(LogFile, HostPathsLandBelowTheDriveRoot)
{
    struct Row {
        const char* name;
        const char16_t* hostPath;
        const char* below;  // the file below the drive root
    };
    const Row rows[] = {
        {"a drive letter", u"C:\\Logs\\a.log", "C_drive/Logs/a.log"},
        {"a drive letter in lower case", u"c:\\Logs\\b.log", "C_drive/Logs/b.log"},
        {"a file at the top of a drive", u"D:\\d.log", "D_drive/d.log"},
        {"a UNC share", u"\\\\server\\share\\Logs\\e.log", "UNC/server/share/Logs/e.log"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        track(TYPE_NICKNAME, row.hostPath);
        start();
        log(TYPE_NICKNAME, u"Ann");
        std::ifstream in(folder_ / row.below, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str(), "Ann\r\n");
    }
}
#endif

#ifndef _WIN32
// `prefix` grown to exactly `total` characters: folders of 100 characters
// (a name of the file system's own size), then a file name ending ".log".
std::u16string pathOfLength(std::u16string prefix, size_t total)
{
    while (total - prefix.size() > 120) prefix += std::u16string(99, u'f') + u"\\";
    return prefix + std::u16string(total - prefix.size() - 4, u'n') + u".log";
}

// The log path lives in a buffer of OPTION_TEXT_SIZE characters. A path that
// does not fit there, once behind the profile folder or already as stored,
// must never be cut into the name of another file: it writes nothing,
// anywhere. One that fits exactly is written where it says. Native only:
// Windows opens no path of a thousand characters without the long-path
// prefix, so there the edge that fits could not be written either.
TEST_F(LogFile, APathThatDoesNotFitItsBufferWritesNothingAnywhere)
{
    const std::string profile = "C:\\Profile";
    const std::u16string folder = std::u16string(profile.begin(), profile.end()) + u"\\";
    const size_t longest = OPTION_TEXT_SIZE - 1;  // characters, without the terminator
    struct Row {
        const char* name;
        std::u16string stored;
        std::u16string written;  // empty: nothing anywhere
    };
    const std::u16string relativeFits = pathOfLength(u"Logs\\", longest - folder.size());
    const std::u16string absoluteFits = pathOfLength(at(u"Logs\\"), longest);
    const Row rows[] = {
        {"relative, fits exactly behind the folder", relativeFits, folder + relativeFits},
        {"relative, one character too long behind the folder", pathOfLength(u"Logs\\", longest + 1 - folder.size()),
         u""},
        {"absolute, fits exactly", absoluteFits, absoluteFits},
        {"absolute, one character too long", pathOfLength(at(u"Logs\\"), longest + 1), u""},
        {"stored longer than any buffer", pathOfLength(at(u"Logs\\"), 1500), u""},
    };
    // A path left relative would land in the working folder: make that one
    // of the test's own, so "anywhere" covers it too. Restored however the test ends.
    struct WorkingFolder {
        fs::path saved = fs::current_path();
        ~WorkingFolder()
        {
            std::error_code ignored;
            fs::current_path(saved, ignored);
        }
    } working;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        fs::current_path(working.saved);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
        host.setProfilePath(profile);
        openProfilePaths();
        track(TYPE_NICKNAME, row.stored);
        start();
        std::map<std::string, intmax_t> before = snapshot();
        log(TYPE_NICKNAME, u"Ann");
        if (row.written.empty()) {
            EXPECT_EQ(snapshot(), before) << "nothing is written anywhere";
        } else {
            EXPECT_EQ(contents(row.written), "Ann\r\n");
        }
    }
    openProfilePaths();
}
#endif

#ifndef _WIN32
// A file-size limit stands in for a full disk: a write that would pass it
// stops there, and with SIGXFSZ ignored it reports the failure instead of
// ending the process. Both are restored when the limit goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uintmax_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active() const { return active_; }
    void lift()
    {
        if (!active_) return;
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, signal_);
        active_ = false;
    }

private:
    rlimit saved_{};
    void (*signal_)(int) = SIG_DFL;
    bool active_ = false;
};

// A line is written whole or not at all, and the next one starts on a line
// of its own; the append says false unless the whole line landed.
TEST_F(LogFile, AWriteThatStopsPartWayLeavesNoHalfLine)
{
    const std::string first = "first\r\n";
    const std::string second = "second line\r\n";
    struct Row {
        const char* name;
        size_t room;  // bytes of the second line that fit under the limit
        bool whole;
    };
    const Row rows[] = {
        {"the limit falls inside the line", 5, false},
        {"one byte short", second.size() - 1, false},
        {"not one byte fits", 0, false},
        {"the line fits exactly", second.size(), true},
    };
    const std::u16string file = at(u"kestrine.log");
    fs::create_directories(onDisk(file).parent_path());
    track(TYPE_NICKNAME, file);
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string kept = row.whole ? first + second : first;

        std::ofstream(onDisk(file), std::ios::binary | std::ios::trunc) << first;
        FileSizeLimit limit(first.size() + row.room);
        ASSERT_TRUE(limit.active());
        bool appended = platformAppendToFile(file.c_str(), second.data(), second.size());
        limit.lift();
        EXPECT_EQ(appended, row.whole);
        EXPECT_EQ(contents(file), kept);

        // The same through the log output, then a line once there is room again.
        std::ofstream(onDisk(file), std::ios::binary | std::ios::trunc) << first;
        FileSizeLimit again(first.size() + row.room);
        ASSERT_TRUE(again.active());
        log(TYPE_NICKNAME, u"second line");
        again.lift();
        log(TYPE_NICKNAME, u"third");
        EXPECT_EQ(contents(file), kept + "third\r\n");
    }
}
#endif

// Tests that follow a change from the database to the file.
class LogFileReports : public LogFile {
protected:
    void SetUp() override
    {
        LogFile::SetUp();
        if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    }

    void change(const char* module, const char* setting, const std::u16string& value)
    {
        write(ann, module, setting, wide(value));
        wait(4000);
    }
};

TEST_F(LogFileReports, TheTypesSwitchesDecideWhatReachesTheFile)
{
    struct Row {
        const char* name;
        uint8_t changes, removes;
        const char* bytes;  // null: no file at all
    };
    const Row rows[] = {
        {"changes only: a removal writes nothing", 1, 0, "set lunch\r\n"},
        {"removals only", 0, 1, "removed lunch\r\n"},
        {"both", 1, 1, "set lunch\r\nremoved lunch\r\n"},
        {"neither", 0, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        const std::u16string file = at(u"Logs\\messages.log");
        fs::remove_all(onDisk(at(u"Logs")));
        track(TYPE_STATUS_MESSAGE, file, u"set %new%", u"removed %old%", row.changes, row.removes);
        start();
        change("CList", "StatusMsg", u"lunch");
        change("CList", "StatusMsg", u"");
        if (row.bytes) EXPECT_EQ(contents(file), row.bytes);
        else EXPECT_FALSE(fs::exists(onDisk(file)));
    }
}

TEST_F(LogFileReports, TwoTypesSharingAFileWriteInTheOrderOfTheirReports)
{
    const std::u16string file = at(u"Logs\\shared.log");
    track(TYPE_STATUS_MESSAGE, file, u"message %new%");
    track(TYPE_NICKNAME, file, u"nick %new% (was %old%)");
    start();
    change("CList", "StatusMsg", u"lunch");
    change("ICQ", "Nick", u"Жанна 😀");
    change("ICQ", "Nick", u"Иван");
    change("CList", "StatusMsg", u"tea");
    EXPECT_EQ(contents(file),
              "message lunch\r\n"
              "nick &#x416;&#x430;&#x43D;&#x43D;&#x430; &#x1F600; (was <empty>)\r\n"
              "nick &#x418;&#x432;&#x430;&#x43D; (was &#x416;&#x430;&#x43D;&#x43D;&#x430; &#x1F600;)\r\n"
              "message tea\r\n");
}

// A log path that cannot be written, and how it becomes writable again.
struct Unwritable {
    const char* name;
    std::u16string file;                         // below the test's folder
    void (*block)(const fs::path& onDisk);       // makes the path unwritable
    void (*unblock)(const fs::path& onDisk);     // null: it stays so
    bool (*blocksHere)(const fs::path& onDisk);  // false where the system writes all the same; null: always
};

std::ostream& operator<<(std::ostream& out, const Unwritable& row) { return out << row.name; }

void makeParent(const fs::path& file) { fs::create_directories(file.parent_path()); }

const Unwritable unwritablePaths[] = {
    {"AFolder", u"Blocked\\kestrine.log", [](const fs::path& p) { fs::create_directories(p); },
     [](const fs::path& p) { fs::remove(p); }, nullptr},
    {"AFileWhereAFolderShouldBe", u"Blocked\\inner\\kestrine.log",
     [](const fs::path& p) {
         fs::create_directories(p.parent_path().parent_path());
         std::ofstream(p.parent_path()) << "a file";
     },
     [](const fs::path& p) { fs::remove(p.parent_path()); }, nullptr},
    {"AReadOnlyFile", u"Blocked\\kestrine.log",
     [](const fs::path& p) {
         makeParent(p);
         std::ofstream{p};
         fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     [](const fs::path& p) { fs::permissions(p, fs::perms::owner_write, fs::perm_options::add); },
     [](const fs::path& p) { return !std::ofstream(p, std::ios::app).is_open(); }},
#ifndef _WIN32
    {"AFifoWithoutAReader", u"Blocked\\kestrine.log",
     [](const fs::path& p) {
         makeParent(p);
         ASSERT_EQ(mkfifo(p.c_str(), 0666), 0);
     },
     [](const fs::path& p) { fs::remove(p); }, nullptr},
#endif
    {"ANameTooLong", u"Blocked\\" + std::u16string(300, u'n') + u".log", makeParent, nullptr, nullptr},
};

class LogFileUnwritablePath : public LogFile, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(LogFileUnwritablePath, WritesNothingThenLosesNoLaterLine)
{
    const Unwritable& row = GetParam();
    const std::u16string blocked = at(row.file);
    const std::u16string good = at(u"good.log");
    track(TYPE_NICKNAME, blocked);
    track(TYPE_STATUS_MESSAGE, good);
    start();
    row.block(onDisk(blocked));
    ASSERT_FALSE(HasFatalFailure());
    if (row.blocksHere && !row.blocksHere(onDisk(blocked)))
        GTEST_SKIP() << "this system lets the test write there all the same (running as root?)";
    std::map<std::string, intmax_t> before = snapshot();

    log(TYPE_NICKNAME, u"lost");
    EXPECT_EQ(snapshot(), before) << "nothing is written anywhere";
    log(TYPE_STATUS_MESSAGE, u"next output");
    EXPECT_EQ(contents(good), "next output\r\n");

    if (!row.unblock) return;
    row.unblock(onDisk(blocked));
    log(TYPE_NICKNAME, u"later");
    EXPECT_EQ(contents(blocked), "later\r\n");
}

INSTANTIATE_TEST_SUITE_P(LogFile, LogFileUnwritablePath, ::testing::ValuesIn(unwritablePaths),
                         [](const ::testing::TestParamInfo<Unwritable>& info) { return std::string(info.param.name); });

}  // namespace
