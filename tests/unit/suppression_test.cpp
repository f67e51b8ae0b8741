// Suppression: the gate in front of popups, sounds and speech, and the facts
// it reads. The two 30-second windows are followed on the virtual clock,
// across the tick counter's wrap too.
#include "outputs/outputs.h"
#include "support/plugin_fixture.h"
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
        host.database.write(who, "Kestrine", "CreationTickCount", dword(then));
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
        if (c.creationMissing) host.database.remove(ann, "Kestrine", "CreationTickCount");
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
        write(ann, "ICQ", "Status", StoredValue::word(40073));
        EXPECT_EQ(fieldsOf("popup", "contact"), c.popup ? std::vector<std::string>{"ann"} : std::vector<std::string>{});
    }
}

}  // namespace
