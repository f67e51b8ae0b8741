// Suppression: the gate in front of popups, sounds and speech, and the facts
// it reads. The two 30-second windows are followed on the virtual clock,
// across the tick counter's wrap too.
#include "host/settings_keys.h"
#include "support/plugin_fixture.h"
#include "tracking/suppression.h"
#include "tracking/tracked_types.h"

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t AN_HOUR = 3600000;   // the machine has been up for an hour
constexpr uint32_t LONG_AGO = 600000;   // ten minutes: far outside any window

// The tick `ms` milliseconds before the 32-bit counter wraps to 0.
constexpr uint32_t beforeWrap(uint32_t ms) { return static_cast<uint32_t>(0x100000000ull - ms); }

StoredValue dword(uint32_t value) { return StoredValue::dword(value); }

class Suppression : public PluginFixture {
protected:
    // A fresh host whose tick counter starts at `startTick`: the user online
    // on ICQ and ann, a contact of it from before the start. `prepare` runs
    // before start-up, where the plug-in's options are read.
    void begin(uint32_t startTick, const std::function<void()>& prepare = {})
    {
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.reset(startTick);
        addFullProtocol();
        addContact("ann", "ICQ");
        if (prepare) prepare();
        startPlugin();
    }

    ContactHandle contact(const char* name) const { return host.database.findContact(name); }

    void option(int typeIndex, const char* name, const StoredValue& value)
    {
        host.database.write(nullptr, "Kestrine", std::string(trackedTypes[typeIndex].name) + "_" + name, value);
    }

    // The contact added and ICQ connected ten minutes ago: neither window
    // holds a report back unless a test stamps one anew.
    void stampedLongAgo(ContactHandle who)
    {
        uint32_t then = hostclock::tickCount() - LONG_AGO;
        host.database.write(who, "Kestrine", CREATION_TICK_KEY, dword(then));
        host.database.write(nullptr, "Kestrine", "ICQ_OnOfflineTickCount", dword(then));
    }

    // A contact added now, through the host's event.
    ContactHandle addedNow(const char* name)
    {
        ContactHandle added = host.database.addContact({name, "ICQ"}, true);
        host.setDisplayName(added, name);
        hostclock::settle();
        return added;
    }

    // Every "%s_LastStatus" and "%s_OnOfflineTickCount" of the plug-in as
    // "key=value"; a tick count as "+ms" after `startTick`.
    std::vector<std::string> protocolFacts(uint32_t startTick) const
    {
        auto endsWith = [](const std::string& text, const std::string& end) {
            return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
        };
        std::vector<std::string> out;
        for (const auto& item : host.database.settings(nullptr, "Kestrine")) {
            if (endsWith(item.first, "_LastStatus"))
                out.push_back(item.first + "=" + describeStoredValue(item.second));
            else if (endsWith(item.first, "_OnOfflineTickCount"))
                out.push_back(item.first + "=" + (item.second.type == SETTING_DWORD
                                                      ? "+" + std::to_string(item.second.number - startTick)
                                                      : describeStoredValue(item.second)));
        }
        return out;
    }

    // Popups, sounds and speech for a report of the contact's status.
    bool mayAnnounce(ContactHandle who) { return mayNotify(who, TYPE_STATUS, true); }
};

class SuppressionWindows : public Suppression {
protected:
    void SetUp() override
    {
        Suppression::SetUp();
        if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    }
};

// The window after a contact is added and the one after the protocol
// connects are measured alike: the ticks elapsed since the stamp, whatever
// the counter's wrap did in between.
TEST_F(SuppressionWindows, BothWindowsLastThirtySecondsAcrossTheWrap)
{
    struct Stamp {
        const char* name;
        bool contactAdded;  // else the protocol connects
    };
    const Stamp stamps[] = {{"contact added", true}, {"protocol connected", false}};
    struct Case {
        const char* name;
        uint32_t stampTick;
        uint32_t elapsed;
        bool held;
    };
    const Case cases[] = {
        {"at the stamp", AN_HOUR, 0, true},
        {"29 999 ms later", AN_HOUR, 29999, true},
        {"30 000 ms later", AN_HOUR, 30000, false},
        {"25 days later, beyond half the counter's range", AN_HOUR, 25u * 24 * 3600000, false},
        {"straddling the wrap, still before it", beforeWrap(10000), 5000, true},
        {"straddling the wrap, at tick 0", beforeWrap(10000), 10000, true},
        {"straddling the wrap, 29 999 ms later", beforeWrap(10000), 29999, true},
        {"straddling the wrap, 30 000 ms later", beforeWrap(10000), 30000, false},
        {"the counter's last tick, 29 999 ms later", beforeWrap(1), 29999, true},
        {"the counter's last tick, 30 000 ms later", beforeWrap(1), 30000, false},
        {"ten minutes before the wrap, a minute after it", beforeWrap(LONG_AGO), LONG_AGO + 60000, false},
        {"ten minutes before the wrap, just before it", beforeWrap(LONG_AGO), LONG_AGO - 1, false},
    };
    for (const Stamp& s : stamps) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.name) + ", " + c.name);
            begin(c.stampTick);
            stampedLongAgo(contact("ann"));
            ContactHandle who = contact("ann");
            if (s.contactAdded) who = addedNow("bob");
            else host.acknowledgeStatus("ICQ", STATUS_ONLINE);
            wait(c.elapsed);
            EXPECT_EQ(mayAnnounce(who), !c.held);
        }
    }
}

// A contact that was there before the host started has no creation time, and
// a protocol that never acknowledged a status no connection time: both count
// as tick 0, so they hold reports back only in the first 30 s after the
// computer started.
TEST_F(SuppressionWindows, MissingTimesCountAsTickZero)
{
    struct Case {
        const char* name;
        bool creationMissing;  // else the connection time is missing
        uint32_t startTick;
        uint32_t elapsed;
        bool held;
    };
    const Case cases[] = {
        {"no creation time, 29 999 ms after the computer started", true, 0, 29999, true},
        {"no creation time, 30 000 ms after the computer started", true, 0, 30000, false},
        {"no creation time, an hour after", true, AN_HOUR, 0, false},
        {"no creation time, just after the counter's wrap", true, beforeWrap(LONG_AGO), LONG_AGO + 1000, true},
        {"no connection time, 29 999 ms after the computer started", false, 0, 29999, true},
        {"no connection time, 30 000 ms after the computer started", false, 0, 30000, false},
        {"no connection time, an hour after", false, AN_HOUR, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.startTick);
        ContactHandle ann = contact("ann");
        stampedLongAgo(ann);
        if (c.creationMissing) host.database.remove(ann, "Kestrine", CREATION_TICK_KEY);
        else host.database.remove(nullptr, "Kestrine", "ICQ_OnOfflineTickCount");
        wait(c.elapsed);
        EXPECT_EQ(mayAnnounce(ann), !c.held);
    }
}

// From the outside: the user connects shortly before the counter wraps, and
// a contact's status changes later; whether the change raises a popup.
TEST_F(SuppressionWindows, ConnectingNearTheWrapHoldsBackOnlyThirtySeconds)
{
    struct Case {
        const char* name;
        uint32_t connectTick;
        uint32_t changeAfter;
        bool popup;
    };
    const Case cases[] = {
        {"five minutes before the wrap, a change a minute after it", beforeWrap(300000), 360000, true},
        {"ten seconds before the wrap, a change five seconds later", beforeWrap(10000), 5000, false},
        {"ten seconds before the wrap, a change 30 seconds later", beforeWrap(10000), 30000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.connectTick, [&] {
            CompanionSet popups;
            popups.popupsWide = true;
            useCompanions(popups);
            option(TYPE_STATUS, "Delay", StoredValue::word(0));
        });
        ContactHandle ann = contact("ann");
        stampedLongAgo(ann);
        host.acknowledgeStatus("ICQ", STATUS_ONLINE);
        wait(c.changeAfter);
        write(ann, "ICQ", "Status", StoredValue::word(STATUS_AWAY));
        EXPECT_EQ(fieldsOf("popup", "contact"), c.popup ? std::vector<std::string>{"ann"} : std::vector<std::string>{});
    }
}

// Each row breaks one rule of the gate and leaves the others clear: ann
// was added and ICQ connected long ago, the user is online on it.
TEST_F(SuppressionWindows, EachRuleHoldsAReportBack)
{
    struct Case {
        const char* name;
        int type;
        bool hadStoredCopy;
        std::function<ContactHandle()> arrange;  // after start-up; returns the report's contact
        int optionClearedFor;                    // the type whose DontNotifyOnConnect is cleared, or NO_TYPE
        bool allowed;
    };
    auto ann = [this] { return contact("ann"); };
    auto ownStatus = [this](int status) {
        return [this, status] {
            host.protocol("ICQ")->status = status;
            return contact("ann");
        };
    };
    auto connectedNow = [this] {
        host.acknowledgeStatus("ICQ", STATUS_ONLINE);
        return contact("ann");
    };
    const Case cases[] = {
        {"nothing holds it back", TYPE_STATUS, true, ann, NO_TYPE, true},
        // 1: a first value, of a type that can neither be removed nor keeps its copy for one run only.
        {"a first Client value", TYPE_CLIENT, false, ann, NO_TYPE, false},
        {"a first Nickname value", TYPE_NICKNAME, false, ann, NO_TYPE, false},
        {"a Nickname value after a stored copy", TYPE_NICKNAME, true, ann, NO_TYPE, true},
        {"a first Listening value (can be removed)", TYPE_LISTENING, false, ann, NO_TYPE, true},
        {"a first Status value (its copy lasts one run)", TYPE_STATUS, false, ann, NO_TYPE, true},
        {"a first Status Message value", TYPE_STATUS_MESSAGE, false, ann, NO_TYPE, true},
        {"a first X-Status value", TYPE_XSTATUS, false, ann, NO_TYPE, true},
        {"a first X-Status Message value", TYPE_XSTATUS_MESSAGE, false, ann, NO_TYPE, true},
        // 2: the contact was added within the last 30 s.
        {"a contact added just now", TYPE_STATUS, true, [this] { return addedNow("bob"); }, NO_TYPE, false},
        // 3: no protocol name.
        {"a contact without a protocol", TYPE_STATUS, true,
         [this] {
             ContactHandle nobody = addContact("nobody", "");
             stampedLongAgo(nobody);
             return nobody;
         },
         NO_TYPE, false},
        {"a contact whose protocol name is empty", TYPE_STATUS, true,
         [this] {
             // A protocol without a name exists and is online, so only the name's check holds the report back.
             SimProtocol unnamed;
             unnamed.name = "";
             unnamed.status = STATUS_ONLINE;
             host.addProtocol(unnamed);
             ContactHandle target = contact("ann");
             ServiceFn base = host.services.find("Proto/GetContactBaseProto");
             host.services.create("Proto/GetContactBaseProto", [base, target](WParam w, LParam l) -> intptr_t {
                 return reinterpret_cast<ContactHandle>(w) == target ? reinterpret_cast<intptr_t>("") : base(w, l);
             });
             return target;
         },
         NO_TYPE, false},
        // 4: the user's own status on the protocol, asked at the moment of the report.
        {"the user offline", TYPE_STATUS, true, ownStatus(STATUS_OFFLINE), NO_TYPE, false},
        {"the user connecting", TYPE_STATUS, true, ownStatus(1), NO_TYPE, false},
        {"the user just below offline", TYPE_STATUS, true, ownStatus(STATUS_OFFLINE - 1), NO_TYPE, false},
        {"a status negative as a signed number", TYPE_STATUS, true, ownStatus(-1), NO_TYPE, false},
        {"the user away", TYPE_STATUS, true, ownStatus(STATUS_AWAY), NO_TYPE, true},
        {"a protocol without a status service", TYPE_STATUS, true,
         [this] {
             host.services.remove("ICQ/GetStatus");
             return contact("ann");
         },
         NO_TYPE, false},
        // 5: the protocol connected within the last 30 s, when the type's option asks for it.
        {"connected just now", TYPE_STATUS, true, connectedNow, NO_TYPE, false},
        {"connected just now, the option cleared", TYPE_STATUS, true, connectedNow, TYPE_STATUS, true},
        {"connected just now, the option cleared for another type", TYPE_NICKNAME, true, connectedNow, TYPE_STATUS,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(AN_HOUR, [&] {
            if (c.optionClearedFor != NO_TYPE) option(c.optionClearedFor, "DontNotifyOnConnect", StoredValue::byte(0));
        });
        stampedLongAgo(contact("ann"));
        ContactHandle who = c.arrange();
        EXPECT_EQ(mayNotify(who, c.type, c.hadStoredCopy), c.allowed);
    }
}

// A switch between two online statuses is no new connection: the window
// still ends 30 s after the switch to online.
TEST_F(SuppressionWindows, AwayKeepsTheConnectWindow)
{
    begin(AN_HOUR);
    ContactHandle ann = contact("ann");
    stampedLongAgo(ann);
    host.acknowledgeStatus("ICQ", STATUS_ONLINE);
    wait(10000);
    host.acknowledgeStatus("ICQ", STATUS_AWAY);
    wait(19999);
    EXPECT_FALSE(mayAnnounce(ann)) << "29 999 ms after connecting";
    wait(1);
    EXPECT_TRUE(mayAnnounce(ann)) << "30 000 ms after connecting, 20 000 ms after going away";
}

// What the acknowledgements leave in the database: the protocol's last
// status (low 16 bits) and when it last crossed between offline and online.
TEST_F(SuppressionWindows, StatusAcknowledgementsRecordTheCrossings)
{
    struct Ack {
        uint32_t after;  // ms after the previous one (the first: after start-up)
        const char* module;
        int status;
        int result;
        int type;
    };
    struct Case {
        const char* name;
        std::vector<Ack> acks;
        std::vector<std::string> recorded;  // "key=value", the tick as ms after start-up
    };
    const int OK = ACKRESULT_SUCCESS, FAILED = 1, STATUS = ACKTYPE_STATUS, MESSAGE = 0;
    const Case cases[] = {
        {"nothing acknowledged", {}, {}},
        {"offline to online stamps", {{0, "ICQ", STATUS_ONLINE, OK, STATUS}},
         {"ICQ_LastStatus=word 40072", "ICQ_OnOfflineTickCount=+0"}},
        {"online to away keeps the stamp",
         {{0, "ICQ", STATUS_ONLINE, OK, STATUS}, {10000, "ICQ", STATUS_AWAY, OK, STATUS}},
         {"ICQ_LastStatus=word 40073", "ICQ_OnOfflineTickCount=+0"}},
        {"away to offline restarts it",
         {{0, "ICQ", STATUS_ONLINE, OK, STATUS}, {10000, "ICQ", STATUS_AWAY, OK, STATUS},
          {10000, "ICQ", STATUS_OFFLINE, OK, STATUS}},
         {"ICQ_LastStatus=word 40071", "ICQ_OnOfflineTickCount=+20000"}},
        {"offline to connecting does not stamp", {{0, "ICQ", 1, OK, STATUS}}, {"ICQ_LastStatus=word 1"}},
        {"offline to just below offline does not stamp", {{0, "ICQ", STATUS_OFFLINE - 1, OK, STATUS}},
         {"ICQ_LastStatus=word 40070"}},
        {"connecting to online stamps", {{0, "ICQ", 1, OK, STATUS}, {5000, "ICQ", STATUS_ONLINE, OK, STATUS}},
         {"ICQ_LastStatus=word 40072", "ICQ_OnOfflineTickCount=+5000"}},
        {"the last status keeps the low 16 bits", {{0, "ICQ", 0x10000 + STATUS_ONLINE, OK, STATUS}},
         {"ICQ_LastStatus=word 40072", "ICQ_OnOfflineTickCount=+0"}},
        {"a failed acknowledgement", {{0, "ICQ", STATUS_ONLINE, FAILED, STATUS}}, {}},
        {"a message acknowledgement", {{0, "ICQ", STATUS_ONLINE, OK, MESSAGE}}, {}},
        {"an acknowledgement without a module", {{0, nullptr, STATUS_ONLINE, OK, STATUS}}, {}},
        {"a failed switch to offline after connecting",
         {{0, "ICQ", STATUS_ONLINE, OK, STATUS}, {5000, "ICQ", STATUS_OFFLINE, FAILED, STATUS}},
         {"ICQ_LastStatus=word 40072", "ICQ_OnOfflineTickCount=+0"}},
        {"an offline message acknowledgement after connecting",
         {{0, "ICQ", STATUS_ONLINE, OK, STATUS}, {5000, "ICQ", STATUS_OFFLINE, OK, MESSAGE}},
         {"ICQ_LastStatus=word 40072", "ICQ_OnOfflineTickCount=+0"}},
        {"an offline acknowledgement without a module after connecting",
         {{0, "ICQ", STATUS_ONLINE, OK, STATUS}, {5000, nullptr, STATUS_OFFLINE, OK, STATUS}},
         {"ICQ_LastStatus=word 40072", "ICQ_OnOfflineTickCount=+0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(AN_HOUR);
        for (const Ack& a : c.acks) {
            wait(a.after);
            host.acknowledgeStatus(a.module, a.status, a.result, a.type);
        }
        EXPECT_EQ(protocolFacts(AN_HOUR), c.recorded);
    }
}

// The protocol's keys are built in 256-byte buffers. A name too long for
// either key records nothing; one of the longest length that fits both
// records as any other. Runs on either clock: no tick is compared.
TEST_F(Suppression, ProtocolNamesTooLongForTheKeysRecordNothing)
{
    const size_t longest = 256 - sizeof "_OnOfflineTickCount";  // the longer key, with its terminator
    struct Case {
        const char* name;
        size_t length;
        bool recorded;
    };
    const Case cases[] = {
        {"the longest name that fits both keys", longest, true},
        {"one more: only the last status would fit", longest + 1, false},
        {"the last status fits exactly", 256 - sizeof "_LastStatus", false},
        {"neither fits", 256 - sizeof "_LastStatus" + 1, false},
        {"far too long", 5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(AN_HOUR);
        const std::string protocol(c.length, 'p');
        host.acknowledgeStatus(protocol, STATUS_ONLINE);
        // The tick count by its type only: its value is the clock's.
        std::vector<std::string> recorded;
        for (const auto& item : host.database.settings(nullptr, "Kestrine")) {
            std::string value = describeStoredValue(item.second);
            recorded.push_back(item.first + "=" + (item.second.type == SETTING_DWORD ? "dword" : value));
        }
        std::vector<std::string> expected;
        if (c.recorded) expected = {protocol + "_LastStatus=word 40072", protocol + "_OnOfflineTickCount=dword"};
        EXPECT_EQ(recorded, expected);
    }
}

}  // namespace
