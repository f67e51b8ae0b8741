// The calm rules' options: the row tables themselves, the defaults of a
// fresh profile (every rule off), the keys each value is read from, and
// which settings turn the rules on.
#include "calm/calm_options.h"

#include "support/plugin_fixture.h"
#include "text_convert.h"
#include "tracking/tracked_types.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int CALM_FIRST_CONTROL = 3000, CALM_LAST_CONTROL = 3099;

std::string utf8(const char16_t* text) { return simUtf16ToUtf8(std::u16string(text, simWideLength(text))); }

// Every table of the page: the plug-in-wide one, then one per type.
std::vector<OptionsTable> pageTables()
{
    std::vector<OptionsTable> tables = {CalmWideOptionsTable()};
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) tables.push_back(CalmTypeOptionsTable(t));
    return tables;
}

class CalmOptionsTest : public PluginFixture {
protected:
    void store(const std::string& key, const StoredValue& value) { host.database.write(nullptr, "Kestrine", key, value); }
};

// Each row complete and bound whole; its control one of the page's own and
// used by no other row; a key shared only by the bit rows of one set, whose
// bits stand for the statuses in the page's order and whose first row alone
// loads the set.
TEST_F(CalmOptionsTest, EveryRowIsCompleteAndHasAControlOfThePagesOwn)
{
    startPlugin();
    std::set<int> controls;
    std::map<std::string, int> rowsOfKey;
    std::map<std::string, std::set<intptr_t>> bitsOfKey;
    for (const OptionsTable& table : pageTables()) {
        ASSERT_NE(table.rows, nullptr);
        for (int r = 0; r < table.count; ++r) {
            const OptionsControl& row = table.rows[r];
            SCOPED_TRACE(row.settingKey ? row.settingKey : "(no key)");
            OptionKey key;
            BoundOption option{};
            ASSERT_TRUE(BindOption(table, row, key, option)) << "bound whole";
            ASSERT_NE(OptionsControlKindOf(row.kind), nullptr);
            EXPECT_GE(row.controlId, CALM_FIRST_CONTROL);
            EXPECT_LE(row.controlId, CALM_LAST_CONTROL);
            EXPECT_TRUE(controls.insert(row.controlId).second) << "a control of two rows";
            if (row.kind == OPT_SPIN) {
                EXPECT_TRUE(controls.insert(static_cast<int>(row.extra)).second) << "its up-down control";
                EXPECT_LE(row.minValue, row.maxValue);
            }
            const int sameKey = ++rowsOfKey[key];
            if (row.kind == OPT_CHECK_BIT) {
                const intptr_t s = static_cast<intptr_t>(bitsOfKey[key].size());
                ASSERT_LT(s, CALM_QUIET_STATUS_COUNT);
                EXPECT_EQ(1u << row.extra, QuietBitOf(calmQuietStatuses[s])) << "the statuses in the page's order";
                EXPECT_TRUE(bitsOfKey[key].insert(row.extra).second);
                EXPECT_EQ(row.target != NO_TARGET, sameKey == 1) << "only the first bit row loads the set";
            } else {
                EXPECT_EQ(sameKey, 1) << "a key of two rows";
                EXPECT_NE(row.target, NO_TARGET);
            }
            if (row.target != NO_TARGET) {
                EXPECT_LT(static_cast<size_t>(row.target), sizeof(CalmOptions));
            }
        }
    }
    for (const auto& set : bitsOfKey) EXPECT_EQ(set.second.size(), static_cast<size_t>(CALM_QUIET_STATUS_COUNT)) << set.first;
    EXPECT_EQ(bitsOfKey.size(), 3u) << "a set per output";
}

TEST_F(CalmOptionsTest, AFreshProfileHasEveryRuleOff)
{
    startPlugin();
    EXPECT_FALSE(CalmRulesOn());
    EXPECT_FALSE(CalmDigestOn());
    std::shared_ptr<const CalmOptions> o = CalmOptionsOf();
    for (uint32_t set : o->CalmQuietStatuses) EXPECT_EQ(set, 0u);
    EXPECT_EQ(o->CalmBurstCount, 0);
    EXPECT_EQ(o->CalmBurstSeconds, 10);
    EXPECT_EQ(o->CalmDigest, 0);
    EXPECT_EQ(utf8(o->CalmBurstTemplate), "%summary%") << "the type's whole sentence";
    EXPECT_EQ(utf8(o->CalmDigestTemplate), "%changes%, from %names%");
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) {
        SCOPED_TRACE(trackedTypes[t].description);
        EXPECT_EQ(o->CalmMinutes[t], 0);
    }
    // Each type's own sentence, so each reads naturally and a language words each whole.
    const char* const summaries[TRACKED_TYPE_COUNT] = {
        "changed his/her client %times%, now %new% (was %old%)",
        "changed what he/she listens to %times%, now %new% (was %old%)",
        "changed his/her nickname %times%, now %new% (was %old%)",
        "changed his/her status %times%, now %new% (was %old%)",
        "changed his/her status message %times%, now %new% (was %old%)",
        "changed his/her x-status %times%, now %new% (was %old%)",
        "changed his/her x-status message %times%, now %new% (was %old%)",
    };
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) EXPECT_EQ(utf8(o->CalmTemplate[t]), summaries[t]) << t;
}

// Each value from its own key: the type's rows behind the type's name, the
// others under their names alone; nothing read under another type's name.
TEST_F(CalmOptionsTest, EachValueIsReadFromItsOwnKey)
{
    store("CalmQuietPopupStatuses", StoredValue::dword(0x8));
    store("CalmQuietSoundStatuses", StoredValue::dword(0x28));
    store("CalmQuietSpeechStatuses", StoredValue::dword(0x20));
    store("CalmBurstCount", StoredValue::word(6));
    store("CalmBurstSeconds", StoredValue::word(30));
    store("CalmBurstTemplate", StoredValue::wideText(u"burst"));
    store("CalmDigest", StoredValue::byte(1));
    store("CalmDigestTemplate", StoredValue::wideText(u"digest"));
    store("ListenHistory_CalmMinutes", StoredValue::word(5));
    store("ListenHistory_CalmTemplate", StoredValue::wideText(u"listening flaps"));
    store("CalmMinutes", StoredValue::word(9));  // no type's key
    startPlugin();
    std::shared_ptr<const CalmOptions> o = CalmOptionsOf();
    EXPECT_EQ(o->CalmQuietStatuses[0], 0x8u) << "popups";
    EXPECT_EQ(o->CalmQuietStatuses[1], 0x28u) << "sounds";
    EXPECT_EQ(o->CalmQuietStatuses[2], 0x20u) << "speech";
    EXPECT_EQ(o->CalmBurstCount, 6);
    EXPECT_EQ(o->CalmBurstSeconds, 30);
    EXPECT_EQ(utf8(o->CalmBurstTemplate), "burst");
    EXPECT_EQ(o->CalmDigest, 1);
    EXPECT_EQ(utf8(o->CalmDigestTemplate), "digest");
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) {
        SCOPED_TRACE(trackedTypes[t].description);
        EXPECT_EQ(o->CalmMinutes[t], t == TYPE_LISTENING ? 5 : 0);
    }
    EXPECT_EQ(utf8(o->CalmTemplate[TYPE_LISTENING]), "listening flaps");
    EXPECT_EQ(utf8(o->CalmTemplate[TYPE_NICKNAME]), "changed his/her nickname %times%, now %new% (was %old%)");
}

// Every number of the page is held to the range its up-down control shows:
// a window of more than 240 minutes would be used as it is (and from 35 792
// on exceed the queue's reach and end at once), a burst of 0 seconds could
// never be one.
TEST_F(CalmOptionsTest, EveryNumberIsHeldToItsPagesRangeWhenLoaded)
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
        {"past the minutes the queue can wait", [](const OptionsControl&) { return 35792u; },
         [](const OptionsControl& r) { return static_cast<uint32_t>(r.maxValue); }},
    };
    startPlugin();
    for (const Stored& s : stores) {
        SCOPED_TRACE(s.name);
        int spinRows = 0;
        for (const OptionsTable& table : pageTables())
            for (int r = 0; r < table.count; ++r) {
                const OptionsControl& row = table.rows[r];
                if (row.kind != OPT_SPIN) continue;
                ASSERT_TRUE(SpinRowHasRange(row)) << row.settingKey;
                OptionKey key;
                BoundOption option{};
                ASSERT_TRUE(BindOption(table, row, key, option));
                store(key, StoredValue::dword(s.value(row)));
                ++spinRows;
            }
        ASSERT_GT(spinRows, 0);
        InitCalmOptions();
        std::shared_ptr<const CalmOptions> o = CalmOptionsOf();
        for (const OptionsTable& table : pageTables())
            for (int r = 0; r < table.count; ++r) {
                const OptionsControl& row = table.rows[r];
                if (row.kind != OPT_SPIN) continue;
                SCOPED_TRACE(row.settingKey);
                uint16_t loaded = 0;
                std::memcpy(&loaded, reinterpret_cast<const char*>(o.get()) + row.target, sizeof loaded);
                EXPECT_EQ(loaded, s.expected(row));
            }
    }
}

// Whether the noisy path asks the rules at all: any quiet set, a burst
// count or a flapping window; the digest alone holds nothing.
TEST_F(CalmOptionsTest, EachRuleAloneTurnsTheRulesOn)
{
    struct Case {
        const char* key;
        StoredValue value;
        bool rulesOn;
        bool digestOn;
    };
    const Case cases[] = {
        {"CalmQuietPopupStatuses", StoredValue::dword(0x8), true, false},
        {"CalmQuietSoundStatuses", StoredValue::dword(0x4), true, false},
        {"CalmQuietSpeechStatuses", StoredValue::dword(0x200), true, false},
        {"CalmBurstCount", StoredValue::word(1), true, false},
        {"CalmBurstSeconds", StoredValue::word(5), false, false},
        {"ClientHistory_CalmMinutes", StoredValue::word(1), true, false},
        {"XStatusHistory_CalmMinutes", StoredValue::word(240), true, false},
        {"StatusHistory_CalmTemplate", StoredValue::wideText(u"x"), false, false},
        {"CalmDigest", StoredValue::byte(1), false, true},
        {"CalmDigest", StoredValue::byte(2), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        host.reset();
        store(c.key, c.value);
        startPlugin();
        EXPECT_EQ(CalmRulesOn(), c.rulesOn);
        EXPECT_EQ(CalmDigestOn(), c.digestOn);
        host.shutdown();
        host.joinThreads();
    }
}

// The default templates are translated when they are loaded, like every
// other text default.
TEST_F(CalmOptionsTest, DefaultTemplatesAreTranslated)
{
    host.translation.loadText("[%changes%, from %names%]\n%changes% von %names%\n"
                              "[changed his/her status %times%, now %new% (was %old%)]\n"
                              "hat den Status %times% geändert, jetzt %new% (war %old%)\n"
                              "[changed what he/she listens to %times%, now %new% (was %old%)]\n"
                              "hat %times% andere Musik gehört, jetzt %new% (war %old%)\n");
    startPlugin();
    std::shared_ptr<const CalmOptions> o = CalmOptionsOf();
    EXPECT_EQ(utf8(o->CalmDigestTemplate), "%changes% von %names%");
    EXPECT_EQ(utf8(o->CalmTemplate[TYPE_STATUS]), "hat den Status %times% geändert, jetzt %new% (war %old%)");
    EXPECT_EQ(utf8(o->CalmTemplate[TYPE_LISTENING]), "hat %times% andere Musik gehört, jetzt %new% (war %old%)");
    EXPECT_EQ(utf8(o->CalmTemplate[TYPE_NICKNAME]), "changed his/her nickname %times%, now %new% (was %old%)")
        << "a sentence the pack does not translate stays English";
}

}  // namespace
