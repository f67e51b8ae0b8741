// The tracked-type table and its hooks against the simulated host: the
// table's own consistency, the protocol checks, client comparison and naming
// with and without the fingerprint companion, the status description, the
// setting copy with its "<empty>" fallback, the extra template variables,
// and the joining of protocol service names into their fixed buffer.
#include "tracking/tracked_types.h"

#include "host/bindings.h"
#include "host/format_signature.h"
#include "host/host_names.h"
#include "host/protocols.h"
#include "support/host_fixture.h"
#include "text_convert.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const char16_t UNTOUCHED[] = u"untouched";

std::string utf8(const char16_t* text)
{
    return text ? simUtf16ToUtf8(std::u16string(text, simWideLength(text))) : "(null)";
}

class TrackedTypes : public HostFixture {
protected:
    HostBlockCount blocksAtStart;

    void SetUp() override
    {
        HostFixture::SetUp();
        bindHost(host.link());
        host.translation.loadText("[<empty>]\n(leer)\n");
        blocksAtStart = HostBlockCount();
    }

    void TearDown() override
    {
        // Every narrow and wide copy a hook made, and every value read, went back.
        blocksAtStart.expectAllReturned();
        HostFixture::TearDown();
    }

    void useFingerprint(bool on)
    {
        CompanionSet set;
        set.fingerprint = on;
        host.setCompanions(set);
    }

    void addProtocolWith(const std::string& name, std::set<std::string> services, std::map<int, uint32_t> caps)
    {
        SimProtocol protocol;
        protocol.name = name;
        protocol.services = std::move(services);
        protocol.caps = std::move(caps);
        host.addProtocol(protocol);
    }

    // The copy's text, then the copy handed back to the host.
    std::string take(char16_t* copy)
    {
        std::string text = utf8(copy);
        mmi.free(copy);
        return text;
    }

    std::string formatted(int typeIndex, unsigned capacity, const char16_t* text, uint32_t number)
    {
        std::vector<char16_t> out(capacity + 4, u'#');
        trackedTypes[typeIndex].format(out.data(), capacity, text, number);
        // Nothing is written past the capacity.
        for (unsigned i = capacity; i < out.size(); ++i) EXPECT_EQ(out[i], u'#') << "written at " << i;
        return utf8(out.data());
    }
};

TEST_F(TrackedTypes, TableRowsAreConsistent)
{
    const char* const order[] = {"Client", "Listening", "Nickname", "Status", "Status Message", "X-Status",
                                 "X-Status Message"};
    ASSERT_EQ(TRACKED_TYPE_COUNT, 7);
    std::set<std::string> names, descriptions;
    std::set<uint16_t> eventTypes;
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        const TrackedType& t = trackedTypes[i];
        SCOPED_TRACE(order[i]);
        EXPECT_STREQ(t.description, order[i]);
        ASSERT_NE(t.name, nullptr);
        EXPECT_TRUE(names.insert(t.name).second) << "names are parts of stored keys and must differ";
        EXPECT_TRUE(descriptions.insert(t.description).second);
        EXPECT_TRUE(eventTypes.insert(t.eventType).second);
        ASSERT_NE(t.module, nullptr);
        ASSERT_NE(t.setting, nullptr);

        // The longest keys made from the name fit their buffers: options into 64
        // bytes, per-contact flags into 256.
        EXPECT_LT(std::strlen(t.name) + std::strlen("_TrackOnlyWhenNotOffline"), 64u);
        EXPECT_LT(std::strlen(t.name) + std::strlen("_History_Enabled"), 256u);

        EXPECT_LE(t.defaultDelay, 120u);
        if (t.isString) {
            EXPECT_EQ(t.defaultValue, 0u) << "text types start from no text";
        } else {
            EXPECT_NE(t.format, nullptr) << "a number is shown through its format hook";
            EXPECT_EQ(t.equals, nullptr) << "comparison hooks are for texts";
        }
        EXPECT_EQ(t.extraVariableCount > 0, t.addExtraVariables != nullptr);

        // Merging is a pair: whoever absorbs a type is the one that type joins.
        for (int link : {t.primaryType, t.secondaryType}) {
            EXPECT_TRUE(link == NO_TYPE || (link >= 0 && link < TRACKED_TYPE_COUNT && link != i));
        }
        if (t.secondaryType != NO_TYPE) {
            EXPECT_EQ(trackedTypes[t.secondaryType].primaryType, i);
        }
        if (t.primaryType != NO_TYPE) {
            EXPECT_EQ(trackedTypes[t.primaryType].secondaryType, i);
        }
        EXPECT_FALSE(t.primaryType != NO_TYPE && t.secondaryType != NO_TYPE) << "one level of merging";

        // Popup formats take exactly the lower-cased description as one wide text.
        for (const char16_t* format : {t.popupChangedFormat, t.popupRemovedFormat}) {
            if (format) {
                EXPECT_EQ(formatSignature(format, true), "w");
            }
        }
        // Removal texts only for types that report removals.
        if (!t.canBeRemoved) {
            EXPECT_EQ(t.removedText, nullptr);
        }
    }
    // Status Message lives under "CList" for every protocol; the others follow the protocol.
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        const char* expected = i == TYPE_STATUS_MESSAGE ? "CList" : "JABBER";
        EXPECT_STREQ(moduleFor(trackedTypes[i], "JABBER"), expected) << order[i];
    }
    EXPECT_EQ(moduleFor(trackedTypes[TYPE_NICKNAME], nullptr), nullptr);
}

TEST_F(TrackedTypes, ProtocolChecksAskTheProtocolsOwnServices)
{
    const std::set<std::string> base = {"/GetCaps", "/GetStatus", "/GetName"};
    struct Case {
        const char* name;
        std::set<std::string> extraServices;
        std::map<int, uint32_t> caps;
        bool listening, statusMessage, extendedStatus;
    };
    const Case cases[] = {
        {"bare", {}, {}, false, false, false},
        {"status messages: bit 7", {}, {{1, 0x80}}, false, true, false},
        {"status messages: every bit but 7", {}, {{1, 0x7F}}, false, false, false},
        {"status messages: every bit", {}, {{1, 0xFF}}, false, true, false},
        {"bit 7 of another capability", {}, {{2, 0x80}}, false, false, false},
        {"listening", {"/SetListeningTo"}, {}, true, false, false},
        {"extended status", {"/GetXStatus"}, {}, false, false, true},
        {"everything", {"/SetListeningTo", "/GetXStatus"}, {{1, 0x80}}, true, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string protocol = "P" + std::to_string(n++);
        std::set<std::string> services = base;
        services.insert(c.extraServices.begin(), c.extraServices.end());
        addProtocolWith(protocol, services, c.caps);
        EXPECT_EQ(trackedTypes[TYPE_LISTENING].protocolCheck(protocol.c_str()) != 0, c.listening);
        EXPECT_EQ(trackedTypes[TYPE_STATUS_MESSAGE].protocolCheck(protocol.c_str()) != 0, c.statusMessage);
        EXPECT_EQ(trackedTypes[TYPE_XSTATUS].protocolCheck(protocol.c_str()) != 0, c.extendedStatus);
        EXPECT_EQ(trackedTypes[TYPE_XSTATUS_MESSAGE].protocolCheck(protocol.c_str()) != 0, c.extendedStatus);
    }
    // Without its "/GetCaps" a protocol carries no status messages, whatever it would say.
    addProtocolWith("NOCAPS", {"/GetStatus"}, {{1, 0x80}});
    EXPECT_EQ(trackedTypes[TYPE_STATUS_MESSAGE].protocolCheck("NOCAPS"), 0);
    for (int i : {TYPE_CLIENT, TYPE_NICKNAME, TYPE_STATUS})
        EXPECT_EQ(trackedTypes[i].protocolCheck, nullptr) << "every protocol carries " << trackedTypes[i].description;
}

// The joined name lives in 64 bytes: 63 characters fit, one more does not,
// and a name that does not fit is a service that is missing, even when the
// host has a service of the full name or of the name cut to 63 characters.
TEST_F(TrackedTypes, ProtocolServiceNamesThatDoNotFitCountAsMissing)
{
    struct Case {
        const char* name;
        size_t protocolLength;  // "/GetCaps" adds 8
        bool fits;
    };
    const Case cases[] = {
        {"joined name of 63 characters", 55, true},
        {"joined name of 64 characters", 56, false},
        {"protocol name far beyond the buffer", 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string protocol(c.protocolLength, 'P');
        std::string full = protocol + "/GetCaps";
        int fullCalls = 0, cutCalls = 0;
        host.services.create(full, [&fullCalls](WParam, LParam) -> intptr_t { return ++fullCalls, 0x80; });
        if (full.size() > 63)
            host.services.create(full.substr(0, 63), [&cutCalls](WParam, LParam) -> intptr_t { return ++cutCalls, 0x80; });

        EXPECT_EQ(callProtocolService(protocol.c_str(), "/GetCaps", 1, 0), c.fits ? 0x80 : 0);
        EXPECT_EQ(protocolServiceExists(protocol.c_str(), "/GetCaps"), c.fits);
        EXPECT_EQ(trackedTypes[TYPE_STATUS_MESSAGE].protocolCheck(protocol.c_str()) != 0, c.fits);
        EXPECT_EQ(fullCalls, c.fits ? 2 : 0);
        EXPECT_EQ(cutCalls, 0) << "a cut name is another service";
        host.services.remove(full);
        host.services.remove(full.substr(0, 63));
    }
    EXPECT_EQ(callProtocolService(nullptr, "/GetCaps", 1, 0), 0);
    EXPECT_FALSE(protocolServiceExists(nullptr, "/GetCaps"));
}

TEST_F(TrackedTypes, ClientComparisonWithAndWithoutFingerprints)
{
    struct Case {
        const char* name;
        bool fingerprint;
        const char16_t* newText;
        const char16_t* oldText;
        bool equal;
    };
    const Case cases[] = {
        {"case only, no companion", false, u"Miranda IM 0.9", u"MIRANDA im 0.9", true},
        {"Latin-1 case only, no companion", false, u"Jabb\u00E9r", u"JABB\u00C9R", true},
        {"another version, no companion", false, u"Miranda IM 0.9.1", u"Miranda IM 0.8", false},
        {"another case and version, no companion", false, u"Miranda IM 0.9", u"MIRANDA im 0.8", false},
        // Latin-1's multiplication and division signs, and sharp s, are no letters with a case.
        {"signs of the Latin-1 letter rows, no companion", false, u"QIP \u00D7 2", u"QIP \u00F7 2", false},
        {"sharp s, no companion", false, u"Stra\u00DFe", u"Stra\u00FFe", false},
        {"another version, companion", true, u"Miranda IM 0.9.1", u"miranda im 0.8", true},
        {"another program, companion", true, u"Miranda IM 0.9", u"QIP 2005", false},
        {"same text, companion", true, u"QIP 2005", u"QIP 2005", true},
    };
    for (const Case& c : cases) {
        useFingerprint(c.fingerprint);
        EXPECT_EQ(trackedTypes[TYPE_CLIENT].equals(c.newText, c.oldText) != 0, c.equal) << c.name;
    }
}

// The companion is asked with narrow copies in the ANSI code page, the new
// text first; both copies go back to the host (the fixture checks).
TEST_F(TrackedTypes, ClientComparisonHandsTheCompanionNarrowCopiesNewFirst)
{
    std::vector<std::pair<std::string, std::string>> asked;
    static const char program[] = "Jabber";
    host.services.create(hostnames::FINGERPRINT_SAME_CLIENTS, [&asked](WParam w, LParam l) -> intptr_t {
        asked.emplace_back(reinterpret_cast<const char*>(w), reinterpret_cast<const char*>(l));
        return reinterpret_cast<intptr_t>(program);
    });
    EXPECT_NE(trackedTypes[TYPE_CLIENT].equals(u"Jabb\u00E9r 2", u"Jabb\u00E9r 1"), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "Jabb\xE9r 2");
    EXPECT_EQ(asked[0].second, "Jabb\xE9r 1");

    asked.clear();
    std::vector<char16_t> out(32, u'#');
    trackedTypes[TYPE_CLIENT].format(out.data(), 32, u"Jabb\u00E9r 2", 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "Jabb\xE9r 2");
    EXPECT_EQ(asked[0].second, "Jabb\xE9r 2") << "the name is asked with the text as both arguments";
    EXPECT_EQ(utf8(out.data()), "Jabber");
}

TEST_F(TrackedTypes, ClientNameIsTheRecognisedProgramOrTheTextItself)
{
    struct Case {
        const char* name;
        bool fingerprint;
        const char16_t* text;
        unsigned capacity;
        const char* expected;
    };
    const Case cases[] = {
        {"no companion", false, u"Miranda IM 0.9.1", 64, "Miranda IM 0.9.1"},
        {"recognised", true, u"Miranda IM 0.9.1", 64, "Miranda IM"},
        {"not recognised", true, u"0.9.1", 64, "0.9.1"},
        {"empty", true, u"", 64, ""},
        {"recognised, cut", true, u"Miranda IM 0.9.1", 5, "Mira"},
        {"no companion, cut", false, u"Miranda IM 0.9.1", 5, "Mira"},
        {"room for the terminator only", true, u"Miranda IM 0.9.1", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useFingerprint(c.fingerprint);
        EXPECT_EQ(formatted(TYPE_CLIENT, c.capacity, c.text, 0), c.expected);
    }
}

TEST_F(TrackedTypes, StatusDescriptionIsTheHostsText)
{
    EXPECT_EQ(formatted(TYPE_STATUS, 64, nullptr, STATUS_OFFLINE), "Offline");
    EXPECT_EQ(formatted(TYPE_STATUS, 64, nullptr, STATUS_AWAY), "Away");
    EXPECT_EQ(formatted(TYPE_STATUS, 4, nullptr, STATUS_OFFLINE), "Off");
}

TEST_F(TrackedTypes, SettingCopyFallsBackToTheTranslatedEmptyText)
{
    ContactHandle alice = host.database.addContact({"alice", "ICQ"}, false);
    struct Case {
        const char* name;
        StoredValue stored;  // type deleted: nothing stored
        const char* expected;
    };
    const Case cases[] = {
        {"missing", StoredValue(), "(leer)"},
        {"empty wide text", StoredValue::wideText(u""), "(leer)"},
        {"empty UTF-8 text", StoredValue::utf8Text(""), "(leer)"},
        {"wide text", StoredValue::wideText(u"Ally"), "Ally"},
        {"UTF-8 text", StoredValue::utf8Text("Gr\xC3\xBC\xC3\x9F" "e"), "Gr\xC3\xBC\xC3\x9F" "e"},
        {"ANSI text", StoredValue::ansiText("caf\xE9"), "caf\xC3\xA9"},
        {"a number is no text", StoredValue::byte(5), "(leer)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.database.remove(alice, "ICQ", "Nick");
        if (c.stored.type != SETTING_DELETED) host.database.write(alice, "ICQ", "Nick", c.stored);
        char16_t* copy = copySettingText(alice, "ICQ", "Nick");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(take(copy), c.expected);  // a block of the host's own: no foreign free
    }
    // Each fallback is a fresh copy, not the translation itself.
    char16_t* first = copySettingText(alice, "ICQ", "Missing");
    char16_t* second = copySettingText(alice, "ICQ", "Missing");
    EXPECT_NE(first, second);
    EXPECT_NE(static_cast<const char16_t*>(first), host.translation.translate(u"<empty>"));
    take(first);
    take(second);

    host.translation.clear();
    EXPECT_EQ(take(copySettingText(alice, "ICQ", "Missing")), "<empty>");
}

// Each hook fills exactly its extraVariableCount pairs from the position it
// is given, reading the settings the table names, and leaves the rest alone.
TEST_F(TrackedTypes, ExtraVariablesReadTheirOwnSettings)
{
    CompanionSet set;
    set.fingerprint = true;  // the raw client text is reported, not the program name
    host.setCompanions(set);
    ContactHandle alice = host.database.addContact({"alice", "ICQ"}, false);
    ContactHandle bob = host.database.addContact({"bob", "ICQ"}, false);
    host.database.write(alice, "ICQ", "MirVer", StoredValue::wideText(u"Miranda IM 0.9.1"));
    host.database.write(alice, "Kestrine", "ICQ_MirVer_Current", StoredValue::wideText(u"QIP 2005"));
    host.database.write(alice, "CList", "StatusMsg", StoredValue::wideText(u"at lunch"));
    host.database.write(alice, "ICQ", "XStatusMsg", StoredValue::utf8Text("watching TV"));
    // Look-alikes in the wrong places.
    host.database.write(alice, "ICQ", "StatusMsg", StoredValue::wideText(u"wrong module"));
    host.database.write(alice, "CList", "XStatusMsg", StoredValue::wideText(u"wrong module"));
    host.database.write(alice, "ICQ", "ICQ_MirVer_Current", StoredValue::wideText(u"wrong module"));
    host.database.write(nullptr, "Kestrine", "ICQ_MirVer_Current", StoredValue::wideText(u"wrong contact"));
    // "%s_MirVer_Current" of a 241-character protocol name is one byte too
    // long for its key: there is no copy, and a key cut to size is not it.
    const std::string longProtocol(241, 'P');
    ContactHandle carol = host.database.addContact({"carol", longProtocol}, false);
    host.database.write(carol, longProtocol, "MirVer", StoredValue::wideText(u"Trillian"));
    host.database.write(carol, "Kestrine", (longProtocol + "_MirVer_Current").substr(0, 255),
                        StoredValue::wideText(u"cut key"));
    host.database.write(carol, "Kestrine", "", StoredValue::wideText(u"no key"));

    using Pairs = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        ContactHandle contact;
        int type;
        Pairs expected;
    };
    const Case cases[] = {
        {"client", alice, TYPE_CLIENT, {{"MirVer_new", "Miranda IM 0.9.1"}, {"MirVer_old", "QIP 2005"}}},
        {"status", alice, TYPE_STATUS, {{"msg", "at lunch"}}},
        {"extended status", alice, TYPE_XSTATUS, {{"msg", "watching TV"}}},
        {"client, nothing stored", bob, TYPE_CLIENT, {{"MirVer_new", "(leer)"}, {"MirVer_old", "(leer)"}}},
        {"client, a protocol name too long for the copy's key", carol, TYPE_CLIENT,
         {{"MirVer_new", "Trillian"}, {"MirVer_old", "(leer)"}}},
        {"status, nothing stored", bob, TYPE_STATUS, {{"msg", "(leer)"}}},
        {"extended status, nothing stored", bob, TYPE_XSTATUS, {{"msg", "(leer)"}}},
    };
    const int first = 4;  // after "old" and "new"
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackedType& t = trackedTypes[c.type];
        ASSERT_EQ(t.extraVariableCount, static_cast<int>(c.expected.size()));
        std::vector<const char16_t*> variables(first + 2 * t.extraVariableCount + 2, UNTOUCHED);
        t.addExtraVariables(c.contact, variables.data(), first);
        Pairs got;
        for (int i = 0; i < t.extraVariableCount; ++i)
            got.emplace_back(utf8(variables[first + 2 * i]), utf8(variables[first + 2 * i + 1]));
        EXPECT_EQ(got, c.expected);
        for (size_t i = 0; i < variables.size(); ++i) {
            bool filled = i >= static_cast<size_t>(first) && i < static_cast<size_t>(first + 2 * t.extraVariableCount);
            if (!filled) {
                EXPECT_EQ(variables[i], UNTOUCHED) << "position " << i;
            }
        }
        // Values are the caller's to free; names are constant.
        for (int i = 0; i < t.extraVariableCount; ++i) mmi.free(const_cast<char16_t*>(variables[first + 2 * i + 1]));
    }
}

}  // namespace

namespace {

// The handler's name filter: exactly the table's setting names, byte for
// byte, whatever their first letters share with other names.
TEST(WatchedSettingNamesFilter, KnowsEveryWatchedNameAndNoOther)
{
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) {
        SCOPED_TRACE(trackedTypes[t].setting);
        EXPECT_TRUE(watchedSettingNames.has(trackedTypes[t].setting));
    }
    struct Case {
        const char* name;
        const char* setting;
    };
    const Case others[] = {
        {"shares the first letter of one", "MyHandle"},
        {"shares the first letter of two", "Sex"},
        {"shares the first letter of two, the later one's next", "XStatusNamf"},
        {"a watched name cut short", "Statu"},
        {"between two watched names", "StatusM"},
        {"past the shorter of two, not the longer", "StatusX"},
        {"the two's shared letters only", "XStatus"},
        {"the two's shared letters and one of neither", "XStatusO"},
        {"a watched name and more", "StatusMsgs"},
        {"another watched name and more", "Nickname"},
        {"a watched name in other letter case", "nick"},
        {"only the first letter", "X"},
        {"empty", ""},
        {"a letter no watched name starts with", "IdleTS"},
        {"a byte above 127", "\xC4rger"},
        {"a watched first letter alone", "S"},
        {"a watched first letter, a second letter no name has", "Nz"},
    };
    for (const Case& c : others) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(watchedSettingNames.has(c.setting));
    }
}

}  // namespace
