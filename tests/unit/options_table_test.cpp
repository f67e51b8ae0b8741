// Descriptor tables against the simulated host: loading a bound table into
// its record, one shared table bound twice, the rows a binding passes over,
// what marks a page changed per kind, reading of text settings, and the path
// rules.
#include "host/bindings.h"
#include "host/host_names.h"
#include "host/profile_paths.h"
#include "options/options_table.h"
#include "support/host_fixture.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const char MODULE[] = "Kestrine";
const char PREFIX[] = "Test";  // the key prefix of the tables bound here
const char PROFILE[] = "C:\\Users\\Me\\Profile";
// PROFILE with the closing backslash that profileFolder() adds, 20 characters in all. The length
// limits in the path tests count on that number.
const char16_t FOLDER[] = u"C:\\Users\\Me\\Profile\\";

// A value that was never set, for cases whose setting is absent from the database; store() writes
// nothing for it.
StoredValue missing() { return StoredValue(); }
StoredValue wide(const std::u16string& text) { return StoredValue::wideText(text); }

// Rows whose targets lie in `record`, bound under PREFIX without computed defaults.
OptionsTable tableOf(const std::vector<OptionsControl>& rows, void* record)
{
    // The table points into `rows` and `record`, so both must outlive its use and the vector must
    // not grow after this.
    return OptionsTable{rows.data(), static_cast<int>(rows.size()), MODULE, record, PREFIX, nullptr, 0, nullptr};
}

// A row of `kind` at `target` under "Test_<key>"; only loading looks at it here.
OptionsControl row(int32_t target, int32_t kind, const char* key, OptionsDefault fallback, uint16_t maxValue = 0)
{
    return OptionsControl{.target = target, .kind = kind, .controlId = 1000, .settingKey = key, .fallback = fallback,
                          .maxValue = maxValue};
}

// Turns the address of a field into the byte offset a row keeps as its target: the fourth element
// of a vector of 32-bit numbers gives 12. Both pointers must lie in the same block, so the targets
// are sized in full before offsets are taken.
int32_t offsetIn(const void* record, const void* field)
{
    return static_cast<int32_t>(static_cast<const char*>(field) - static_cast<const char*>(record));
}

// Text targets side by side in one record: each Size units of '#' and a
// terminator behind them, as a std::u16string(Size, u'#') holds.
template <size_t Size>
std::vector<std::array<char16_t, Size + 1>> textTargets(size_t count)
{
    // The unit past Size belongs to the target but not to the row: loading may write up to Size
    // units, its terminator included, and the 0 behind them ends the string even if loading wrote
    // no terminator.
    std::array<char16_t, Size + 1> filled;
    filled.fill(u'#');
    filled[Size] = 0;
    return std::vector<std::array<char16_t, Size + 1>>(count, filled);
}

// Connects the options code to a fresh simulated host for each test, with a known profile folder
// and one translated word. After each test it checks that memory obtained from the host was given
// back.
class OptionsTableTest : public HostFixture {
protected:
    // Counted again as the last step of SetUp, so that what the setup itself holds is not taken
    // for a leak of the test.
    HostBlockCount blocksAtStart;

    void SetUp() override
    {
        // The base class goes first, since the lines after it use the host it prepares.
        HostFixture::SetUp();
        bindHost(host.link());
        // Drops a folder kept from an earlier test. The new one is fetched at its first use, so a
        // test can still change the profile path after SetUp.
        openProfilePaths();
        host.setProfilePath(PROFILE);
        // The one word the table knows. A default of "English" that loads as "Translated" went
        // through translation, and one that loads unchanged did not.
        host.translation.loadText("[English]\nTranslated\n");
        blocksAtStart = HostBlockCount();
    }

    void TearDown() override
    {
        // Every text and blob the host handed over, and every conversion, went back to it.
        blocksAtStart.expectAllReturned();
        // The folder kept is this test's; a later test's plug-in asks its own host.
        openProfilePaths();
        HostFixture::TearDown();
    }

    // Writes a setting under MODULE with its full key, and leaves the database alone for a deleted
    // value, so a case can say "missing" in its table and still go through the same loop.
    void store(const std::string& key, const StoredValue& value)
    {
        if (value.type != SETTING_DELETED) {
            // In a helper, a failed ASSERT leaves the helper alone: the failure is recorded, but
            // the test that called it runs on.
            ASSERT_TRUE(host.database.write(nullptr, MODULE, key, value));
        }
    }

    // The setting a row of the tables here reads: "Test_<key>".
    void storeRow(const std::string& key, const StoredValue& value) { store(std::string(PREFIX) + "_" + key, value); }

    // A database driver that hands texts back in the form they were stored
    // in, whatever form was asked for.
    void useHostReturningStoredForms()
    {
        SimHost* h = &host;
        // Registers the text service anew under its own name and passes the request on to the
        // plain read, which has no wanted form. The conversion is then left to the options code.
        host.services.create(hostnames::DB_GET_SETTING_STR,
                             [h](WParam w, LParam l) { return h->services.call(hostnames::DB_GET_SETTING, w, l); });
    }

    // Counts the host's answers to "DB/GetProfilePath" while still giving them.
    void countingProfilePath()
    {
        SimHost* h = &host;
        std::atomic<int>* calls = &profilePathCalls;
        host.services.create(hostnames::DB_GET_PROFILE_PATH, [h, calls](WParam w, LParam l) -> intptr_t {
            // Counted before the arguments are looked at, so a refused call shows in the total
            // too.
            calls->fetch_add(1);
            // Nonzero means failure to the caller, 0 success. `w` is the size of the buffer and
            // `l` its address.
            if (!l || w == 0) return 1;
            std::snprintf(reinterpret_cast<char*>(l), w, "%s", h->profilePath().c_str());
            return 0;
        });
    }

    // Atomic because one test below lets two threads ask for the folder at the same time.
    std::atomic<int> profilePathCalls{0};
};

// Numeric rows, loaded as one table into 32-bit targets that start as
// 0xA5A5A5A5, so a row that writes too wide or too narrow shows. Both build
// targets are little-endian: the low bytes come first.
TEST_F(OptionsTableTest, NumericRowsLoadTheirWidthDefaultsAndLowBits)
{
    struct Case {
        const char* key;
        int32_t kind;
        StoredValue stored;
        uint32_t fallback;
        // The whole 32-bit target after loading, with the bytes the row must not touch still A5. A
        // word of 300 is 0x012C and gives 0xA5A5012C.
        uint32_t expected;
    };
    // By kind, a check box row writes one byte, spin, radio and combo index rows two, colour and
    // bit rows four. A wider stored number loses its high part: the word 0x0100 leaves a check box
    // at 0 although it is not zero. A setting stored as text or blob gives the row's default, as
    // the blob under a spin row gives 7.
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
        {"BitsDword", OPT_CHECK_BIT, StoredValue::dword(0x80000028), 0, 0x80000028},
        {"BitsMissing", OPT_CHECK_BIT, missing(), 0x8, 0x00000008},
        {"BitsFromWord", OPT_CHECK_BIT, StoredValue::word(0x0020), 0, 0x00000020},
    };

    // Sized once and never grown, because the offsets in the table are measured from its start.
    std::vector<uint32_t> targets(cases.size(), 0xA5A5A5A5);
    std::vector<OptionsControl> table;
    // A row without a target is skipped, and the rows after it still load.
    storeRow("Unbound", StoredValue::wideText(u"x"));
    // Placed first, so that a loader that stopped at a row without a target would leave each
    // target below it at A5A5A5A5.
    table.push_back({.target = NO_TARGET, .kind = OPT_TEXT, .controlId = 1000, .settingKey = "Unbound",
                     .fallback = TextDefault(nullptr)});
    for (size_t i = 0; i < cases.size(); ++i) {
        storeRow(cases[i].key, cases[i].stored);
        // The control ids just count up; loading does not use them.
        table.push_back({.target = offsetIn(targets.data(), &targets[i]), .kind = cases[i].kind,
                         .controlId = static_cast<int32_t>(1001 + i), .settingKey = cases[i].key,
                         .fallback = NumberDefault(cases[i].fallback)});
    }

    LoadOptionsTable(tableOf(table, targets.data()));

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].key);
        EXPECT_EQ(targets[i], cases[i].expected);
    }
}

// A spin row is held to the range its up-down control shows, whatever was
// stored (a database editor takes any number): below it gives its minimum,
// above it (a double word past the word too) its maximum, and a missing
// setting's default is held the same way. A row with no range loads its
// low word as it is (the test above).
TEST_F(OptionsTableTest, SpinRowsAreHeldToTheirRangeWhenLoaded)
{
    struct Case {
        const char* key;
        StoredValue stored;
        uint32_t fallback;
        // The minimum is signed and the maximum unsigned, so the two ends of a range have
        // different types.
        int16_t minValue;
        uint16_t maxValue;
        uint32_t expected;
    };
    // The limits apply to the full stored number, before it is narrowed to a word. 0x00010005 is
    // 65541, above 240, and gives 240 (0xF0); narrowed first it would pass as 5. A text is no
    // number at all, so "9000" gives the default 10 and not the maximum 255.
    const std::vector<Case> cases = {
        {"WithinTheRange", StoredValue::word(30), 10, 1, 3600, 0xA5A5001E},
        {"AtTheMinimum", StoredValue::word(1), 10, 1, 3600, 0xA5A50001},
        {"BelowTheMinimum", StoredValue::word(0), 10, 1, 3600, 0xA5A50001},
        {"AtTheMaximum", StoredValue::word(240), 0, 0, 240, 0xA5A500F0},
        {"AboveTheMaximum", StoredValue::word(241), 0, 0, 240, 0xA5A500F0},
        {"AWordThatWouldOverflowMinutes", StoredValue::word(35792), 0, 0, 240, 0xA5A500F0},
        {"ADoubleWordWhoseLowWordIsSmall", StoredValue::dword(0x00010005), 0, 0, 240, 0xA5A500F0},
        {"AByteAboveTheMaximum", StoredValue::byte(200), 0, 0, 120, 0xA5A50078},
        {"AMissingSettingsDefaultBelowTheMinimum", missing(), 0, 1, 255, 0xA5A50001},
        {"AMissingSettingsDefaultWithin", missing(), 10, 1, 255, 0xA5A5000A},
        {"ATextWhereTheNumberGoesGivesTheDefault", StoredValue::wideText(u"9000"), 10, 1, 255, 0xA5A5000A},
    };
    std::vector<uint32_t> targets(cases.size(), 0xA5A5A5A5);
    std::vector<OptionsControl> table;
    for (size_t i = 0; i < cases.size(); ++i) {
        storeRow(cases[i].key, cases[i].stored);
        table.push_back({.target = offsetIn(targets.data(), &targets[i]), .kind = OPT_SPIN,
                         .controlId = static_cast<int32_t>(1001 + i), .settingKey = cases[i].key,
                         .fallback = NumberDefault(cases[i].fallback), .extra = 2000,
                         .minValue = cases[i].minValue, .maxValue = cases[i].maxValue});
    }

    LoadOptionsTable(tableOf(table, targets.data()));

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].key);
        EXPECT_EQ(targets[i], cases[i].expected);
    }
}

// One constant table bound twice: each binding loads its own record from
// its own keys, with its own computed defaults (a computed text is
// translated like any text default); fixed defaults are the rows' own.
TEST_F(OptionsTableTest, OneTableBoundTwiceLoadsEachRecordFromItsOwnKeysAndDefaults)
{
    // The rows hold offsets into this layout and no addresses, which is what lets one table fill
    // both alpha and beta.
    struct Record {
        uint8_t flag;
        uint16_t delay;
        char16_t text[64];
    };
    // The number in ComputedDefault is an index into the array its binding brings along: slot 0 is
    // the delay, slot 1 the text. The order of the two arrays below must follow it.
    static const OptionsControl rows[] = {
        {.target = offsetof(Record, flag), .kind = OPT_CHECK, .controlId = 1000, .settingKey = "Flag",
         .fallback = NumberDefault(1)},
        {.target = offsetof(Record, delay), .kind = OPT_SPIN, .controlId = 1001, .settingKey = "Delay",
         .fallback = ComputedDefault(0), .extra = 1002, .maxValue = 120},
        {.target = offsetof(Record, text), .kind = OPT_TEXT, .controlId = 1003, .settingKey = "Text",
         .fallback = ComputedDefault(1), .maxValue = 64},
    };
    const OptionsDefault alphaDefaults[] = {NumberDefault(30), TextDefault(u"English")};
    const OptionsDefault betaDefaults[] = {NumberDefault(3), TextDefault(u"beta's own")};
    // Both start zeroed, so alpha's flag of 0 alone would not prove a read; beta, with no flag
    // stored, shows the default of 1 being written.
    Record alpha{}, beta{};
    store("Alpha_Flag", StoredValue::byte(0));
    store("Beta_Delay", StoredValue::word(77));
    store("Beta_Text", wide(u"stored"));
    // Lies under a prefix that neither binding uses. A 5 in either delay would mean that the
    // prefix was mixed up.
    store("Test_Delay", StoredValue::word(5));  // no binding's key

    // The 2 is the number of computed defaults, not of rows; an index at or past it has no default
    // in this binding.
    LoadOptionsTable({rows, 3, MODULE, &alpha, "Alpha", alphaDefaults, 2, nullptr});
    LoadOptionsTable({rows, 3, MODULE, &beta, "Beta", betaDefaults, 2, nullptr});

    EXPECT_EQ(alpha.flag, 0);
    EXPECT_EQ(alpha.delay, 30);
    EXPECT_EQ(std::u16string(alpha.text), u"Translated");
    EXPECT_EQ(beta.flag, 1);
    EXPECT_EQ(beta.delay, 77);
    EXPECT_EQ(std::u16string(beta.text), u"stored");
}

// A binding without a prefix keys each row by its own name alone, for the
// plug-in-wide options; the same row with a prefix reads another setting.
TEST_F(OptionsTableTest, ATableWithoutAPrefixReadsEachKeyWhole)
{
    static const OptionsControl rows[] = {
        {.target = 0, .kind = OPT_SPIN, .controlId = 1000, .settingKey = "CalmLike", .fallback = NumberDefault(1),
         .extra = 1001, .maxValue = 100},
    };
    store("CalmLike", StoredValue::word(42));
    store("Test_CalmLike", StoredValue::word(7));
    // Spin rows write 16 bits, so a bare uint16_t can serve as the record, with the row's target
    // at offset 0.
    uint16_t whole = 0, prefixed = 0;
    LoadOptionsTable({rows, 1, MODULE, &whole, nullptr, nullptr, 0, nullptr});
    LoadOptionsTable({rows, 1, MODULE, &prefixed, PREFIX, nullptr, 0, nullptr});
    EXPECT_EQ(whole, 42);
    EXPECT_EQ(prefixed, 7);
    // The longest key that leaves room for its terminator in an OptionKey.
    const std::string longest(OPTION_KEY_SIZE - 1, 'k');
    const OptionsControl fits = {.target = 0, .kind = OPT_SPIN, .controlId = 1000, .settingKey = longest.c_str(),
                                 .fallback = NumberDefault(1)};
    const std::string tooLong = longest + "k";
    const OptionsControl cut = {.target = 0, .kind = OPT_SPIN, .controlId = 1000, .settingKey = tooLong.c_str(),
                                .fallback = NumberDefault(1)};
    OptionKey key;
    BoundOption option;
    // Gives BindOption the module, the missing prefix and the computed defaults. The row is passed
    // separately, and neither `fits` nor `cut` is among the rows of this table.
    const OptionsTable table = {rows, 1, MODULE, &whole, nullptr, nullptr, 0, nullptr};
    EXPECT_TRUE(BindOption(table, fits, key, option));
    EXPECT_EQ(std::string(key), longest);
    EXPECT_FALSE(BindOption(table, cut, key, option)) << "a key one byte too long is never cut";
}

// A row the binding cannot key whole (a cut key would name another setting:
// here the one stored under the longest key that fits), whose computed
// default the binding lacks, or of no known kind, is passed over: nothing is
// read for it and its field stays as it was. The rows after it still load.
TEST_F(OptionsTableTest, RowsTheBindingCannotServeArePassedOver)
{
    // The prefix and its underscore take 5 bytes of the key buffer, so the row's own part must be
    // that much shorter.
    const std::string fits(OPTION_KEY_SIZE - 1 - std::strlen("Test_"), 'k');  // with "Test_": 63 bytes
    const std::string oneTooLong = fits + "k";
    // The bait for a cut key: without its last letter the too long key is this one, and the row
    // would load 5 where it has to stay at A5A5A5A5.
    storeRow(fits, StoredValue::byte(5));
    struct Case {
        const char* name;
        std::string key;
        int32_t kind;
        OptionsDefault fallback;
        uint32_t expected;
    };
    // The binding below has two computed defaults, 9 and 8. Index 1 gives 8, index 2 lies just
    // past the end, and -2 names no slot. The colour row comes last to show that the rows passed
    // over do not stop the loading.
    const std::vector<Case> cases = {
        {"key that fits exactly", fits, OPT_CHECK, NumberDefault(1), 0xA5A5A505},
        {"key one byte too long", oneTooLong, OPT_CHECK, NumberDefault(1), 0xA5A5A5A5},
        {"computed default the binding has", "Computed", OPT_SPIN, ComputedDefault(1), 0xA5A50008},
        {"computed default beyond the binding's", "Beyond", OPT_SPIN, ComputedDefault(2), 0xA5A5A5A5},
        {"computed default of no slot", "Negative", OPT_SPIN, ComputedDefault(-2), 0xA5A5A5A5},
        {"no known kind", "Unknown", OPTIONS_CONTROL_KIND_COUNT, NumberDefault(1), 0xA5A5A5A5},
        {"a row after them", "After", OPT_COLOUR, NumberDefault(0x00C0FFEE), 0x00C0FFEE},
    };
    // These settings do exist, so a row that was read after all would show a 9 in its target
    // instead of passing by luck.
    for (const char* key : {"Beyond", "Negative", "Unknown"}) storeRow(key, StoredValue::word(9));
    std::vector<uint32_t> targets(cases.size(), 0xA5A5A5A5);
    std::vector<OptionsControl> rows;
    for (size_t i = 0; i < cases.size(); ++i)
        rows.push_back(row(offsetIn(targets.data(), &targets[i]), cases[i].kind, cases[i].key.c_str(), cases[i].fallback));
    const OptionsDefault computed[] = {NumberDefault(9), NumberDefault(8)};
    OptionsTable table = tableOf(rows, targets.data());
    // tableOf binds no computed defaults, so they are added here, and the count must match the
    // array.
    table.computedDefaults = computed;
    table.computedCount = 2;

    LoadOptionsTable(table);

    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(targets[i], cases[i].expected) << cases[i].name;
    OptionKey key;
    BoundOption option;
    // rows[1] is the key one byte too long. The refusal must also empty the key buffer, or a
    // caller that overlooked the answer could use a cut key.
    EXPECT_FALSE(BindOption(table, rows[1], key, option));
    EXPECT_STREQ(key, "") << "no cut key is left behind";
}

// What a WM_COMMAND notification from a row's control means, by the row's
// kind: edits count their text's change and drop-downs their selection's,
// only from the focused control, and any other notification ends the round;
// the other kinds count every notification, focus or not. Only the protocol
// list counts a flipped tick, and a number that is no kind has no rules.
TEST_F(OptionsTableTest, WhatMarksAPageChangedDependsOnTheRowsKind)
{
    // The values of the Windows notifications BN_CLICKED (0) and EN_UPDATE (0x0400).
    constexpr uint32_t BUTTON_CLICKED = 0, EDIT_UPDATED = 0x0400;
    struct Case {
        const char* name;
        int32_t kind;
        uint32_t notification;
        // Whether the control that sent the notification has the focus. Code that fills a field
        // without focus raises the same notification as typing, and this is what tells the two
        // apart.
        bool focused;
        OptionsCommandVerdict verdict;
    };
    // A path row is not treated like the other edits: it counts an update without focus, where a
    // text row would end the round. The last two cases lie just outside the range of kinds on
    // either side, and the round goes on past such a row.
    const std::vector<Case> cases = {
        {"text typed", OPT_TEXT, EDIT_TEXT_CHANGED, true, COMMAND_MARKS_CHANGED},
        {"text set by code", OPT_TEXT, EDIT_TEXT_CHANGED, false, COMMAND_ENDS_ROUND},
        {"text updated", OPT_TEXT, EDIT_UPDATED, true, COMMAND_ENDS_ROUND},
        {"spin typed", OPT_SPIN, EDIT_TEXT_CHANGED, true, COMMAND_MARKS_CHANGED},
        {"spin set by code", OPT_SPIN, EDIT_TEXT_CHANGED, false, COMMAND_ENDS_ROUND},
        {"spin updated", OPT_SPIN, EDIT_UPDATED, true, COMMAND_ENDS_ROUND},
        {"index chosen", OPT_COMBO_INDEX, LIST_SELECTION_CHANGED, true, COMMAND_MARKS_CHANGED},
        {"index set by code", OPT_COMBO_INDEX, LIST_SELECTION_CHANGED, false, COMMAND_ENDS_ROUND},
        {"index list's other notification", OPT_COMBO_INDEX, EDIT_TEXT_CHANGED, true, COMMAND_ENDS_ROUND},
        {"text list chosen", OPT_COMBO_TEXT, LIST_SELECTION_CHANGED, true, COMMAND_MARKS_CHANGED},
        {"text list set by code", OPT_COMBO_TEXT, LIST_SELECTION_CHANGED, false, COMMAND_ENDS_ROUND},
        {"data list chosen", OPT_COMBO_DATA, LIST_SELECTION_CHANGED, true, COMMAND_MARKS_CHANGED},
        {"data list's other notification", OPT_COMBO_DATA, BUTTON_CLICKED, true, COMMAND_ENDS_ROUND},
        {"check box clicked", OPT_CHECK, BUTTON_CLICKED, false, COMMAND_MARKS_CHANGED},
        {"radio button clicked", OPT_RADIO, BUTTON_CLICKED, true, COMMAND_MARKS_CHANGED},
        {"colour picked", OPT_COLOUR, LIST_SELECTION_CHANGED, false, COMMAND_MARKS_CHANGED},
        {"protocol list", OPT_PROTOCOLS, BUTTON_CLICKED, false, COMMAND_MARKS_CHANGED},
        {"path set by code", OPT_PATH, EDIT_TEXT_CHANGED, false, COMMAND_MARKS_CHANGED},
        {"path updated", OPT_PATH, EDIT_UPDATED, false, COMMAND_MARKS_CHANGED},
        {"no kind", OPTIONS_CONTROL_KIND_COUNT, EDIT_TEXT_CHANGED, true, COMMAND_PASSES_OVER},
        {"no kind below", -1, BUTTON_CLICKED, false, COMMAND_PASSES_OVER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OptionsCommandVerdictOf(row(0, c.kind, "Row", NumberDefault(0)), c.notification, c.focused), c.verdict)
            << c.name;

    for (int32_t kind = 0; kind < OPTIONS_CONTROL_KIND_COUNT; ++kind) {
        // An ASSERT, because the next line reads through the pointer.
        ASSERT_NE(OptionsControlKindOf(kind), nullptr) << kind;
        // Compares the flag with "is this the protocol list", so a second kind that counted ticks
        // would fail as surely as a protocol list that did not.
        EXPECT_EQ(OptionsControlKindOf(kind)->tickChanges, kind == OPT_PROTOCOLS) << kind;
    }
    EXPECT_EQ(OptionsControlKindOf(OPTIONS_CONTROL_KIND_COUNT), nullptr);
    EXPECT_EQ(OptionsControlKindOf(-1), nullptr);
}

// The text rows in each stored form; the default passes through translation.
struct TextCase {
    const char* key;
    int32_t kind;
    StoredValue stored;
    // Null for a row without a default, which loads as an empty text.
    const char16_t* fallback;
    std::u16string expected;
};

// Shared by the two tests below, which must get the same texts whether the host converts them or
// the options code does.
std::vector<TextCase> textCases()
{
    // A stored empty text is a value and keeps the default out. A blob or a number is no text and
    // lets the default in. "Untranslated" has no entry in the translation table and comes back as
    // it is. The UTF-8 literal is split before its "e" because a hex escape would otherwise take
    // that letter as another digit.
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

// Stores the cases, loads them as one table and compares. It is a free function, so the fixture's
// way of storing comes in as `store`.
void expectTextRowsLoad(const std::function<void(const std::string&, const StoredValue&)>& store)
{
    const std::vector<TextCase> cases = textCases();
    // Sixty-four units, the same number the rows below get as their length; the two must change
    // together.
    auto targets = textTargets<64>(cases.size());
    std::vector<OptionsControl> table;
    for (size_t i = 0; i < cases.size(); ++i) {
        store(cases[i].key, cases[i].stored);
        table.push_back(row(offsetIn(targets.data(), &targets[i]), cases[i].kind, cases[i].key,
                            TextDefault(cases[i].fallback), 64));
    }

    LoadOptionsTable(tableOf(table, targets.data()));

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].key);
        EXPECT_EQ(std::u16string(targets[i].data()), cases[i].expected);
    }
}

TEST_F(OptionsTableTest, TextRowsReadEachStoredForm)
{
    // The host's text service is left as the simulator has it.
    expectTextRowsLoad([this](const std::string& key, const StoredValue& value) { storeRow(key, value); });
}

TEST_F(OptionsTableTest, TextRowsConvertFormsTheHostHandsBackUnconverted)
{
    // Must come before the load, which is when the service gets called.
    useHostReturningStoredForms();
    expectTextRowsLoad([this](const std::string& key, const StoredValue& value) { storeRow(key, value); });
}

// Cutting keeps within n, terminates, and never leaves half a pair.
TEST_F(OptionsTableTest, ReadSettingTextCutsWithinNWithoutSplittingAPair)
{
    struct Case {
        const char* name;
        StoredValue stored;
        const char16_t* fallback;
        // Size of the buffer in UTF-16 units with the terminator counted, so at most n - 1 units
        // of text fit.
        unsigned n;
        std::u16string expected;
    };
    // The emoji takes two units, so "abc" and the pair need 5 and a terminator. With n = 5 there
    // is room for 4 units; the fourth would be half a pair, so the cut falls back to "abc". In the
    // last case the unit after the cut is a low surrogate with a plain "c" before it, and that "c"
    // must not be dropped.
    const std::vector<Case> cases = {
        {"PairFitsWhole", StoredValue::wideText(u"abc\U0001F600"), nullptr, 6, u"abc\U0001F600"},
        {"PairWouldSplit", StoredValue::wideText(u"abc\U0001F600"), nullptr, 5, u"abc"},
        {"CutBeforePair", StoredValue::wideText(u"abc\U0001F600"), nullptr, 4, u"abc"},
        {"OnlyTerminator", StoredValue::wideText(u"abc"), nullptr, 1, u""},
        {"Utf8PairWouldSplit", StoredValue::utf8Text("ab\xF0\x9F\x98\x80z"), nullptr, 4, u"ab"},
        {"AnsiCut", StoredValue::ansiText("Caf\xE9s"), nullptr, 5, u"Caf\u00e9"},
        {"DefaultPairWouldSplit", missing(), u"x\U0001F600", 3, u"x"},
        {"LoneLowSurrogateAtTheCutIsNoPair", missing(), u"abc\xDC00", 4, u"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.name, c.stored);
        char16_t out[16];
        // Fills the array with a unit no case contains, so the loop at the end can see a write
        // past n.
        for (char16_t& unit : out) unit = 0xBEEF;
        // The function answers with the buffer it was given.
        EXPECT_EQ(ReadSettingText(MODULE, c.name, out, c.n, c.fallback), out);
        EXPECT_EQ(std::u16string(out), c.expected);
        for (unsigned i = c.n; i < 16; ++i) EXPECT_EQ(out[i], 0xBEEF) << "written past n at " << i;
    }
}

// A text row's length limit: 0 and anything from 1024 up mean 1024.
TEST_F(OptionsTableTest, TextRowsCutOverLongTextsToTheirLength)
{
    // Longer than the 1024 limit, so that each row has something to cut.
    storeRow("Long", StoredValue::wideText(std::u16string(1500, u'x')));
    struct Case {
        const char* name;
        int32_t kind;
        uint16_t maxValue;
        size_t expectedLength;
    };
    // The limit counts the terminator: 100 leaves 99 characters. The path row gets the same long
    // text and loads empty, because a shortened path would name another file.
    const std::vector<Case> cases = {
        {"NoLimitMeans1024", OPT_TEXT, 0, 1023},
        {"Limit100", OPT_COMBO_TEXT, 100, 99},
        {"Limit1023", OPT_TEXT, 1023, 1022},
        {"LimitAbove1024", OPT_TEXT, 60000, 1023},
        {"PathTooLongIsNotCutButEmpty", OPT_PATH, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One string serves as the record, with the row at offset 0, and it is longer than the
        // largest limit so that a write past 1024 would land inside it.
        std::u16string target(1100, u'#');
        const std::vector<OptionsControl> rows = {row(0, c.kind, "Long", TextDefault(nullptr), c.maxValue)};
        LoadOptionsTable(tableOf(rows, &target[0]));
        EXPECT_EQ(std::u16string(target.c_str()).size(), c.expectedLength);
        // The terminator sits at expectedLength, and the unit after it must be untouched. For a
        // limit of 100 that is index 100, the first one outside the row.
        EXPECT_EQ(target[c.expectedLength + 1], u'#');
    }
}

// Absolute means a drive letter, a colon and a backslash, or two backslashes with something behind
// them. "C:a.log" depends on the current folder of the drive and "\Logs\a.log" on the current
// drive, so neither counts.
TEST_F(OptionsTableTest, IsAbsolutePathKnowsDriveAndNetworkForms)
{
    struct Case {
        const char* name;
        const char16_t* path;
        bool expected;
    };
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
    for (const Case& c : cases) EXPECT_EQ(isAbsolutePath(c.path), c.expected) << c.name;
}

// toAbsolutePath puts the profile folder in front of a path that begins with a plain letter or
// digit and is not absolute. Paths beginning with a dot, a percent sign, a backslash or a
// non-ASCII letter are copied as they are.
TEST_F(OptionsTableTest, ToAbsolutePathPutsPlainRelativePathsInTheProfileFolder)
{
    // FOLDER is 20 characters, "Log\\kestrine.log" 16, "D:\\Logs\\a.log" 13.
    struct Case {
        const char* name;
        const char16_t* path;
        // Size of the output in UTF-16 units, terminator included.
        unsigned n;
        std::u16string expected;
        // The function's answer: false when the wanted form did not fit, even if the path as
        // stored did. It says nothing about being absolute, since ".\a.log" is left relative and
        // answers true.
        bool whole;
    };
    // The relative path needs 20 + 16 + 1 = 37 units. At 36 it falls back to the 16 characters as
    // stored, which need 17 units themselves, and at 16 not even that fits and the output is
    // empty. An absolute path has no such fallback: 13 characters need 14 units, and at 13 the
    // output is empty.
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
        EXPECT_EQ(toAbsolutePath(out, c.n, c.path), c.whole);
        EXPECT_EQ(std::u16string(out), c.expected);
        // An ASSERT, so that an overrun is reported once and not for each of the up to 250 units
        // behind n.
        for (unsigned i = c.n; i < 260; ++i) ASSERT_EQ(out[i], 0xBEEF) << "written past n at " << i;
    }
}

// toRelativePath takes off the profile folder when the path begins with it and copies other paths
// unchanged.
TEST_F(OptionsTableTest, ToRelativePathDropsTheProfileFolderInAnyLetterCase)
{
    struct Case {
        const char* name;
        const char16_t* path;
        std::u16string expected;
    };
    // The comparison includes the folder's closing backslash. That keeps "ProfileOld" from being
    // taken for a file inside "Profile", and it is also why the folder written without its
    // backslash stays whole.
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
        toRelativePath(out, 260, c.path);
        EXPECT_EQ(std::u16string(out), c.expected);
    }

    // What the page stores is what loading turns back into the same path.
    char16_t absolute[260], relative[260], again[260];
    // Takes a relative path to absolute, back to relative and to absolute once more; both forms
    // must come out as they went in.
    toAbsolutePath(absolute, 260, u"Log\\kestrine.log");
    toRelativePath(relative, 260, absolute);
    toAbsolutePath(again, 260, relative);
    EXPECT_EQ(std::u16string(relative), u"Log\\kestrine.log");
    EXPECT_EQ(std::u16string(again), std::u16string(absolute));
}

// The path row: default untranslated, result made absolute.
TEST_F(OptionsTableTest, PathRowsLoadAbsoluteWithTheirDefaultUntranslated)
{
    struct Case {
        const char* key;
        StoredValue stored;
        const char16_t* fallback;
        std::u16string expected;
    };
    // "English" is in the translation table, so a default that was translated would end in
    // "Translated". It still gets the folder like a stored path. With no setting and no default
    // the result is empty, not the bare folder.
    const std::vector<Case> cases = {
        {"StoredRelative", StoredValue::wideText(u"Log\\kestrine.log"), u"English",
         u"C:\\Users\\Me\\Profile\\Log\\kestrine.log"},
        {"StoredAbsolute", StoredValue::utf8Text("D:\\Logs\\\xC3\xA4.log"), u"English", u"D:\\Logs\\\u00e4.log"},
        {"StoredDot", StoredValue::wideText(u".\\kestrine.log"), u"English", u".\\kestrine.log"},
        {"MissingDefaultNotTranslated", missing(), u"English", u"C:\\Users\\Me\\Profile\\English"},
        {"BlobGivesDefault", StoredValue::blob("zz"), u"English", u"C:\\Users\\Me\\Profile\\English"},
        {"MissingWithoutDefault", missing(), nullptr, u""},
    };
    auto targets = textTargets<260>(cases.size());
    std::vector<OptionsControl> table;
    for (size_t i = 0; i < cases.size(); ++i) {
        storeRow(cases[i].key, cases[i].stored);
        // The length of 260 matches the target's size above.
        table.push_back(row(offsetIn(targets.data(), &targets[i]), OPT_PATH, cases[i].key, TextDefault(cases[i].fallback),
                            260));
    }

    LoadOptionsTable(tableOf(table, targets.data()));

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].key);
        EXPECT_EQ(std::u16string(targets[i].data()), cases[i].expected);
    }
}

// A path row never holds a cut path: one that does not fit its row, once in
// the profile folder or as stored, loads empty; one that fits exactly loads whole.
TEST_F(OptionsTableTest, PathRowsThatDoNotFitLoadEmptyInsteadOfCut)
{
    const std::u16string folder = FOLDER;  // 20 characters
    // Builds a relative path of exactly `length` characters; "Log\" and ".log" take 8 of them, so
    // `length` must be at least 8.
    auto relative = [](size_t length) { return u"Log\\" + std::u16string(length - 8, u'r') + u".log"; };
    // The same for an absolute path, where "D:\" and ".log" take 7.
    auto absolute = [](size_t length) { return u"D:\\" + std::u16string(length - 7, u'a') + u".log"; };
    // Has a name because its case below keeps a bare pointer to the text, which must still be
    // valid when the table is loaded.
    const std::u16string defaultOneTooLong = relative(44);
    struct Case {
        const char* key;
        // The row's length with its terminator; 0 stands for the full 1024.
        uint16_t rowLength;
        StoredValue stored;
        const char16_t* fallback;
        std::u16string expected;
    };
    // A row of 64 holds 63 characters: the folder's 20 and a relative path of 43 fit, 44 do not.
    // In a full row the limit is 1023, so the relative part may have 1003. The absolute UTF-8 path
    // has 3 + 1016 + 4 = 1023 characters and just fits.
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
    // Larger than the full row of 1024, so the check behind the row stays inside the target for
    // both lengths.
    auto targets = textTargets<1100>(cases.size());
    std::vector<OptionsControl> table;
    for (size_t i = 0; i < cases.size(); ++i) {
        storeRow(cases[i].key, cases[i].stored);
        table.push_back(row(offsetIn(targets.data(), &targets[i]), OPT_PATH, cases[i].key, TextDefault(cases[i].fallback),
                            cases[i].rowLength));
    }

    LoadOptionsTable(tableOf(table, targets.data()));

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].key);
        EXPECT_EQ(std::u16string(targets[i].data()), cases[i].expected);
        // TextLengthOf gives 64 or 1024 here, which as an index is the first unit after the row.
        EXPECT_EQ(targets[i][TextLengthOf(table[i])], u'#') << "written past the row's length";
    }
}

// What an options page shows for a path row: the stored path read whole and
// made absolute, else as stored, else, too long even so, nothing. Never the
// first part of a longer path, which would be shown and then stored back.
TEST_F(OptionsTableTest, APathRowsPathIsReadWholeOrNotAtAll)
{
    const std::u16string folder = FOLDER;  // 20 characters
    // Fits the 1024 units on its own but not with the folder's 20 characters in front, which is
    // the case that must come back as stored.
    const std::u16string fitsAsStored = u"Logs\\" + std::u16string(1010, u'r') + u".log";  // 1019, and 1039 behind the folder
    const std::u16string fillsTheBuffer = u"D:\\" + std::u16string(1016, u'f') + u".log";  // 1023
    struct Case {
        const char* key;
        StoredValue stored;
        const char16_t* fallback;
        // PATH_WHOLE for a path made absolute or needing no change, PATH_AS_STORED when there was
        // no room for the folder, PATH_TOO_LONG when the stored path itself does not fit and the
        // text is empty.
        PathReading reading;
        std::u16string shown;
    };
    const std::vector<Case> cases = {
        {"Relative", wide(u"Logs\\a.log"), u"English", PATH_WHOLE, folder + u"Logs\\a.log"},
        {"AbsoluteFillingTheBuffer", wide(fillsTheBuffer), nullptr, PATH_WHOLE, fillsTheBuffer},
        {"RelativeTooLongOnceInTheFolder", wide(fitsAsStored), nullptr, PATH_AS_STORED, fitsAsStored},
        {"AbsoluteLongerThanTheBuffer", wide(u"D:\\" + std::u16string(1100, u'a')), nullptr, PATH_TOO_LONG, u""},
        {"RelativeLongerThanTheBuffer", wide(u"Logs\\" + std::u16string(1100, u'r')), nullptr, PATH_TOO_LONG, u""},
        {"Utf8LongerThanTheBuffer", StoredValue::utf8Text("Logs\\" + std::string(1100, 'u')), nullptr, PATH_TOO_LONG, u""},
        {"MissingGivesTheDefaultUntranslated", missing(), u"English", PATH_WHOLE, folder + u"English"},
        {"StoredEmptyStaysEmpty", wide(u""), u"English", PATH_WHOLE, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        storeRow(c.key, c.stored);
        // Without a target, since the page reads the setting into its own buffer and no record
        // takes part.
        const std::vector<OptionsControl> rows = {row(NO_TARGET, OPT_PATH, c.key, TextDefault(c.fallback))};
        OptionKey key;
        BoundOption option;
        // The table is a temporary that is gone after this statement, while `option` is used
        // below; a BoundOption must therefore not point back to the table.
        ASSERT_TRUE(BindOption(tableOf(rows, nullptr), rows[0], key, option));
        std::u16string out(1100, u'#');
        EXPECT_EQ(ReadPathOption(option, &out[0], TextLengthOf(rows[0])), c.reading);
        EXPECT_EQ(std::u16string(out.c_str()), c.shown);
        // The row has no length of its own, so TextLengthOf gives 1024, and this is the first unit
        // behind it.
        EXPECT_EQ(out[1024], u'#') << "written past the buffer";
    }
}

// The folder comes from the host in its ANSI code page, where the byte F6 is the letter ö, and is
// converted once for the path functions to share.
TEST_F(OptionsTableTest, ProfileFolderIsAskedOnceAndConvertedFromTheAnsiCodePage)
{
    host.setProfilePath("C:\\Users\\J\xF6rg");
    // Installed before the first use of the folder, so the one real request is counted.
    countingProfilePath();

    char16_t out[260];
    toAbsolutePath(out, 260, u"a.log");
    EXPECT_EQ(std::u16string(out), u"C:\\Users\\J\u00f6rg\\a.log");
    // The stored folder has a small ö and this path a capital one, so the comparison has to ignore
    // case beyond ASCII letters.
    toRelativePath(out, 260, u"c:\\users\\J\u00d6RG\\Log\\a.log");
    EXPECT_EQ(std::u16string(out), u"Log\\a.log");
    EXPECT_EQ(std::u16string(profileFolder()), u"C:\\Users\\J\u00f6rg\\");
    // Two conversions and a direct question were answered from one request to the host.
    EXPECT_EQ(profilePathCalls.load(), 1);
}

// Two threads meet at the first request. One of them must fetch the folder while the other waits
// for the result, and neither may see it empty or half written.
TEST_F(OptionsTableTest, ProfileFolderIsFetchedOnceWhenFirstAskedFromTwoThreads)
{
    countingProfilePath();
    std::atomic<bool> go{false};
    // One slot per thread, so the threads share no string; the slots are read after both have been
    // joined.
    std::u16string seen[2];
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&go, &seen, i] {
            while (!go.load()) std::this_thread::yield();
            seen[i] = profileFolder();
        });
    // Lets both threads go at once. Started without this gate, the first could be done before the
    // second begins, and the test would prove nothing about a race.
    go.store(true);
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(seen[0], FOLDER);
    EXPECT_EQ(seen[1], FOLDER);
    EXPECT_EQ(profilePathCalls.load(), 1);
}

// A host offering no services at all leaves every row at its default, as it is.
TEST_F(OptionsTableTest, AHostWithoutServicesGivesEveryRowItsDefault)
{
    // Takes away the database, translation and profile path services together, so that the loader
    // has to cope with each of them missing.
    host.services.clear();
    struct Record {
        // Zeroed 32-bit fields, though the check box and spin rows write less: the untouched high
        // bytes are 0, so the fields compare equal to the plain default.
        uint32_t check = 0, spin = 0, colour = 0;
        // One unit more than the rows' length of 64.
        char16_t text[65], path[65];
    } record;
    // The '#' fill has no terminator, so the comparisons at the end depend on loading having
    // written one.
    std::fill(std::begin(record.text), std::end(record.text), u'#');
    std::fill(std::begin(record.path), std::end(record.path), u'#');
    const std::vector<OptionsControl> table = {
        {.target = offsetof(Record, check), .kind = OPT_CHECK, .controlId = 1000, .settingKey = "Check",
         .fallback = NumberDefault(1)},
        {.target = offsetof(Record, spin), .kind = OPT_SPIN, .controlId = 1001, .settingKey = "Spin",
         .fallback = NumberDefault(15), .extra = 1002, .maxValue = 99},
        {.target = offsetof(Record, colour), .kind = OPT_COLOUR, .controlId = 1003, .settingKey = "Colour",
         .fallback = NumberDefault(0x00ABCDEF)},
        {.target = offsetof(Record, text), .kind = OPT_TEXT, .controlId = 1004, .settingKey = "Text",
         .fallback = TextDefault(u"English"), .maxValue = 64},
        {.target = offsetof(Record, path), .kind = OPT_PATH, .controlId = 1005, .settingKey = "Path",
         .fallback = TextDefault(u"Log\\kestrine.log"), .maxValue = 64},
    };

    LoadOptionsTable(tableOf(table, &record));

    EXPECT_EQ(record.check, 1u);
    EXPECT_EQ(record.spin, 15u);
    EXPECT_EQ(record.colour, 0x00ABCDEFu);
    // Stays "English" because there is no translation service to ask.
    EXPECT_EQ(std::u16string(record.text), u"English");
    // Stays relative because there is no folder to put in front. This is not treated as a path
    // that failed to fit, which would load empty.
    EXPECT_EQ(std::u16string(record.path), u"Log\\kestrine.log");
}

// Without a usable folder, paths stay as they are rather than becoming wrong.
TEST_F(OptionsTableTest, WithoutAProfileFolderPathsStayAsTheyAre)
{
    struct Case {
        const char* name;
        // Makes one thing about the folder go wrong, on a host that was just reset.
        std::function<void(SimHost&)> breakHost;
    };
    // Four ways to have no folder. The last one has 303 characters, and it must count as no folder
    // at all, since a cut one would send files to another place.
    const std::vector<Case> cases = {
        {"ServiceFails",
         [](SimHost& h) { h.services.create(hostnames::DB_GET_PROFILE_PATH, [](WParam, LParam) -> intptr_t { return 1; }); }},
        {"ServiceMissing", [](SimHost& h) { h.services.remove(hostnames::DB_GET_PROFILE_PATH); }},
        {"EmptyFolder", [](SimHost& h) { h.setProfilePath(""); }},
        {"FolderTooLongForItsBuffer", [](SimHost& h) { h.setProfilePath("C:\\" + std::string(300, 'a')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the case before did to the host, such as the removed service; the host is
        // then bound again.
        host.reset();
        bindHost(host.link());
        // Has to come before the first question for the folder, or the answer kept from the
        // previous case would be used and the broken host never asked.
        openProfilePaths();
        c.breakHost(host);

        // Also for an empty profile path: the closing backslash is not added to nothing, as "\"
        // would point to the root of the current drive.
        EXPECT_EQ(std::u16string(profileFolder()), u"");
        char16_t out[260];
        toAbsolutePath(out, 260, u"Log\\kestrine.log");
        EXPECT_EQ(std::u16string(out), u"Log\\kestrine.log");
        // With no folder known there is nothing to take off, so even a path inside the usual
        // profile folder is left whole.
        toRelativePath(out, 260, u"C:\\Users\\Me\\Profile\\a.log");
        EXPECT_EQ(std::u16string(out), u"C:\\Users\\Me\\Profile\\a.log");
    }
}

}  // namespace
