// Loading of options descriptor tables, reading of text settings and the
// path rules, against the simulated host.
#include "host/bindings.h"
#include "host/host_names.h"
#include "options/mir_options.h"
#include "support/host_fixture.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs table loading, text reading and the path functions against a simulated host and compares
// what lands in the targets. A test usually puts values into the host's database through store(),
// builds OptionsControl rows pointing at local targets, and passes them to LoadOptionsTable, or
// calls ReadSettingText, ToAbsolutePath or ToRelativePath directly. Targets and output buffers are
// mostly filled with a pattern first, so a missing terminator or a write past the end shows. The
// profile folder is kept between calls, so it has to be reset after the host is bound and before a
// test changes what the host answers.
const char MODULE[] = "Kestrine";
const char PROFILE[] = "C:\\Users\\Me\\Profile";
// PROFILE as profileFolder() gives it: UTF-16, with the closing backslash that the host's answer
// lacks.
const char16_t FOLDER[] = u"C:\\Users\\Me\\Profile\\";

// Stands for a setting that is not in the database. store() writes nothing for it, so the row has
// to fall back to its default.
StoredValue missing() { return StoredValue(); }
StoredValue wide(const std::u16string& text) { return StoredValue::wideText(text); }

class MirOptions : public HostFixture {
protected:
    // Taken as the last step of SetUp, so blocks the set-up itself leaves with the host are not
    // charged to the test.
    HostBlockCount blocksAtStart;

    void SetUp() override
    {
        HostFixture::SetUp();
        bindHost(host.link());
        // The folder outlives a single test. Without this reset, a folder fetched by an earlier
        // test would be used again and the host's new answer never asked for.
        resetProfileFolderForTests();
        host.setProfilePath(PROFILE);
        // "English" is the one text with a translation here. A default of "English" therefore
        // tells whether it went through translation: "Translated" if it did, "English" if not.
        host.translation.loadText("[English]\nTranslated\n");
        blocksAtStart = HostBlockCount();
    }

    void TearDown() override
    {
        // Every text and blob the host handed over, and every conversion, went back to it.
        blocksAtStart.expectAllReturned();
        HostFixture::TearDown();
    }

    void store(const std::string& key, const StoredValue& value)
    {
        // A deleted value is left out instead of written, which keeps the key missing. A failed
        // write ends just this helper, since ASSERT_TRUE returns from the function it stands in;
        // the calling test goes on, marked as failed.
        if (value.type != SETTING_DELETED) {
            ASSERT_TRUE(host.database.write(nullptr, MODULE, key, value));
        }
    }

    // A database driver that hands texts back in the form they were stored
    // in, whatever form was asked for.
    void useHostReturningStoredForms()
    {
        // The service stays registered after this function returns, so it captures a pointer to
        // the fixture's host and no local variable. Both parameters are passed on unchanged to the
        // plain read, which does the answering.
        SimHost* h = &host;
        host.services.create(hostnames::DB_GET_SETTING_STR,
                             [h](WParam w, LParam l) { return h->services.call(hostnames::DB_GET_SETTING, w, l); });
    }

    // Counts the host's answers to "DB/GetProfilePath" while still giving them.
    void countingProfilePath()
    {
        SimHost* h = &host;
        std::atomic<int>* calls = &profilePathCalls;
        // Follows the host's convention: w is the buffer size in bytes, l the buffer, 0 means
        // success. The call is counted before the parameters are checked, so a refused call counts
        // too. A path longer than the buffer is cut by snprintf and still reported as success.
        host.services.create(hostnames::DB_GET_PROFILE_PATH, [h, calls](WParam w, LParam l) -> intptr_t {
            calls->fetch_add(1);
            if (!l || w == 0) return 1;
            std::snprintf(reinterpret_cast<char*>(l), w, "%s", h->profilePath().c_str());
            return 0;
        });
    }

    // Atomic because the two-thread test may enter the service from both threads at once.
    std::atomic<int> profilePathCalls{0};
};

// Numeric rows, loaded as one table into 32-bit targets that start as
// 0xA5A5A5A5, so a row that writes too wide or too narrow shows. Both build
// targets are little-endian: the low bytes come first.
TEST_F(MirOptions, NumericRowsLoadTheirWidthDefaultsAndLowBits)
{
    struct Case {
        const char* key;
        int32_t kind;
        StoredValue stored;
        intptr_t fallback;
        // The whole 32-bit word after loading, including the bytes the row must leave alone.
        uint32_t expected;
    };
    // A check box row writes one byte, spin, radio and combo index rows two, a colour row four.
    // SpinWord stores 300, which is 0x012C, so 0xA5A5A5A5 becomes 0xA5A5012C. CheckLowByteOfWord
    // stores 0x0100: its low byte 0 wins over the default 1, because a stored number counts even
    // when its low part is zero. Text and blobs are no numbers and give the default. The protocols
    // row stays untouched although both its stored value and its default are 1.
    const std::vector<Case> cases = {
        {"CheckByte", OPT_CHECK, StoredValue::byte(1), 0, 0xA5A5A501},
        {"CheckMissing", OPT_CHECK, missing(), 1, 0xA5A5A501},
        {"CheckLowByteOfWord", OPT_CHECK, StoredValue::word(0x0100), 1, 0xA5A5A500},
        {"CheckLowByteOfDword", OPT_CHECK, StoredValue::dword(0x12345602), 0, 0xA5A5A502},
        {"SpinWord", OPT_SPIN, StoredValue::word(300), 0, 0xA5A5012C},
        {"SpinMissing", OPT_SPIN, missing(), 10, 0xA5A5000A},
        {"SpinLowWordOfDword", OPT_SPIN, StoredValue::dword(0x0001FFFE), 0, 0xA5A5FFFE},
        {"SpinByteNotSignExtended", OPT_SPIN, StoredValue::byte(0xFF), 0, 0xA5A500FF},
        {"RadioWord", OPT_RADIO, StoredValue::word(2), 0, 0xA5A50002},
        {"ComboIndexMissing", OPT_COMBO_INDEX, missing(), 0xFFFF, 0xA5A5FFFF},
        {"ComboIndexWord", OPT_COMBO_INDEX, StoredValue::word(3), 0, 0xA5A50003},
        {"ColourDword", OPT_COLOUR, StoredValue::dword(0x00FF8040), 0, 0x00FF8040},
        {"ColourFromByte", OPT_COLOUR, StoredValue::byte(7), 0, 0x00000007},
        {"ColourMissing", OPT_COLOUR, missing(), 0x00123456, 0x00123456},
        {"CheckStoredAsText", OPT_CHECK, StoredValue::wideText(u"1"), 0, 0xA5A5A500},
        {"SpinStoredAsBlob", OPT_SPIN, StoredValue::blob(std::string("\x05\x00", 2)), 7, 0xA5A50007},
        {"ColourStoredAsAnsi", OPT_COLOUR, StoredValue::ansiText("red"), 0xFF, 0x000000FF},
        {"ProtocolsNeverLoaded", OPT_PROTOCOLS, StoredValue::byte(1), 1, 0xA5A5A5A5},
    };

    // Sized once and never grown afterwards, because the rows keep pointers to its elements.
    std::vector<uint32_t> targets(cases.size(), 0xA5A5A5A5);
    std::vector<OptionsControl> table;
    // A row without a target is skipped, and the rows after it still load.
    store("Unbound", StoredValue::wideText(u"x"));
    // Placed first on purpose: if a row without a target ended the loading, none of the following
    // rows would get their values.
    table.push_back({nullptr, OPT_TEXT, 1000, "Unbound", 0, 0, 0, 0});
    for (size_t i = 0; i < cases.size(); ++i) {
        store(cases[i].key, cases[i].stored);
        table.push_back({&targets[i], cases[i].kind, static_cast<int32_t>(1001 + i), cases[i].key, cases[i].fallback,
                         0, 0, 0});
    }

    LoadOptionsTable(table.data(), static_cast<int>(table.size()), MODULE);

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].key);
        EXPECT_EQ(targets[i], cases[i].expected);
    }
}

// The text rows in each stored form; the default passes through translation.
struct TextCase {
    const char* key;
    int32_t kind;
    StoredValue stored;
    // Null means the row has no default, which loads as empty text. In the table the pointer
    // travels as an integer in the row's default field.
    const char16_t* fallback;
    std::u16string expected;
};

// Shared by two tests, so a host that converts texts and one that hands them back as stored must
// lead to the same results.
std::vector<TextCase> textCases()
{
    // A stored empty text is a value and stays empty, while a missing setting, a blob or a number
    // gives the default. "Untranslated" has no entry in the translation table and so comes back
    // unchanged. The UTF-8 literal is split before its "e" because that letter is a hex digit and
    // would be read as part of the escape \x9F. In the ANSI row, byte 0x80 is the euro sign of
    // code page 1252.
    return {
        {"Wide", OPT_TEXT, StoredValue::wideText(u"Gr\u00fc\u00dfe \U0001F600!"), u"English", u"Gr\u00fc\u00dfe \U0001F600!"},
        {"Utf8", OPT_TEXT, StoredValue::utf8Text("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80!"), u"English",
         u"Gr\u00fc\u00dfe \U0001F600!"},
        {"Ansi", OPT_COMBO_TEXT, StoredValue::ansiText("Caf\xE9 \x80"), u"English", u"Caf\u00e9 \u20ac"},
        {"StoredEmptyIsNoDefault", OPT_TEXT, StoredValue::wideText(u""), u"English", u""},
        {"MissingGivesTranslatedDefault", OPT_TEXT, missing(), u"English", u"Translated"},
        {"ComboDataDefaultTranslated", OPT_COMBO_DATA, missing(), u"English", u"Translated"},
        {"MissingWithoutDefault", OPT_TEXT, missing(), nullptr, u""},
        {"BlobGivesDefault", OPT_TEXT, StoredValue::blob("abc"), u"English", u"Translated"},
        {"NumberGivesDefault", OPT_COMBO_TEXT, StoredValue::dword(5), u"Untranslated", u"Untranslated"},
    };
}

// The caller passes its store() as a function, because this free function has no access to the
// fixture's protected members.
void expectTextRowsLoad(const std::function<void(const std::string&, const StoredValue&)>& store)
{
    const std::vector<TextCase> cases = textCases();
    // Filled with '#' to the end, so a text loaded without its terminator would drag the filler
    // along and fail the comparison.
    std::vector<std::u16string> targets(cases.size(), std::u16string(64, u'#'));
    std::vector<OptionsControl> table;
    for (size_t i = 0; i < cases.size(); ++i) {
        store(cases[i].key, cases[i].stored);
        table.push_back({&targets[i][0], cases[i].kind, 1000, cases[i].key,
                         reinterpret_cast<intptr_t>(cases[i].fallback), 0, 0, 64});
    }

    LoadOptionsTable(table.data(), static_cast<int>(table.size()), MODULE);

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].key);
        // Going through c_str() ends the text at the first terminator. The target string itself
        // keeps its length of 64 whatever was loaded.
        EXPECT_EQ(std::u16string(targets[i].c_str()), cases[i].expected);
    }
}

TEST_F(MirOptions, TextRowsReadEachStoredForm)
{
    expectTextRowsLoad([this](const std::string& key, const StoredValue& value) { store(key, value); });
}

TEST_F(MirOptions, TextRowsConvertFormsTheHostHandsBackUnconverted)
{
    // Has to come before the load: from here on a UTF-8 or ANSI text arrives in that form, and the
    // loading code has to convert it itself.
    useHostReturningStoredForms();
    expectTextRowsLoad([this](const std::string& key, const StoredValue& value) { store(key, value); });
}

// Cutting keeps within n, terminates, and never leaves half a pair.
TEST_F(MirOptions, ReadSettingTextCutsWithinNWithoutSplittingAPair)
{
    struct Case {
        const char* name;
        StoredValue stored;
        const char16_t* fallback;
        // Size of the buffer in UTF-16 units, the terminator included.
        unsigned n;
        std::u16string expected;
    };
    // "abc" and the emoji take 3 + 2 units, so 6 hold them with the terminator. With n = 5 there
    // is room for 4 units, the fourth being the first half of the pair, so the text is cut back to
    // "abc". Limits apply after conversion: the UTF-8 row with n = 4 has room for "ab" and half a
    // pair and gives "ab". A default is cut by the same rule.
    const std::vector<Case> cases = {
        {"PairFitsWhole", StoredValue::wideText(u"abc\U0001F600"), nullptr, 6, u"abc\U0001F600"},
        {"PairWouldSplit", StoredValue::wideText(u"abc\U0001F600"), nullptr, 5, u"abc"},
        {"CutBeforePair", StoredValue::wideText(u"abc\U0001F600"), nullptr, 4, u"abc"},
        {"OnlyTerminator", StoredValue::wideText(u"abc"), nullptr, 1, u""},
        {"Utf8PairWouldSplit", StoredValue::utf8Text("ab\xF0\x9F\x98\x80z"), nullptr, 4, u"ab"},
        {"AnsiCut", StoredValue::ansiText("Caf\xE9s"), nullptr, 5, u"Caf\u00e9"},
        {"DefaultPairWouldSplit", missing(), u"x\U0001F600", 3, u"x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.name, c.stored);
        char16_t out[16];
        for (char16_t& unit : out) unit = 0xBEEF;
        // The return value is the caller's own buffer, so the call can be used directly as an
        // expression.
        EXPECT_EQ(ReadSettingText(MODULE, c.name, out, c.n, c.fallback), out);
        EXPECT_EQ(std::u16string(out), c.expected);
        // Units from index n on belong to the caller and must still hold the filler.
        for (unsigned i = c.n; i < 16; ++i) EXPECT_EQ(out[i], 0xBEEF) << "written past n at " << i;
    }
}

// A text row's length limit: 0 and anything from 1024 up mean 1024.
TEST_F(MirOptions, TextRowsCutOverLongTextsToTheirLength)
{
    // One stored text longer than the largest row, read by each case with another limit.
    store("Long", StoredValue::wideText(std::u16string(1500, u'x')));
    struct Case {
        const char* name;
        int32_t kind;
        uint16_t maxValue;
        size_t expectedLength;
    };
    // The limit includes the terminator, so 100 leaves 99 characters and 1024 leaves 1023. The
    // path row with limit 50 comes out empty, since a cut path would name a different file.
    const std::vector<Case> cases = {
        {"NoLimitMeans1024", OPT_TEXT, 0, 1023},
        {"Limit100", OPT_COMBO_TEXT, 100, 99},
        {"Limit1023", OPT_TEXT, 1023, 1022},
        {"LimitAbove1024", OPT_TEXT, 60000, 1023},
        {"PathTooLongIsNotCutButEmpty", OPT_PATH, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Larger than the 1024 units a row can use, so a write just past the limit stays within
        // the test's memory and is seen by the check below.
        std::u16string target(1100, u'#');
        OptionsControl row = {&target[0], c.kind, 1000, "Long", 0, 0, 0, c.maxValue};
        LoadOptionsTable(&row, 1, MODULE);
        EXPECT_EQ(std::u16string(target.c_str()).size(), c.expectedLength);
        // The terminator sits at expectedLength, so the unit after it is the first that must be
        // untouched. For the empty path this is index 1: nothing of the long path was left behind
        // the terminator.
        EXPECT_EQ(target[c.expectedLength + 1], u'#');
    }
}

TEST_F(MirOptions, IsAbsolutePathKnowsDriveAndNetworkForms)
{
    struct Case {
        const char* name;
        const char16_t* path;
        bool expected;
    };
    // Two forms count as absolute: a drive letter, colon and backslash, or two backslashes
    // followed by something more. "C:a.log" depends on the drive's current folder and
    // "\Logs\a.log" on the current drive, so neither does. Null is accepted and answers false.
    const std::vector<Case> cases = {
        {"Drive", u"D:\\Logs\\a.log", true},
        {"DriveRoot", u"C:\\", true},
        {"Network", u"\\\\server\\share\\a.log", true},
        {"DriveWithoutBackslash", u"C:", false},
        {"DriveRelative", u"C:a.log", false},
        {"ForwardSlash", u"C:/a.log", false},
        {"TwoBackslashesOnly", u"\\\\", false},
        {"RootedOnCurrentDrive", u"\\Logs\\a.log", false},
        {"Relative", u"Log\\kestrine.log", false},
        {"Empty", u"", false},
        {"Null", nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsAbsolutePath(c.path), c.expected) << c.name;
}

TEST_F(MirOptions, ToAbsolutePathPutsPlainRelativePathsInTheProfileFolder)
{
    // FOLDER is 20 characters, "Log\\kestrine.log" 16, "D:\\Logs\\a.log" 13.
    struct Case {
        const char* name;
        const char16_t* path;
        unsigned n;
        std::u16string expected;
        // False means that the intended result did not fit. A path left unchanged by rule, such as
        // ".\a.log", is still true.
        bool whole;
    };
    // A relative path is joined to the folder if it starts with an ASCII letter or digit; a
    // leading dot, percent sign, backslash or other letter leaves it as it is. Joined, 20 + 16
    // characters and the terminator need 37 units. With 36 the stored path is copied instead and
    // the result is false; that copy needs 17, so with 16 the buffer is left empty. Empty and null
    // paths give an empty result and not the bare folder.
    const std::vector<Case> cases = {
        {"Relative", u"Log\\kestrine.log", 260, u"C:\\Users\\Me\\Profile\\Log\\kestrine.log", true},
        {"StartsWithDigit", u"2024.log", 260, u"C:\\Users\\Me\\Profile\\2024.log", true},
        {"RelativeFitsExactly", u"Log\\kestrine.log", 37, u"C:\\Users\\Me\\Profile\\Log\\kestrine.log", true},
        {"RelativeOneTooLongStaysAsStored", u"Log\\kestrine.log", 36, u"Log\\kestrine.log", false},
        {"RelativeTooLongEvenAsStored", u"Log\\kestrine.log", 16, u"", false},
        {"RelativeJustFitsAsStored", u"Log\\kestrine.log", 17, u"Log\\kestrine.log", false},
        {"Drive", u"D:\\Logs\\a.log", 260, u"D:\\Logs\\a.log", true},
        {"DriveFitsExactly", u"D:\\Logs\\a.log", 14, u"D:\\Logs\\a.log", true},
        {"DriveOneTooLong", u"D:\\Logs\\a.log", 13, u"", false},
        {"Network", u"\\\\server\\share\\a.log", 260, u"\\\\server\\share\\a.log", true},
        {"Dot", u".\\a.log", 260, u".\\a.log", true},
        {"DotOneTooLong", u".\\a.log", 7, u"", false},
        {"EnvironmentVariable", u"%APPDATA%\\a.log", 260, u"%APPDATA%\\a.log", true},
        {"SingleBackslash", u"\\", 260, u"\\", true},
        {"NonAsciiLetter", u"\u00c4rger.log", 260, u"\u00c4rger.log", true},
        {"Empty", u"", 260, u"", true},
        {"Null", nullptr, 260, u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char16_t out[260];
        for (char16_t& unit : out) unit = 0xBEEF;
        EXPECT_EQ(ToAbsolutePath(out, c.n, c.path), c.whole);
        EXPECT_EQ(std::u16string(out), c.expected);
        // An assertion, so a bad write is reported once instead of for up to 260 units; it also
        // ends the test.
        for (unsigned i = c.n; i < 260; ++i) ASSERT_EQ(out[i], 0xBEEF) << "written past n at " << i;
    }
}

TEST_F(MirOptions, ToRelativePathDropsTheProfileFolderInAnyLetterCase)
{
    struct Case {
        const char* name;
        const char16_t* path;
        std::u16string expected;
    };
    // The prefix compared includes the folder's closing backslash. That keeps "ProfileOld" from
    // matching and leaves the folder written without its backslash unchanged, while the folder
    // with it becomes empty.
    const std::vector<Case> cases = {
        {"InFolder", u"C:\\Users\\Me\\Profile\\Log\\kestrine.log", u"Log\\kestrine.log"},
        {"OtherLetterCase", u"c:\\USERS\\me\\pROFILE\\Log\\kestrine.log", u"Log\\kestrine.log"},
        {"FolderItself", u"C:\\Users\\Me\\Profile\\", u""},
        {"FolderWithoutBackslash", u"C:\\Users\\Me\\Profile", u"C:\\Users\\Me\\Profile"},
        {"SiblingFolder", u"C:\\Users\\Me\\ProfileOld\\a.log", u"C:\\Users\\Me\\ProfileOld\\a.log"},
        {"Elsewhere", u"D:\\Logs\\a.log", u"D:\\Logs\\a.log"},
        {"Network", u"\\\\server\\share\\a.log", u"\\\\server\\share\\a.log"},
        {"AlreadyRelative", u"Log\\kestrine.log", u"Log\\kestrine.log"},
        {"Dot", u".\\a.log", u".\\a.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char16_t out[260];
        ToRelativePath(out, 260, c.path);
        EXPECT_EQ(std::u16string(out), c.expected);
    }

    // What the page stores is what loading turns back into the same path.
    char16_t absolute[260], relative[260], again[260];
    // Goes from 16 characters to 36, back to 16 and again to 36, so saving and loading a page does
    // not change the path.
    ToAbsolutePath(absolute, 260, u"Log\\kestrine.log");
    ToRelativePath(relative, 260, absolute);
    ToAbsolutePath(again, 260, relative);
    EXPECT_EQ(std::u16string(relative), u"Log\\kestrine.log");
    EXPECT_EQ(std::u16string(again), std::u16string(absolute));
}

// The path row: default untranslated, result made absolute.
TEST_F(MirOptions, PathRowsLoadAbsoluteWithTheirDefaultUntranslated)
{
    struct Case {
        const char* key;
        StoredValue stored;
        const char16_t* fallback;
        std::u16string expected;
    };
    // Were the default translated, the missing row would end in "Translated" instead of "English".
    // Without a default the row stays empty and does not turn into the profile folder. A blob
    // counts as missing here too.
    const std::vector<Case> cases = {
        {"StoredRelative", StoredValue::wideText(u"Log\\kestrine.log"), u"English",
         u"C:\\Users\\Me\\Profile\\Log\\kestrine.log"},
        {"StoredAbsolute", StoredValue::utf8Text("D:\\Logs\\\xC3\xA4.log"), u"English", u"D:\\Logs\\\u00e4.log"},
        {"StoredDot", StoredValue::wideText(u".\\kestrine.log"), u"English", u".\\kestrine.log"},
        {"MissingDefaultNotTranslated", missing(), u"English", u"C:\\Users\\Me\\Profile\\English"},
        {"BlobGivesDefault", StoredValue::blob("zz"), u"English", u"C:\\Users\\Me\\Profile\\English"},
        {"MissingWithoutDefault", missing(), nullptr, u""},
    };
    std::vector<std::u16string> targets(cases.size(), std::u16string(260, u'#'));
    std::vector<OptionsControl> table;
    for (size_t i = 0; i < cases.size(); ++i) {
        store(cases[i].key, cases[i].stored);
        table.push_back({&targets[i][0], OPT_PATH, 1060, cases[i].key, reinterpret_cast<intptr_t>(cases[i].fallback),
                         0, 0, 260});
    }

    LoadOptionsTable(table.data(), static_cast<int>(table.size()), MODULE);

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].key);
        EXPECT_EQ(std::u16string(targets[i].c_str()), cases[i].expected);
    }
}

// A path row never holds a cut path: one that does not fit its row, once in
// the profile folder or as stored, loads empty; one that fits exactly loads whole.
TEST_F(MirOptions, PathRowsThatDoNotFitLoadEmptyInsteadOfCut)
{
    const std::u16string folder = FOLDER;  // 20 characters
    // The fixed parts "Log\" and ".log" take 8 characters, so length must be at least 8; a smaller
    // one would wrap around in the unsigned subtraction. The absolute form below has 7 fixed
    // characters and the same rule.
    auto relative = [](size_t length) { return u"Log\\" + std::u16string(length - 8, u'r') + u".log"; };
    auto absolute = [](size_t length) { return u"D:\\" + std::u16string(length - 7, u'a') + u".log"; };
    // Kept in a named variable because its row holds a plain pointer to the text, which must stay
    // valid until the table is loaded.
    const std::u16string defaultOneTooLong = relative(44);
    struct Case {
        const char* key;
        uint16_t rowLength;
        StoredValue stored;
        const char16_t* fallback;
        std::u16string expected;
    };
    // With a row of 64, 20 + 43 characters and the terminator fit exactly and 20 + 44 do not. The
    // 44 characters alone would fit, and ToAbsolutePath would leave them as stored, but the row
    // loads empty. A row length of 0 means 1024 units, which is why 1023 - 20 is the longest
    // relative path there. The absolute path filling such a row has 3 + 1016 + 4 = 1023
    // characters.
    const std::vector<Case> cases = {
        {"RelativeFitsExactly", 64, wide(relative(43)), nullptr, folder + relative(43)},
        {"RelativeOneTooLong", 64, wide(relative(44)), nullptr, u""},
        {"AbsoluteFitsExactly", 64, wide(absolute(63)), nullptr, absolute(63)},
        {"AbsoluteOneTooLong", 64, wide(absolute(64)), nullptr, u""},
        {"FullRowFitsExactly", 0, wide(relative(1023 - 20)), nullptr, folder + relative(1023 - 20)},
        {"FullRowOneTooLong", 0, wide(relative(1024 - 20)), nullptr, u""},
        {"StoredAbsoluteFillsTheRow", 0, StoredValue::utf8Text(std::string("D:\\") + std::string(1016, 'u') + ".log"),
         nullptr, u"D:\\" + std::u16string(1016, u'u') + u".log"},
        {"StoredLongerThanAnyBuffer", 0, wide(absolute(1500)), nullptr, u""},
        {"StoredAnsiLongerThanAnyBuffer", 0, StoredValue::ansiText("D:\\" + std::string(1100, 'a')), nullptr, u""},
        {"DefaultOneTooLong", 64, missing(), defaultOneTooLong.c_str(), u""},
    };
    std::vector<std::u16string> targets(cases.size(), std::u16string(1100, u'#'));
    std::vector<OptionsControl> table;
    for (size_t i = 0; i < cases.size(); ++i) {
        store(cases[i].key, cases[i].stored);
        table.push_back({&targets[i][0], OPT_PATH, 1060, cases[i].key, reinterpret_cast<intptr_t>(cases[i].fallback),
                         0, 0, cases[i].rowLength});
    }

    LoadOptionsTable(table.data(), static_cast<int>(table.size()), MODULE);

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].key);
        EXPECT_EQ(std::u16string(targets[i].c_str()), cases[i].expected);
        // textLengthOf gives the length in force for the row, also where the row says 0, so this
        // index is the first unit outside it.
        EXPECT_EQ(targets[i][textLengthOf(table[i])], u'#') << "written past the row's length";
    }
}

TEST_F(MirOptions, ProfileFolderIsAskedOnceAndConvertedFromTheAnsiCodePage)
{
    // Changing the path after SetUp still takes effect, because the folder is not fetched before
    // its first use. Byte 0xF6 is an o with diaeresis in code page 1252.
    host.setProfilePath("C:\\Users\\J\xF6rg");
    countingProfilePath();

    char16_t out[260];
    ToAbsolutePath(out, 260, u"a.log");
    EXPECT_EQ(std::u16string(out), u"C:\\Users\\J\u00f6rg\\a.log");
    // The folder is matched without regard to case beyond ASCII as well: the capital letter U+00D6
    // here meets U+00F6 in the folder.
    ToRelativePath(out, 260, u"c:\\users\\J\u00d6RG\\Log\\a.log");
    EXPECT_EQ(std::u16string(out), u"Log\\a.log");
    EXPECT_EQ(std::u16string(profileFolder()), u"C:\\Users\\J\u00f6rg\\");
    // Three uses through three different functions, yet one question to the host.
    EXPECT_EQ(profilePathCalls.load(), 1);
}

TEST_F(MirOptions, ProfileFolderIsFetchedOnceWhenFirstAskedFromTwoThreads)
{
    countingProfilePath();
    // Holds both threads back until they exist, so that their first calls are likely to overlap.
    std::atomic<bool> go{false};
    std::u16string seen[2];
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&go, &seen, i] {
            while (!go.load()) std::this_thread::yield();
            // Each thread writes its own element, and the test reads them after join(), so no lock
            // is needed.
            seen[i] = profileFolder();
        });
    go.store(true);
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(seen[0], FOLDER);
    EXPECT_EQ(seen[1], FOLDER);
    EXPECT_EQ(profilePathCalls.load(), 1);
}

// A host offering no services at all leaves every row at its default, as it is.
TEST_F(MirOptions, AHostWithoutServicesGivesEveryRowItsDefault)
{
    // This removes the translation service as well, so the text row's default stays "English"
    // although SetUp loaded a translation for it. With no profile folder to be had, the relative
    // path default stays relative.
    host.services.clear();
    uint32_t check = 0, spin = 0, colour = 0;
    std::u16string text(64, u'#'), path(64, u'#');
    const OptionsControl table[] = {
        {&check, OPT_CHECK, 1000, "Check", 1, 0, 0, 0},
        {&spin, OPT_SPIN, 1001, "Spin", 15, 1002, 0, 99},
        {&colour, OPT_COLOUR, 1003, "Colour", 0x00ABCDEF, 0, 0, 0},
        {&text[0], OPT_TEXT, 1004, "Text", reinterpret_cast<intptr_t>(u"English"), 0, 0, 64},
        {&path[0], OPT_PATH, 1005, "Path", reinterpret_cast<intptr_t>(u"Log\\kestrine.log"), 0, 0, 64},
    };

    LoadOptionsTable(table, 5, MODULE);

    EXPECT_EQ(check, 1u);
    EXPECT_EQ(spin, 15u);
    EXPECT_EQ(colour, 0x00ABCDEFu);
    EXPECT_EQ(std::u16string(text.c_str()), u"English");
    EXPECT_EQ(std::u16string(path.c_str()), u"Log\\kestrine.log");
}

// Without a usable folder, paths stay as they are rather than becoming wrong.
TEST_F(MirOptions, WithoutAProfileFolderPathsStayAsTheyAre)
{
    struct Case {
        const char* name;
        std::function<void(SimHost&)> breakHost;
    };
    // Four ways to end up without a folder: an error result, no service, a successful but empty
    // answer, and a path of 303 characters. The last one is dropped whole, since a cut folder
    // would send files to a wrong place.
    const std::vector<Case> cases = {
        {"ServiceFails",
         [](SimHost& h) { h.services.create(hostnames::DB_GET_PROFILE_PATH, [](WParam, LParam) -> intptr_t { return 1; }); }},
        {"ServiceMissing", [](SimHost& h) { h.services.remove(hostnames::DB_GET_PROFILE_PATH); }},
        {"EmptyFolder", [](SimHost& h) { h.setProfilePath(""); }},
        {"FolderTooLongForItsBuffer", [](SimHost& h) { h.setProfilePath("C:\\" + std::string(300, 'a')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the reset undoes what the previous case broke, the fresh host is
        // bound, the kept folder is forgotten, and the new fault is in place before the folder is
        // first asked for.
        host.reset();
        bindHost(host.link());
        resetProfileFolderForTests();
        c.breakHost(host);

        EXPECT_EQ(std::u16string(profileFolder()), u"");
        char16_t out[260];
        ToAbsolutePath(out, 260, u"Log\\kestrine.log");
        EXPECT_EQ(std::u16string(out), u"Log\\kestrine.log");
        // With an empty folder there is no prefix to remove, so even a path inside the usual
        // profile folder comes back whole.
        ToRelativePath(out, 260, u"C:\\Users\\Me\\Profile\\a.log");
        EXPECT_EQ(std::u16string(out), u"C:\\Users\\Me\\Profile\\a.log");
    }
}

}  // namespace
