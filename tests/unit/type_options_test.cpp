// The per-type options as start-up leaves them: computed defaults, the
// companions the popup and speech fields depend on, keys, stored values,
// the path and translation rules, and the published records that readers
// keep while a reload replaces them.
#include "options/type_options.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/profile_paths.h"
#include "options/options_table.h"
#include "support/plugin_fixture.h"
#include "text_convert.h"
#include "tracking/tracked_types.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Starts the plugin on a simulated host with a chosen set of companions, then compares the options
// it loaded, and the rows its option pages are built from, with expected values. Settings,
// translations and companions have to be in place before the start, because the start computes the
// defaults and reads the stored values. What is written later shows only after a reload of the
// table that holds the row. Rows are examined through the same binding the loader uses, while
// loaded values are read from the record typeOptionsOf hands out. Some tests also swap the host's
// read services for a recorder and count the keys requested.
std::string utf8(const char16_t* text)
{
    // A null text becomes a visible word, so a missing text fails a comparison with a readable
    // message instead of being dereferenced.
    return text ? simUtf16ToUtf8(std::u16string(text, simWideLength(text))) : "(null)";
}

// Row r of a table as the type's binding hands it to the loader and the pages.
struct Bound {
    // When this is false the key is left empty, so a cut-off key cannot pass for a real one.
    bool whole;           // the key fit
    std::string key;
    // The tests use this only as an address, to tell fields apart and to see whether a row loads
    // one; nothing is read through it.
    const void* target;   // null: the page only
    ProtocolFilter filter;
};
Bound bound(int type, const OptionsControl* rows, int count, int r)
{
    OptionKey key;
    BoundOption option{};
    const bool whole = BindOption(TypeOptionsTable(type, rows, count), rows[r], key, option);
    return Bound{whole, whole ? key : "", option.target, option.protocolFilter};
}

// The companions under which all three tables exist. Speech needs speechSay without speechSayEx:
// with both set, the speech table is null and its fields stay zero.
CompanionSet popupsAndOwnSpeech()
{
    CompanionSet set;
    set.popupsWide = true;
    set.speechSay = true;
    return set;
}

class TypeOptionsTest : public PluginFixture {
protected:
    // Held wherever reads is filled, cleared or counted, since the recorder runs on whichever
    // thread calls the read service.
    std::mutex readsMutex;
    std::vector<std::string> reads;  // "module/setting" of every read, in order

    void SetUp() override
    {
        PluginFixture::SetUp();
        host.setProfilePath("C:\\Profile");
        openProfilePaths();
    }

    // Companions and protocol come first: the set of companions present at start decides whether
    // the popup and speech tables exist and whether their keys are read.
    void start(const CompanionSet& companions)
    {
        useCompanions(companions);
        addFullProtocol("ICQ");
        startPlugin();
    }

    // Writes straight to the simulated database under the null contact, where the plugin's own
    // settings lie. No record changes by this alone.
    void store(const std::string& key, const StoredValue& value) { host.database.write(nullptr, "Kestrine", key, value); }

    // Replaces the host's two read services by ones that note what is read.
    // Values come back in the form they were stored in, so tests that use
    // this store texts as wide strings.
    void recordReads()
    {
        // The recorder outlives this method, so it captures a copy of this pointer to the
        // fixture's host; a reference to the local would dangle.
        SimHost* h = &host;
        auto reader = [this, h](WParam w, LParam l) -> intptr_t {
            auto* read = reinterpret_cast<SettingRead*>(l);
            // The service answers 0 for success and 1 for failure. An incomplete request fails
            // before it is noted, so it does not count as a read.
            if (!read || !read->module || !read->setting || !read->value) return 1;
            {
                // The inner block ends the lock before the database is read, so the mutex is not
                // held during that call.
                std::lock_guard<std::mutex> guard(readsMutex);
                // Noted before the lookup, so a key that is not stored counts too. The tests rely
                // on this: on a fresh profile every popup key is missing, yet its read must be
                // seen.
                reads.push_back(std::string(read->module) + "/" + read->setting);
            }
            StoredValue value;
            if (!h->database.read(reinterpret_cast<ContactHandle>(w), read->module, read->setting, value)) return 1;
            fillSettingValue(value, *read->value);
            return 0;
        };
        // Both services share one recorder, so the count does not depend on which of them the
        // loader uses for a kind of value.
        host.services.create(hostnames::DB_GET_SETTING, reader);
        host.services.create(hostnames::DB_GET_SETTING_STR, reader);
    }

    // Counts by substring, so "_Popups" covers all types at once. To count a single key, the part
    // has to include the module and slash, as some type names end in another type's name.
    int readsContaining(const std::string& part)
    {
        std::lock_guard<std::mutex> guard(readsMutex);
        int n = 0;
        for (const std::string& key : reads) n += key.find(part) != std::string::npos;
        return n;
    }
};

TEST_F(TypeOptionsTest, ComputedDefaultsOfAFreshProfile)
{
    start(popupsAndOwnSpeech());
    struct Case {
        int type;
        const char* fileChanged;
        const char* fileRemoved;
        const char* popupChanged;
        const char* popupRemoved;
        const char* speakChanged;
        const char* speakRemoved;
    };
    // One type per branch of the rules: a popup format, changed and removed
    // texts, neither, and a description of two words.
    const Case cases[] = {
        {TYPE_STATUS, "[%date%] %contact% changed his/her status to %new% (was %old%)",
         "[%date%] %contact% removed his/her status (was %old%)", "changed his/her status to %new%: %msg% (was %old%)",
         "removed his/her status (was %old%)", "%contact% changed his/her status to %new%",
         "%contact% removed his/her status"},
        {TYPE_LISTENING, "[%date%] %contact% is now listening to %new%", "[%date%] %contact% stopped listening to music",
         "is now listening to %new%", "stopped listening to music", "%contact% is now listening to %new%",
         "%contact% stopped listening to music"},
        {TYPE_NICKNAME, "[%date%] %contact% changed his/her nickname to %new% (was %old%)",
         "[%date%] %contact% removed his/her nickname (was %old%)", "changed his/her nickname to %new% (was %old%)",
         "removed his/her nickname (was %old%)", "%contact% changed his/her nickname to %new%",
         "%contact% removed his/her nickname"},
        {TYPE_XSTATUS_MESSAGE, "[%date%] %contact% changed his/her x-status message to %new% (was %old%)",
         "[%date%] %contact% removed his/her x-status message (was %old%)",
         "changed his/her x-status message to %new% (was %old%)", "removed his/her x-status message (was %old%)",
         "%contact% changed his/her x-status message to %new%", "%contact% removed his/her x-status message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trackedTypes[c.type].description);
        auto o = TypeOptionsOf(c.type);
        EXPECT_EQ(utf8(o->FileTemplateChanged), c.fileChanged);
        EXPECT_EQ(utf8(o->FileTemplateRemoved), c.fileRemoved);
        EXPECT_EQ(utf8(o->PopupsTemplateChanged), c.popupChanged);
        EXPECT_EQ(utf8(o->PopupsTemplateRemoved), c.popupRemoved);
        EXPECT_EQ(utf8(o->SpeakTemplateChanged), c.speakChanged);
        EXPECT_EQ(utf8(o->SpeakTemplateRemoved), c.speakRemoved);
    }
    EXPECT_EQ(utf8(TypeOptionsOf(TYPE_XSTATUS)->PopupsTemplateChanged),
              "changed his/her x-status to %new%: %msg% (was %old%)");

    EXPECT_EQ(TypeOptionsOf(TYPE_LISTENING)->Delay, 30u);
    EXPECT_EQ(TypeOptionsOf(TYPE_LISTENING)->TrackOnlyWhenNotOffline, 1);
    EXPECT_EQ(TypeOptionsOf(TYPE_STATUS)->Delay, 3u);
    EXPECT_EQ(TypeOptionsOf(TYPE_STATUS)->TrackOnlyWhenNotOffline, 0);
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        SCOPED_TRACE(trackedTypes[i].description);
        auto o = TypeOptionsOf(i);
        EXPECT_EQ(o->Delay, trackedTypes[i].defaultDelay);
        EXPECT_EQ(o->TrackOnlyWhenNotOffline, trackedTypes[i].defaultTrackOnlyWhenNotOffline ? 1 : 0);
        EXPECT_EQ(o->DontNotifyOnConnect, 1);
        EXPECT_EQ(utf8(o->FileName), "C:\\Profile\\Log\\kestrine.log");
        EXPECT_EQ(o->FileTrackChanges + o->FileTrackRemoves + o->SpeakTrackChanges + o->SpeakTrackRemoves, 0);
        EXPECT_EQ(o->PopupsTrackChanges, 1);
        EXPECT_EQ(o->PopupsTrackRemoves, 1);
        EXPECT_EQ(o->PopupsDelayType, 0);
        EXPECT_EQ(o->PopupsTimeout, 10);
        EXPECT_EQ(o->PopupsWinColors + o->PopupsDefaultColors, 0);
        EXPECT_EQ(o->PopupsBgColor, 0xFFFFFFu);
        EXPECT_EQ(o->PopupsTextColor, 0u);
        EXPECT_EQ(o->PopupsLeftClick, 2);
        EXPECT_EQ(o->PopupsRightClick, 1);
    }
}

TEST_F(TypeOptionsTest, PopupAndSpeechFieldsNeedTheirCompanions)
{
    struct Case {
        const char* name;
        CompanionSet companions;
        bool popups, speech;
    };
    auto with = [](std::function<void(CompanionSet&)> set) {
        CompanionSet c;
        set(c);
        return c;
    };
    const Case cases[] = {
        {"no companion", CompanionSet(), false, false},
        {"wide popups", with([](CompanionSet& c) { c.popupsWide = true; }), true, false},
        {"narrow popups", with([](CompanionSet& c) { c.popupsNarrow = true; }), true, false},
        {"plain speech", with([](CompanionSet& c) { c.speechSay = true; }), false, true},
        {"speech that takes registered templates",
         with([](CompanionSet& c) { c.speechSay = c.speechSayEx = true; }), false, false},
        {"registered templates only", with([](CompanionSet& c) { c.speechSayEx = true; }), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.joinThreads();
        host.reset();
        {
            std::lock_guard<std::mutex> guard(readsMutex);
            reads.clear();
        }
        recordReads();
        start(c.companions);
        EXPECT_EQ(readsContaining("_Popups") > 0, c.popups) << "popup keys are read only with popups";
        EXPECT_EQ(readsContaining("_Speak") > 0, c.speech);
        for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
            SCOPED_TRACE(trackedTypes[i].description);
            auto o = TypeOptionsOf(i);
            EXPECT_EQ(PopupsControlsOf(i) != nullptr, c.popups);
            EXPECT_EQ(SpeakControlsOf(i) != nullptr, c.speech);
            EXPECT_NE(GeneralControlsOf(i), nullptr);
            EXPECT_NE(o->FileTemplateChanged[0], 0) << "the General fields are always there";
            if (!c.popups) {
                EXPECT_EQ(o->PopupsTrackChanges + o->PopupsTrackRemoves + o->PopupsWinColors + o->PopupsDefaultColors, 0);
                EXPECT_EQ(o->PopupsTemplateChanged[0] + o->PopupsTemplateRemoved[0], 0);
                EXPECT_EQ(o->PopupsDelayType + o->PopupsTimeout + o->PopupsLeftClick + o->PopupsRightClick, 0);
                EXPECT_EQ(o->PopupsBgColor + o->PopupsTextColor, 0u);
            } else {
                EXPECT_EQ(o->PopupsTimeout, 10);
            }
            if (!c.speech) {
                EXPECT_EQ(o->SpeakTrackChanges + o->SpeakTrackRemoves, 0);
                EXPECT_EQ(o->SpeakTemplateChanged[0] + o->SpeakTemplateRemoved[0], 0);
            } else {
                EXPECT_NE(o->SpeakTemplateChanged[0], 0);
            }
        }
    }
}

TEST_F(TypeOptionsTest, KeysArePrefixedByTheTypeNameAndFitTheirBuffers)
{
    start(popupsAndOwnSpeech());
    EXPECT_EQ(GENERAL_CONTROL_COUNT, 9);
    EXPECT_EQ(POPUPS_CONTROL_COUNT, 14);
    EXPECT_EQ(SPEAK_CONTROL_COUNT, 4);
    EXPECT_EQ(bound(TYPE_STATUS, GeneralControlsOf(TYPE_STATUS), GENERAL_CONTROL_COUNT, 0).key, "StatusHistory_Delay");
    const OptionsControl& protocols = GeneralControlsOf(TYPE_STATUS)[3];
    EXPECT_EQ(protocols.kind, OPT_PROTOCOLS);
    const Bound protocolsRow = bound(TYPE_STATUS, GeneralControlsOf(TYPE_STATUS), GENERAL_CONTROL_COUNT, 3);
    EXPECT_EQ(protocolsRow.key, "StatusHistory_%sEnabled");
    EXPECT_EQ(protocolsRow.target, nullptr);

    struct Table {
        const char* name;
        const OptionsControl* (*of)(int);
        int count;
    };
    const Table tables[] = {{"general", GeneralControlsOf, GENERAL_CONTROL_COUNT},
                            {"popups", PopupsControlsOf, POPUPS_CONTROL_COUNT},
                            {"speak", SpeakControlsOf, SPEAK_CONTROL_COUNT}};
    std::vector<const char*> allTargets;
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        std::string prefix = std::string(trackedTypes[i].name) + "_";
        std::vector<const char*> targets;
        for (const Table& t : tables) {
            const OptionsControl* rows = t.of(i);
            ASSERT_NE(rows, nullptr);
            EXPECT_EQ(rows, t.of(0)) << "one constant table for every type";
            for (int r = 0; r < t.count; ++r) {
                SCOPED_TRACE(std::string(t.name) + " row " + std::to_string(r + 1) + " of " + trackedTypes[i].name);
                ASSERT_NE(rows[r].settingKey, nullptr);
                const Bound row = bound(i, rows, t.count, r);
                ASSERT_TRUE(row.whole);
                const std::string& key = row.key;
                EXPECT_EQ(key.compare(0, prefix.size(), prefix), 0) << key;
                EXPECT_GT(key.size(), prefix.size());
                EXPECT_LT(key.size(), 64u);
                if (row.target) targets.push_back(static_cast<const char*>(row.target));
            }
        }
        // Each of the 24 fields is loaded by exactly one row, and all of them
        // lie in one record of the type's own.
        std::sort(targets.begin(), targets.end());
        EXPECT_EQ(std::adjacent_find(targets.begin(), targets.end()), targets.end());
        EXPECT_EQ(targets.size(), 24u) << trackedTypes[i].name;
        if (!targets.empty()) {
            EXPECT_LT(targets.back() - targets.front(), static_cast<ptrdiff_t>(sizeof(TypeOptions)));
        }
        allTargets.insert(allTargets.end(), targets.begin(), targets.end());
    }
    std::sort(allTargets.begin(), allTargets.end());
    EXPECT_EQ(std::adjacent_find(allTargets.begin(), allTargets.end()), allTargets.end()) << "types share no field";
}

// What the pages work with: each row's kind, control, up-down buddy or
// radio value, and range, in table order. Texts leave their length at 0,
// which stands for 1024 characters.
TEST_F(TypeOptionsTest, RowsCarryTheirKindsControlsAndRanges)
{
    start(popupsAndOwnSpeech());
    constexpr int ANY_CONTROL = -1;  // left to the page: a row without a check box of its own
    struct Row {
        const char* suffix;
        int kind;
        int control;
        intptr_t extra;
        int minValue, maxValue;
    };
    const std::vector<Row> general = {
        {"Delay", OPT_SPIN, 1080, 1081, 0, 120},
        {"TrackOnlyWhenNotOffline", OPT_CHECK, ANY_CONTROL, 0, 0, 0},
        {"DontNotifyOnConnect", OPT_CHECK, 1078, 0, 0, 0},
        {"%sEnabled", OPT_PROTOCOLS, 1041, 0, 0, 0},  // the type's binding gives it its protocol filter
        {"FileName", OPT_PATH, 1060, 0, 0, 0},
        {"FileTrackChanges", OPT_CHECK, 1075, 0, 0, 0},
        {"FileTemplateChanged", OPT_TEXT, 1058, 0, 0, 0},
        {"FileTrackRemoves", OPT_CHECK, 1076, 0, 0, 0},
        {"FileTemplateRemoved", OPT_TEXT, 1059, 0, 0, 0},
    };
    const std::vector<Row> popups = {
        {"PopupsTrackChanges", OPT_CHECK, 1075, 0, 0, 0},
        {"PopupsTemplateChanged", OPT_TEXT, 1058, 0, 0, 0},
        {"PopupsTrackRemoves", OPT_CHECK, 1076, 0, 0, 0},
        {"PopupsTemplateRemoved", OPT_TEXT, 1059, 0, 0, 0},
        {"PopupsBgColor", OPT_COLOUR, 1004, 0, 0, 0},
        {"PopupsTextColor", OPT_COLOUR, 1005, 0, 0, 0},
        {"PopupsWinColors", OPT_CHECK, 1002, 0, 0, 0},
        {"PopupsDefaultColors", OPT_CHECK, 1003, 0, 0, 0},
        {"PopupsDelayType", OPT_RADIO, 1007, 0, 0, 0},
        {"PopupsDelayType", OPT_RADIO, 1008, 1, 0, 0},
        {"PopupsDelayType", OPT_RADIO, 1009, 2, 0, 0},
        {"PopupsTimeout", OPT_SPIN, 1001, 1061, 1, 255},
        {"PopupsRightClick", OPT_COMBO_INDEX, 1022, 0, 0, 0},
        {"PopupsLeftClick", OPT_COMBO_INDEX, 1023, 0, 0, 0},
    };
    const std::vector<Row> speak = {
        {"SpeakTrackChanges", OPT_CHECK, 1075, 0, 0, 0},
        {"SpeakTemplateChanged", OPT_TEXT, 1058, 0, 0, 0},
        {"SpeakTrackRemoves", OPT_CHECK, 1076, 0, 0, 0},
        {"SpeakTemplateRemoved", OPT_TEXT, 1059, 0, 0, 0},
    };
    struct Table {
        const char* name;
        const OptionsControl* (*of)(int);
        const std::vector<Row>& rows;
    };
    const Table tables[] = {{"general", GeneralControlsOf, general},
                            {"popups", PopupsControlsOf, popups},
                            {"speak", SpeakControlsOf, speak}};
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        for (const Table& t : tables) {
            const OptionsControl* rows = t.of(i);
            ASSERT_NE(rows, nullptr);
            for (size_t r = 0; r < t.rows.size(); ++r) {
                SCOPED_TRACE(std::string(t.name) + " row " + std::to_string(r + 1) + " of " + trackedTypes[i].name);
                const Row& want = t.rows[r];
                const OptionsControl& got = rows[r];
                const Bound row = bound(i, rows, static_cast<int>(t.rows.size()), static_cast<int>(r));
                EXPECT_EQ(row.key, std::string(trackedTypes[i].name) + "_" + want.suffix);
                EXPECT_EQ(got.kind, want.kind);
                if (want.control != ANY_CONTROL) {
                    EXPECT_EQ(got.controlId, want.control);
                }
                if (want.kind == OPT_PROTOCOLS) {
                    EXPECT_NE(row.filter, nullptr);
                } else {
                    EXPECT_EQ(got.extra, want.extra);
                }
                EXPECT_EQ(got.minValue, want.minValue);
                EXPECT_EQ(got.maxValue, want.maxValue);
            }
        }
    }
}

// Every spin row of the three tables, for every type, holds what was stored
// to the range its page's up-down control shows: one below the range gives
// the minimum, one above (or a double word whose low word would fit) the
// maximum.
TEST_F(TypeOptionsTest, EveryNumberIsHeldToItsPagesRangeWhenLoaded)
{
    struct Stored {
        const char* name;
        uint32_t (*value)(const OptionsControl& row);
        uint32_t (*expected)(const OptionsControl& row);
    };
    const Stored stores[] = {
        {"one below the minimum", [](const OptionsControl& r) { return r.minValue > 0 ? r.minValue - 1u : 0u; },
         [](const OptionsControl& r) { return static_cast<uint32_t>(r.minValue); }},
        {"one above the maximum", [](const OptionsControl& r) { return r.maxValue + 1u; },
         [](const OptionsControl& r) { return static_cast<uint32_t>(r.maxValue); }},
        {"a double word whose low word is in range", [](const OptionsControl& r) { return 0x10000u + r.minValue; },
         [](const OptionsControl& r) { return static_cast<uint32_t>(r.maxValue); }},
    };
    const OptionsControl* (*const tables[])(int) = {GeneralControlsOf, PopupsControlsOf, SpeakControlsOf};
    const int counts[] = {GENERAL_CONTROL_COUNT, POPUPS_CONTROL_COUNT, SPEAK_CONTROL_COUNT};
    for (const Stored& s : stores) {
        SCOPED_TRACE(s.name);
        if (host.loaded()) host.shutdown();
        host.joinThreads();
        host.reset();
        start(popupsAndOwnSpeech());
        int spinRows = 0;
        for (int t = 0; t < TRACKED_TYPE_COUNT; ++t)
            for (int k = 0; k < 3; ++k)
                for (int r = 0; r < counts[k]; ++r) {
                    const OptionsControl& row = tables[k](t)[r];
                    if (row.kind != OPT_SPIN) continue;
                    ASSERT_TRUE(SpinRowHasRange(row)) << row.settingKey << ": every spin row has a range";
                    store(std::string(trackedTypes[t].name) + "_" + row.settingKey, StoredValue::dword(s.value(row)));
                    ++spinRows;
                }
        ASSERT_GT(spinRows, 0);
        // Loaded as start-up and every Apply load them.
        for (int t = 0; t < TRACKED_TYPE_COUNT; ++t)
            for (int k = 0; k < 3; ++k) ReloadTypeOptions(t, tables[k](t), counts[k]);
        for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) {
            std::shared_ptr<const TypeOptions> o = TypeOptionsOf(t);
            for (int k = 0; k < 3; ++k)
                for (int r = 0; r < counts[k]; ++r) {
                    const OptionsControl& row = tables[k](t)[r];
                    if (row.kind != OPT_SPIN) continue;
                    SCOPED_TRACE(std::string(trackedTypes[t].name) + "_" + row.settingKey);
                    uint16_t loaded = 0;
                    std::memcpy(&loaded, reinterpret_cast<const char*>(o.get()) + row.target, sizeof loaded);
                    EXPECT_EQ(loaded, s.expected(row));
                }
        }
    }
}

// The protocol list of each type's General page offers only the protocols
// that carry the type: each type's binding hands the list a filter of its own.
TEST_F(TypeOptionsTest, EachTypesProtocolListOffersTheProtocolsThatCarryIt)
{
    addProtocol("Bare", STATUS_ONLINE);  // no status messages, listening or extended status
    start(popupsAndOwnSpeech());
    struct Row {
        int type;
        bool bareListed;
    };
    const Row rows[] = {
        {TYPE_CLIENT, true},          {TYPE_LISTENING, false}, {TYPE_NICKNAME, true},
        {TYPE_STATUS, true},          {TYPE_STATUS_MESSAGE, false}, {TYPE_XSTATUS, false},
        {TYPE_XSTATUS_MESSAGE, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(trackedTypes[row.type].description);
        const Bound protocols = bound(row.type, GeneralControlsOf(row.type), GENERAL_CONTROL_COUNT, 3);
        ASSERT_NE(protocols.filter, nullptr);
        EXPECT_NE(protocols.filter("ICQ"), 0);
        EXPECT_EQ(protocols.filter("Bare") != 0, row.bareListed);
    }
}

TEST_F(TypeOptionsTest, StoredValuesOverrideTheDefaults)
{
    using Field = std::function<std::string(const TypeOptions&)>;
    auto number = [](uint32_t TypeOptions::*field) {
        return Field([field](const TypeOptions& o) { return std::to_string(o.*field); });
    };
    auto text = [](char16_t (TypeOptions::*field)[OPTION_TEXT_SIZE]) {
        return Field([field](const TypeOptions& o) { return utf8(o.*field); });
    };
    Field trackOnline = [](const TypeOptions& o) { return std::to_string(o.TrackOnlyWhenNotOffline); };
    Field timeout = [](const TypeOptions& o) { return std::to_string(o.PopupsTimeout); };
    Field leftClick = [](const TypeOptions& o) { return std::to_string(o.PopupsLeftClick); };
    struct Case {
        const char* name;
        int type;
        const char* key;
        StoredValue value;
        Field field;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a Delay word", TYPE_STATUS, "StatusHistory_Delay", StoredValue::word(45), number(&TypeOptions::Delay), "45"},
        {"a Delay double word", TYPE_NICKNAME, "NickHistory_Delay", StoredValue::dword(5), number(&TypeOptions::Delay), "5"},
        // Its low word would be 5: past the page's range it is the range's end.
        {"a Delay double word past the range", TYPE_XSTATUS, "XSMHistory_Delay", StoredValue::dword(0x00010005),
         number(&TypeOptions::Delay), "120"},
        {"a Delay byte", TYPE_CLIENT, "ClientHistory_Delay", StoredValue::byte(7), number(&TypeOptions::Delay), "7"},
        {"a flag by its low byte", TYPE_LISTENING, "ListenHistory_TrackOnlyWhenNotOffline", StoredValue::word(0x0100),
         trackOnline, "0"},
        {"a text", TYPE_LISTENING, "ListenHistory_FileTemplateChanged", StoredValue::wideText(u"%contact% h\u00F6rt %new%"),
         text(&TypeOptions::FileTemplateChanged), "%contact% h\xC3\xB6rt %new%"},
        {"a text stored as UTF-8", TYPE_STATUS_MESSAGE, "SMH_FileTemplateRemoved", StoredValue::utf8Text("gel\xC3\xB6scht"),
         text(&TypeOptions::FileTemplateRemoved), "gel\xC3\xB6scht"},
        {"an empty text stays empty", TYPE_STATUS, "StatusHistory_PopupsTemplateRemoved", StoredValue::wideText(u""),
         text(&TypeOptions::PopupsTemplateRemoved), ""},
        {"a number is no text: the default", TYPE_NICKNAME, "NickHistory_SpeakTemplateRemoved", StoredValue::dword(5),
         text(&TypeOptions::SpeakTemplateRemoved), "%contact% removed his/her nickname"},
        {"a colour", TYPE_XSTATUS, "XSMHistory_PopupsBgColor", StoredValue::dword(0x00123456),
         number(&TypeOptions::PopupsBgColor), std::to_string(0x00123456)},
        {"a popup timeout", TYPE_XSTATUS_MESSAGE, "XStatusHistory_PopupsTimeout", StoredValue::word(30), timeout, "30"},
        {"a click action", TYPE_STATUS, "StatusHistory_PopupsLeftClick", StoredValue::word(3), leftClick, "3"},
        {"a relative file name goes behind the profile folder", TYPE_STATUS, "StatusHistory_FileName",
         StoredValue::wideText(u"Logs\\status.log"), text(&TypeOptions::FileName), "C:\\Profile\\Logs\\status.log"},
        {"the default file name stored", TYPE_CLIENT, "ClientHistory_FileName", StoredValue::wideText(u"Log\\kestrine.log"),
         text(&TypeOptions::FileName), "C:\\Profile\\Log\\kestrine.log"},
        {"a drive path is kept", TYPE_NICKNAME, "NickHistory_FileName", StoredValue::wideText(u"D:\\logs\\nick.log"),
         text(&TypeOptions::FileName), "D:\\logs\\nick.log"},
        {"a network path is kept", TYPE_STATUS_MESSAGE, "SMH_FileName", StoredValue::wideText(u"\\\\server\\logs\\smh.log"),
         text(&TypeOptions::FileName), "\\\\server\\logs\\smh.log"},
    };
    for (const Case& c : cases) store(c.key, c.value);
    start(popupsAndOwnSpeech());
    for (const Case& c : cases) EXPECT_EQ(c.field(*TypeOptionsOf(c.type)), c.expected) << c.name;
    // A key belongs to one type only.
    EXPECT_EQ(TypeOptionsOf(TYPE_LISTENING)->Delay, 30u);
    EXPECT_EQ(TypeOptionsOf(TYPE_XSTATUS_MESSAGE)->PopupsBgColor, 0xFFFFFFu);
    EXPECT_EQ(TypeOptionsOf(TYPE_NICKNAME)->PopupsLeftClick, 2);
    EXPECT_EQ(utf8(TypeOptionsOf(TYPE_XSTATUS)->FileName), "C:\\Profile\\Log\\kestrine.log");
}

// Three radio buttons share one key; only the first loads the field, so the
// key is read once per load.
TEST_F(TypeOptionsTest, PopupsDelayTypeLoadsOnceFromTheFirstButton)
{
    recordReads();
    store("StatusHistory_PopupsDelayType", StoredValue::word(2));
    start(popupsAndOwnSpeech());
    EXPECT_EQ(readsContaining("Kestrine/StatusHistory_PopupsDelayType"), 1);
    EXPECT_EQ(TypeOptionsOf(TYPE_STATUS)->PopupsDelayType, 2);
    EXPECT_EQ(TypeOptionsOf(TYPE_NICKNAME)->PopupsDelayType, 0);

    const OptionsControl* rows = PopupsControlsOf(TYPE_STATUS);
    ASSERT_NE(rows, nullptr);
    std::vector<int> buttons;
    for (int r = 0; r < POPUPS_CONTROL_COUNT; ++r) {
        const Bound row = bound(TYPE_STATUS, rows, POPUPS_CONTROL_COUNT, r);
        if (row.key != "StatusHistory_PopupsDelayType") continue;
        EXPECT_EQ(rows[r].kind, OPT_RADIO);
        EXPECT_EQ(rows[r].extra, static_cast<intptr_t>(buttons.size())) << "button values 0, 1, 2";
        EXPECT_EQ(row.target != nullptr, buttons.empty()) << "only the first button has the field";
        buttons.push_back(r);
    }
    EXPECT_EQ(buttons, (std::vector<int>{8, 9, 10}));

    ReloadTypeOptions(TYPE_STATUS, rows, POPUPS_CONTROL_COUNT);
    EXPECT_EQ(readsContaining("Kestrine/StatusHistory_PopupsDelayType"), 2);
}

TEST_F(TypeOptionsTest, TextDefaultsAreTranslatedButNotThePathOrStoredTexts)
{
    host.translation.loadText(
        "[[%date%] %contact% changed his/her status to %new% (was %old%)]\n"
        "[%date%] %contact% wechselte den Status zu %new% (war %old%)\n"
        "[changed his/her status to %new%: %msg% (was %old%)]\n"
        "wechselte den Status zu %new%: %msg% (war %old%)\n"
        "[%%contact%% changed his/her %s to %%new%%]\n"
        "%%contact%% wechselte %s zu %%new%%\n"
        "[Log\\kestrine.log]\n"
        "Protokoll\\kestrine.log\n"
        "[[%date%] %contact% removed his/her status (was %old%)]\n"
        "ein gespeicherter Text wird nicht übersetzt\n");
    store("StatusHistory_FileTemplateRemoved",
          StoredValue::wideText(u"[%date%] %contact% removed his/her status (was %old%)"));
    start(popupsAndOwnSpeech());
    auto status = TypeOptionsOf(TYPE_STATUS);
    EXPECT_EQ(utf8(status->FileTemplateChanged), "[%date%] %contact% wechselte den Status zu %new% (war %old%)");
    EXPECT_EQ(utf8(status->PopupsTemplateChanged), "wechselte den Status zu %new%: %msg% (war %old%)");
    EXPECT_EQ(utf8(status->SpeakTemplateChanged), "%contact% wechselte status zu %new%");
    EXPECT_EQ(utf8(status->FileTemplateRemoved), "[%date%] %contact% removed his/her status (was %old%)");
    EXPECT_EQ(utf8(status->FileName), "C:\\Profile\\Log\\kestrine.log");
    EXPECT_EQ(utf8(TypeOptionsOf(TYPE_NICKNAME)->FileTemplateChanged),
              "[%date%] %contact% changed his/her nickname to %new% (was %old%)");
    EXPECT_EQ(utf8(TypeOptionsOf(TYPE_NICKNAME)->SpeakTemplateChanged), "%contact% wechselte nickname zu %new%");
}

// A reload publishes a new record; whoever holds the old one keeps seeing
// it whole. A reload of one table leaves the fields of the others as they
// were, and a setting written by other means waits for the reload of its table.
TEST_F(TypeOptionsTest, ReadersKeepTheRecordTheyHoldAcrossAReload)
{
    start(popupsAndOwnSpeech());
    std::shared_ptr<const TypeOptions> before = TypeOptionsOf(TYPE_STATUS);
    store("StatusHistory_Delay", StoredValue::word(60));
    store("StatusHistory_FileTemplateChanged", StoredValue::wideText(u"new template"));
    store("StatusHistory_PopupsTimeout", StoredValue::word(99));
    EXPECT_EQ(TypeOptionsOf(TYPE_STATUS)->Delay, 3u) << "nothing reloads on a mere write";

    ReloadTypeOptions(TYPE_STATUS, GeneralControlsOf(TYPE_STATUS), GENERAL_CONTROL_COUNT);
    std::shared_ptr<const TypeOptions> after = TypeOptionsOf(TYPE_STATUS);
    EXPECT_EQ(before->Delay, 3u);
    EXPECT_EQ(utf8(before->FileTemplateChanged), "[%date%] %contact% changed his/her status to %new% (was %old%)");
    EXPECT_EQ(after->Delay, 60u);
    EXPECT_EQ(utf8(after->FileTemplateChanged), "new template");
    EXPECT_EQ(after->PopupsTimeout, 10) << "the popup table was not reloaded";
    EXPECT_EQ(utf8(after->PopupsTemplateChanged), "changed his/her status to %new%: %msg% (was %old%)");
    EXPECT_EQ(utf8(after->SpeakTemplateChanged), "%contact% changed his/her status to %new%");
    EXPECT_EQ(TypeOptionsOf(TYPE_NICKNAME)->Delay, 3u);

    ReloadTypeOptions(TYPE_STATUS, PopupsControlsOf(TYPE_STATUS), POPUPS_CONTROL_COUNT);
    EXPECT_EQ(TypeOptionsOf(TYPE_STATUS)->PopupsTimeout, 99);
    EXPECT_EQ(TypeOptionsOf(TYPE_STATUS)->Delay, 60u);
    EXPECT_EQ(after->PopupsTimeout, 10);
    EXPECT_EQ(before->PopupsTimeout, 10);
}

// Each reload writes a Delay and a text that names it; a reader must never
// see a record whose text belongs to another Delay. TSan checks the rest.
TEST_F(TypeOptionsTest, ConcurrentReadersSeeWholeRecordsWhileReloading)
{
    start(popupsAndOwnSpeech());
    const std::string initialText = "[%date%] %contact% changed his/her status to %new% (was %old%)";
    std::atomic<bool> stop{false}, reading{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
                std::shared_ptr<const TypeOptions> o = TypeOptionsOf(i);
                if (i != TYPE_STATUS) {
                    if (o->Delay != trackedTypes[i].defaultDelay || o->PopupsTimeout != 10) torn.fetch_add(1);
                    continue;
                }
                std::string text = utf8(o->FileTemplateChanged);
                std::string expected = o->Delay == 3 && text == initialText ? initialText : "t" + std::to_string(o->Delay);
                if (text != expected) torn.fetch_add(1);
            }
            reading.store(true);
        }
    });
    while (!reading.load()) std::this_thread::yield();
    for (int k = 0; k < 200; ++k) {
        int delay = 4 + k % 100;
        store("StatusHistory_Delay", StoredValue::word(static_cast<uint16_t>(delay)));
        store("StatusHistory_FileTemplateChanged", StoredValue::wideText(simUtf8ToUtf16("t" + std::to_string(delay))));
        ReloadTypeOptions(TYPE_STATUS, GeneralControlsOf(TYPE_STATUS), GENERAL_CONTROL_COUNT);
        if (k % 2) std::this_thread::yield();
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(TypeOptionsOf(TYPE_STATUS)->Delay, 4u + 199 % 100);
    EXPECT_EQ(utf8(TypeOptionsOf(TYPE_STATUS)->FileTemplateChanged), "t" + std::to_string(4 + 199 % 100));
}

}  // namespace
