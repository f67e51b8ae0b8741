// The enable rules against the simulated host: per-protocol flags, the
// per-contact flags of the five outputs with a subcontact's inheritance from
// its metacontact, the any-kind answer with its metacontact fallback, and
// the byte written back. Each case starts the plug-in afresh, since the
// plug-in-wide flags are read at Load and the companion at modules-loaded.
#include "tracking/enable_rules.h"

#include "host/settings_keys.h"
#include "support/plugin_fixture.h"
#include "tracking/tracked_types.h"

#include <string>
#include <vector>

namespace {

// The case tables are built before start() has created any contact, so they name contacts by these
// values. contact() turns them into handles, which are valid only for the current start.
enum Who { NOBODY, PLAIN, META, SUB, ORPHAN, BARE, GRAND };

// One stored setting of module "Kestrine"; NOBODY is the null contact.
struct Stored {
    Who who;
    std::string key;
    StoredValue value;
};

// A World written as {} has the companion present and nothing stored. The tables fill it by
// position, so the order of the members matters: companion, stored settings, then the
// metacontact's own metacontact.
struct World {
    // When false, only the companion is withheld: start() still links sub to meta in the host, so
    // a test can show that the link is then ignored.
    bool metacontacts = true;
    std::vector<Stored> stored;
    // What the companion names as the metacontact's own metacontact, which
    // no real one has: NOBODY for none.
    Who metaOfMeta = NOBODY;
};

Stored flag(Who who, const char* key, int value) { return {who, key, StoredValue::byte(static_cast<uint8_t>(value))}; }

// Every flag of a type for one contact set to `value`.
std::vector<Stored> allFlags(Who who, const std::string& typeName, int value)
{
    std::vector<Stored> out;
    for (const char* kind : {"History", "File", "Popup", "Sound", "Speak"})
        out.push_back(flag(who, (typeName + "_" + kind + "_Enabled").c_str(), value));
    return out;
}

// The left operand is taken by value, so the sum is a new list and neither operand changes.
// Entries keep their order, which start() relies on when a key occurs twice.
std::vector<Stored> operator+(std::vector<Stored> a, const std::vector<Stored>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class EnableRules : public PluginFixture {
protected:
    ContactHandle plain = nullptr, meta = nullptr, sub = nullptr, orphan = nullptr, bare = nullptr, grand = nullptr;

    // A full ICQ protocol with a plain contact and a subcontact of a
    // metacontact, a contact without protocol, and one of a protocol that
    // carries neither status messages, listening nor extended status.
    void start(const World& world)
    {
        if (host.loaded() && !host.shutDown()) host.shutdown();
        // Threads are joined before the reset, so that none from the previous case is still
        // running when the host state it uses is cleared.
        host.joinThreads();
        host.reset();
        CompanionSet set;
        set.metacontacts = world.metacontacts;
        useCompanions(set);
        addFullProtocol("ICQ");
        addProtocol("MetaContacts", STATUS_ONLINE);
        addProtocol("BARE", STATUS_ONLINE);
        plain = addContact("plain", "ICQ");
        meta = addContact("meta", "MetaContacts");
        sub = addContact("sub", "ICQ");
        orphan = addContact("orphan", "");
        bare = addContact("bare", "BARE");
        grand = addContact("grand", "MetaContacts");
        host.addMetacontact(meta, {sub}, sub);
        // GRAND makes a chain of sub, meta and grand. SUB makes a circle, since sub, which belongs
        // to meta, is then also named as the metacontact of meta.
        if (world.metaOfMeta != NOBODY) host.addMetacontact(contact(world.metaOfMeta), {meta}, meta);
        // Settings are written after the contacts exist, because contact() needs their handles,
        // and before the start, because plug-in-wide flags are read at load. They go in list
        // order, so a later entry for the same key replaces an earlier one.
        for (const Stored& s : world.stored) host.database.write(contact(s.who), "Kestrine", s.key, s.value);
        startPlugin();
    }

    ContactHandle contact(Who who) const
    {
        switch (who) {
        case PLAIN: return plain;
        case META: return meta;
        case SUB: return sub;
        case ORPHAN: return orphan;
        case BARE: return bare;
        case GRAND: return grand;
        default: return nullptr;
        }
    }

    // The five outputs as "HFPSK", a dash for each one that is off.
    std::string kinds(int type, ContactHandle c) const
    {
        // The kind number is used as an index into the letters, so the kinds must stay numbered as
        // History, File, Popup, Sound, Speak. A sixth kind would run past the end of the string.
        std::string out = "HFPSK";
        for (int kind = 0; kind < KIND_COUNT; ++kind)
            if (!isKindEnabled(type, c, kind)) out[kind] = '-';
        return out;
    }
};

TEST_F(EnableRules, AnEmptyDatabaseEnablesWhatTheProtocolCarries)
{
    start(World{});
    ASSERT_TRUE(metacontactsAvailable());
    // Client, Listening, Nickname, Status, Status Message, X-Status, X-Status Message.
    const bool bareCarries[TRACKED_TYPE_COUNT] = {true, false, true, true, false, false, false};
    for (int type = 0; type < TRACKED_TYPE_COUNT; ++type) {
        SCOPED_TRACE(trackedTypes[type].description);
        EXPECT_TRUE(isTypeEnabledForProtocol(type, "ICQ"));
        EXPECT_EQ(isTypeEnabledForProtocol(type, "BARE"), bareCarries[type]);
        EXPECT_EQ(isTypeSupported(type, "BARE"), bareCarries[type]);
        EXPECT_FALSE(isTypeEnabledForProtocol(type, nullptr));
        EXPECT_EQ(kinds(type, plain), "HFPSK");
        EXPECT_EQ(kinds(type, meta), "HFPSK") << "a metacontact is no subcontact";
        EXPECT_TRUE(isAnyKindEnabled(type, plain, 0, KIND_COUNT));
        EXPECT_EQ(isAnyKindEnabled(type, bare, 0, KIND_COUNT), bareCarries[type]);
        EXPECT_FALSE(isAnyKindEnabled(type, nullptr, 0, KIND_COUNT));
        EXPECT_FALSE(isAnyKindEnabled(type, orphan, 0, KIND_COUNT)) << "no protocol, nothing tracked";
    }
}

TEST_F(EnableRules, PerContactFlagsAndInheritance)
{
    struct Case {
        const char* name;
        World world;
        int type;
        Who who;
        const char* expected;  // "HFPSK", a dash per disabled output
    };
    // The cases show the order of the rules. A contact's own stored flag decides first. Without
    // one, a plain contact is on, while a subcontact takes its metacontact's answer if inheritance
    // is on for that group of kinds and is off if not. By default inheritance is on for History
    // and File and off for the three notifications, hence HF---. With PerDefaultNotifySubcontacts
    // at 1 and the metacontact's Sound at 0, only Sound drops out: HFP-K.
    const std::vector<Case> cases = {
        {"subcontact, default plug-in flags: log kinds inherited, notifications off", {}, TYPE_NICKNAME, SUB,
         "HF---"},
        {"subcontact follows its metacontact's stored log flag",
         {true, {flag(META, "NickHistory_History_Enabled", 0)}}, TYPE_NICKNAME, SUB, "-F---"},
        {"another type's flags do not count",
         {true, {flag(META, "NickHistory_History_Enabled", 0)}}, TYPE_STATUS, SUB, "HF---"},
        {"PerDefaultLogSubcontacts 0: log kinds off too",
         {true, {flag(NOBODY, "PerDefaultLogSubcontacts", 0)}}, TYPE_NICKNAME, SUB, "-----"},
        {"PerDefaultLogSubcontacts 0, own File flag",
         {true, {flag(NOBODY, "PerDefaultLogSubcontacts", 0), flag(SUB, "NickHistory_File_Enabled", 1)}},
         TYPE_NICKNAME, SUB, "-F---"},
        {"PerDefaultNotifySubcontacts 1: notifications follow the metacontact",
         {true, {flag(NOBODY, "PerDefaultNotifySubcontacts", 1), flag(META, "NickHistory_Sound_Enabled", 0)}},
         TYPE_NICKNAME, SUB, "HFP-K"},
        {"own stored flags win over the metacontact's",
         {true,
          {flag(SUB, "StatusHistory_Popup_Enabled", 1), flag(META, "StatusHistory_Popup_Enabled", 0),
           flag(SUB, "StatusHistory_History_Enabled", 0), flag(META, "StatusHistory_History_Enabled", 1)}},
         TYPE_STATUS, SUB, "-FP--"},
        {"own flag 1 wins with inheritance on and the metacontact's 0",
         {true, {flag(NOBODY, "PerDefaultNotifySubcontacts", 1), flag(META, "SMH_Speak_Enabled", 0),
                 flag(SUB, "SMH_Speak_Enabled", 1)}},
         TYPE_STATUS_MESSAGE, SUB, "HFPSK"},
        {"no metacontacts companion: a subcontact is like any contact",
         {false, {flag(META, "NickHistory_History_Enabled", 0), flag(NOBODY, "PerDefaultLogSubcontacts", 0)}},
         TYPE_NICKNAME, SUB, "HFPSK"},
        {"a stored value of another width counts by its low byte",
         {true,
          {{PLAIN, "StatusHistory_History_Enabled", StoredValue::word(0x0100)},
           {PLAIN, "StatusHistory_File_Enabled", StoredValue::dword(0x00000301)},
           {PLAIN, "StatusHistory_Popup_Enabled", StoredValue::byte(2)},
           {PLAIN, "StatusHistory_Sound_Enabled", StoredValue::dword(0x00010000)}}},
         TYPE_STATUS, PLAIN, "-FP-K"},
        {"an inherited flag of another width counts by its low byte",
         {true, {{META, "XSMHistory_File_Enabled", StoredValue::word(0x0200)}}}, TYPE_XSTATUS, SUB, "H----"},
    };
    // In the width cases only the low byte counts: 0x0100 and 0x00010000 end in 00 and are off,
    // 0x0301 ends in 01 and the byte 2 is not zero, so both are on. Speak has no flag and stays
    // on, which gives -FP-K. The inherited 0x0200 is off in the same way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.world);
        EXPECT_EQ(kinds(c.type, contact(c.who)), c.expected);
    }
}

TEST_F(EnableRules, InheritanceGoesOneLevelDeepWhateverTheCompanionSays)
{
    struct Case {
        const char* name;
        World world;
        const char* expected;  // the subcontact's "HFPSK", a dash per disabled output
    };
    // Looked up for inheritance, the metacontact is asked for its own flags
    // only: one it is said to belong to is not consulted, and without a flag
    // of its own it counts as a subcontact that inherits nothing.
    const Case cases[] = {
        {"a metacontact said to have one of its own: the chain stops at it",
         {true, {flag(GRAND, "NickHistory_History_Enabled", 1)}, GRAND}, "-----"},
        {"a companion that goes in circles: an answer all the same", {true, {}, SUB}, "-----"},
        {"the metacontact's own flag still counts", {true, {flag(META, "NickHistory_File_Enabled", 1)}, GRAND},
         "-F---"},
    };
    // In the first case sub has no History flag and asks meta, which has none either; meta now
    // counts as a subcontact, so the answer is off and the 1 stored for grand is not reached.
    // Without the extra link the same sub would give HF---. In the last case meta's own File flag
    // of 1 answers directly. Notifications are off throughout because they are not inherited by
    // default.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.world);
        EXPECT_EQ(kinds(TYPE_NICKNAME, sub), c.expected);
    }
}

// "NickHistory_%sEnabled" in 256 bytes: a protocol name of 236 characters
// still has its flag; one of 237 has none, and a stored key cut to size is
// another protocol's flag, not its own.
TEST_F(EnableRules, AProtocolNameTooLongForItsFlagKeepsTheDefault)
{
    struct Case {
        const char* name;
        size_t length;
        bool cutKey;  // the 0 is stored under the key cut to 255 characters
        bool enabled;
    };
    const Case cases[] = {
        {"the longest name that fits: its stored 0 counts", 236, false, false},
        {"one character more: no flag, so enabled, whatever the cut key holds", 237, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        const std::string protocol(c.length, 'P');
        addProtocol(protocol);
        // The fixed parts take 12 and 7 characters. A name of 236 makes 255, which fits 256 bytes
        // with the terminator; 237 makes 256 and does not. Cut to 255, that key loses only its
        // final d.
        std::string key = "NickHistory_" + protocol + "Enabled";
        if (c.cutKey) key.resize(SETTING_KEY_SIZE - 1);
        host.database.write(nullptr, "Kestrine", key, StoredValue::byte(0));
        host.database.write(nullptr, "Kestrine", "", StoredValue::byte(0));  // nor is a key left empty
        startPlugin();
        EXPECT_EQ(isTypeEnabledForProtocol(TYPE_NICKNAME, protocol.c_str()), c.enabled);
        // Each round shuts the host down itself, so the reset at the top needs no check. The
        // expectation above is not fatal, so this line is reached even when it fails.
        host.shutdown();
    }
}

TEST_F(EnableRules, AnyKindWithTheMetacontactFallback)
{
    struct Case {
        const char* name;
        World world;
        int type;
        Who who;
        // The range is half open: end itself is not asked, and equal bounds ask nothing and give
        // false.
        int first, end;
        bool expected;
    };
    // The metacontact's two History flags are stored twice, first as 0 with the rest and then as
    // 1. The later write wins, so History is the only output left on.
    const World subOffMetaHistoryOn = {
        true, allFlags(SUB, "NickHistory", 0) + allFlags(SUB, "StatusHistory", 0) + allFlags(META, "NickHistory", 0) +
                  allFlags(META, "StatusHistory", 0) +
                  std::vector<Stored>{flag(META, "NickHistory_History_Enabled", 1),
                                      flag(META, "StatusHistory_History_Enabled", 1)}};
    World metaProtocolOff = subOffMetaHistoryOn;
    // A per-protocol key has no underscore between protocol and Enabled, unlike the per-contact
    // keys. Turning MetaContacts off here must not stop the fallback, because sub is an ICQ
    // contact.
    metaProtocolOff.stored.push_back(flag(NOBODY, "NickHistory_MetaContactsEnabled", 0));
    World withoutCompanion = subOffMetaHistoryOn;
    withoutCompanion.metacontacts = false;
    const World protocolOff = {true,
                               allFlags(PLAIN, "NickHistory", 1) + std::vector<Stored>{flag(NOBODY, "NickHistory_ICQEnabled", 0)}};
    const World protocolOffWide = {true, {{NOBODY, "NickHistory_ICQEnabled", StoredValue::word(0x0100)}}};
    const World orphanFlags = {true, allFlags(ORPHAN, "NickHistory", 1)};

    // For the nickname all of sub's own flags are 0, so the question passes to meta, where History
    // is 1: true over all kinds and over the log kinds, but false over the notification kinds,
    // where meta has only zeros. Status has the same flags stored and stays false, because it does
    // not fall back.
    const std::vector<Case> cases = {
        {"nickname of a subcontact, all own flags 0, metacontact's History on", subOffMetaHistoryOn, TYPE_NICKNAME,
         SUB, 0, KIND_COUNT, true},
        {"status is tracked on metacontacts: no fallback", subOffMetaHistoryOn, TYPE_STATUS, SUB, 0, KIND_COUNT,
         false},
        {"the fallback keeps to the range asked", subOffMetaHistoryOn, TYPE_NICKNAME, SUB, LOG_KINDS_END, KIND_COUNT,
         false},
        {"the fallback over the log kinds", subOffMetaHistoryOn, TYPE_NICKNAME, SUB, 0, LOG_KINDS_END, true},
        {"only the contact's own protocol is tested", metaProtocolOff, TYPE_NICKNAME, SUB, 0, KIND_COUNT, true},
        {"no metacontacts companion: no fallback", withoutCompanion, TYPE_NICKNAME, SUB, 0, KIND_COUNT, false},
        {"per-protocol flag 0 beats the contact's flags", protocolOff, TYPE_NICKNAME, PLAIN, 0, KIND_COUNT, false},
        {"per-protocol flag 0 is per type", protocolOff, TYPE_STATUS, PLAIN, 0, KIND_COUNT, true},
        {"per-protocol flag of another width by its low byte", protocolOffWide, TYPE_NICKNAME, PLAIN, 0, KIND_COUNT,
         false},
        {"no protocol, whatever the flags", orphanFlags, TYPE_NICKNAME, ORPHAN, 0, KIND_COUNT, false},
        {"the null contact", World{}, TYPE_NICKNAME, NOBODY, 0, KIND_COUNT, false},
        {"an empty range", World{}, TYPE_NICKNAME, PLAIN, LOG_KINDS_END, LOG_KINDS_END, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.world);
        EXPECT_EQ(isAnyKindEnabled(c.type, contact(c.who), c.first, c.end), c.expected);
    }
}

TEST_F(EnableRules, SetKindEnabledWritesAByteTheRulesReadBack)
{
    start(World{true, {flag(META, "SMH_Popup_Enabled", 0), {SUB, "SMH_Popup_Enabled", StoredValue::word(0x0101)}}});
    struct Step {
        const char* name;
        Who who;
        int kind;
        int value;
        const char* key;
    };
    const Step steps[] = {
        {"off for a plain contact", PLAIN, KIND_POPUP, 0, "SMH_Popup_Enabled"},
        {"on again", PLAIN, KIND_POPUP, 1, "SMH_Popup_Enabled"},
        {"a word replaced by a byte", SUB, KIND_POPUP, 1, "SMH_Popup_Enabled"},
        {"a subcontact's own 0 beats inheritance", SUB, KIND_HISTORY, 0, "SMH_History_Enabled"},
    };
    // The steps share one start and build on each other: the second undoes the first, and the
    // checks after the loop read what all four have left behind.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        setKindEnabled(TYPE_STATUS_MESSAGE, contact(s.who), s.kind, s.value);
        StoredValue value;
        ASSERT_TRUE(stored(contact(s.who), s.key, value));
        // The word 0x0101 already counted as on by its low byte, so only the type and the number,
        // now 1 instead of 257, show that it was replaced.
        EXPECT_EQ(value.type, SETTING_BYTE);
        EXPECT_EQ(value.number, static_cast<uint32_t>(s.value));
        EXPECT_EQ(isKindEnabled(TYPE_STATUS_MESSAGE, contact(s.who), s.kind), s.value != 0);
    }
    // History is off by its own 0, File is inherited as on, and Popup is on by its own 1 against
    // the metacontact's 0. Sound and Speak have no flag of their own and are not inherited by
    // default.
    EXPECT_EQ(kinds(TYPE_STATUS_MESSAGE, sub), "-FP--");
    EXPECT_EQ(kinds(TYPE_STATUS_MESSAGE, plain), "HFPSK");
}

}  // namespace
