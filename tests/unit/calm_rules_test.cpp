// The calm rules from a write to what the user sees and hears: flapping
// windows, bursts, the quiet sets and the digest, their edges on the virtual
// clock (across the tick counter's wrap too), and shutdown while changes are
// held.
#include "calm/calm_options.h"
#include "calm/calm_rules.h"
#include "host/host_names.h"
#include "host/settings_keys.h"
#include "recent_changes/recent_changes_view.h"
#include "recent_changes/recent_changes_window.h"
#include "support/held_service_call.h"
#include "support/plugin_fixture.h"
#include "tracking/tracked_types.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t AN_HOUR = 3600000;
constexpr uint32_t LONG_AGO = 600000;
// Short names for the cases' tables.
constexpr int AWAY = STATUS_AWAY, DND = STATUS_DO_NOT_DISTURB, NA = STATUS_NOT_AVAILABLE, OCCUPIED = STATUS_OCCUPIED,
              INVISIBLE = STATUS_INVISIBLE;

constexpr uint32_t beforeWrap(uint32_t ms) { return static_cast<uint32_t>(0x100000000ull - ms); }

StoredValue word(uint16_t value) { return StoredValue::word(value); }
StoredValue dword(uint32_t value) { return StoredValue::dword(value); }

using Settings = std::vector<std::pair<std::string, StoredValue>>;

// "popup <title>: <text>", "sound <name>" and "speech <text>", in the order raised.
std::vector<std::string> heardIn(const std::vector<TranscriptEntry>& entries)
{
    std::vector<std::string> out;
    for (const TranscriptEntry& e : entries) {
        if (e.kind == "popup") out.push_back("popup " + *e.field("title") + ": " + *e.field("text"));
        else if (e.kind == "sound-played") out.push_back("sound " + *e.field("name"));
        else if (e.kind == "speech") out.push_back("speech " + *e.field("text"));
    }
    return out;
}

class CalmRules : public PluginFixture {
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    }

    // A fresh host whose clock starts at `startTick`: the user online on ICQ
    // since long ago, the contacts named, every output of Status and
    // Nickname on and examined at once, and `settings` of the plug-in.
    void begin(const Settings& settings, std::vector<std::string> contacts = {"ann", "bob"},
               uint32_t startTick = AN_HOUR, const std::function<void()>& prepare = {})
    {
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.joinThreads();
        host.reset(startTick);
        CompanionSet set;
        set.historyEvents = set.popupsWide = set.speechSay = set.speechSayW = true;
        useCompanions(set);
        addFullProtocol();
        for (const std::string& name : contacts) {
            ContactHandle c = addContact(name, "ICQ");
            host.database.write(c, "ICQ", "Nick", StoredValue::wideText(u"nick"));
            host.database.write(c, "Kestrine", "ICQ_Nick_Current", StoredValue::wideText(u"nick"));
        }
        for (const char* type : {"StatusHistory", "NickHistory"}) {
            host.database.write(nullptr, "Kestrine", std::string(type) + "_Delay", word(0));
            host.database.write(nullptr, "Kestrine", std::string(type) + "_SpeakTrackChanges", StoredValue::byte(1));
        }
        for (const auto& setting : settings) host.database.write(nullptr, "Kestrine", setting.first, setting.second);
        if (prepare) prepare();
        startPlugin();
        // Once the times are resident: the contacts added and the user
        // connected long ago, so the acknowledgements below cross no offline line.
        const uint32_t then = startTick - LONG_AGO;
        for (const std::string& name : contacts)
            host.database.write(contact(name), "Kestrine", CREATION_TICK_KEY, dword(then));
        for (const char* protocol : {"ICQ", "JABBER"}) {
            host.database.write(nullptr, "Kestrine", std::string(protocol) + "_OnOfflineTickCount", dword(then));
            host.database.write(nullptr, "Kestrine", std::string(protocol) + "_LastStatus", word(STATUS_ONLINE));
        }
        started = hostclock::elapsedMs();
    }

    ContactHandle contact(const std::string& name) const { return host.database.findContact(name); }

    void status(const std::string& who, int value) { write(contact(who), "ICQ", "Status", word(static_cast<uint16_t>(value))); }
    void nick(const std::string& who, const std::u16string& value)
    {
        write(contact(who), "ICQ", "Nick", StoredValue::wideText(value));
    }
    void own(int value) { host.acknowledgeStatus("ICQ", value); hostclock::settle(); }

    std::vector<std::string> heard() const { return heardIn(host.transcript.entries()); }
    std::vector<std::string> popups() const
    {
        std::vector<std::string> out;
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("popup"))
            out.push_back(*e.field("title") + ": " + *e.field("text"));
        return out;
    }
    // Each popup's time in ms after begin().
    std::vector<uint64_t> popupTimes() const
    {
        std::vector<uint64_t> out;
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("popup")) out.push_back(e.timeMs - started);
        return out;
    }

    uint64_t started = 0;
};

std::string statusPopup(const std::string& who, const std::string& now, const std::string& was)
{
    return who + ": changed his/her status to " + now + ": <empty> (was " + was + ")";
}

// One write of a step: a status, or a nickname when one is given.
struct Step {
    uint32_t waitBefore;  // ms
    const char* who;
    int status;
    const char16_t* nick = nullptr;
};

class CalmRulesTest : public CalmRules {
public:
    void run(const std::vector<Step>& steps, uint32_t waitAfter)
    {
        for (const Step& step : steps) {
            wait(step.waitBefore);
            if (step.nick) nick(step.who, step.nick);
            else status(step.who, step.status);
        }
        wait(waitAfter);
    }
};

TEST_F(CalmRulesTest, AFlappingWindowHoldsChangesAndSumsThemUpWhenItEnds)
{
    const std::string away = statusPopup("ann", "Away", "Offline");
    // Away notified, then eleven changes 5 s apart inside the minute, the last to online.
    std::vector<Step> elevenHeld = {{0, "ann", AWAY}};
    for (int i = 0; i < 11; ++i) elevenHeld.push_back({5000, "ann", i % 2 == 0 ? STATUS_ONLINE : AWAY});
    struct Case {
        const char* name;
        uint16_t minutes;
        uint32_t startTick;
        std::vector<Step> steps;
        uint32_t waitAfter;
        std::vector<std::string> popups;
        std::vector<uint64_t> times;
    };
    const Case cases[] = {
        {"no window: every change is notified", 0, AN_HOUR,
         {{0, "ann", AWAY}, {10000, "ann", STATUS_ONLINE}, {10000, "ann", AWAY}}, 70000,
         {away, statusPopup("ann", "Online", "Away"), statusPopup("ann", "Away", "Online")}, {0, 10000, 20000}},
        {"59 999 ms after the notification a change is held", 1, AN_HOUR, {{0, "ann", AWAY}, {59999, "ann", STATUS_ONLINE}},
         0, {away}, {0}},
        {"at 60 000 ms the one held is shown as itself", 1, AN_HOUR,
         {{0, "ann", AWAY}, {59999, "ann", STATUS_ONLINE}}, 1, {away, statusPopup("ann", "Online", "Away")}, {0, 60000}},
        {"at 60 000 ms the window has ended and a change is notified", 1, AN_HOUR,
         {{0, "ann", AWAY}, {60000, "ann", STATUS_ONLINE}}, 0, {away, statusPopup("ann", "Online", "Away")}, {0, 60000}},
        {"held changes back at the value notified need no summary", 1, AN_HOUR,
         {{0, "ann", AWAY}, {10000, "ann", STATUS_ONLINE}, {10000, "ann", AWAY}}, 70000, {away}, {0}},
        {"held changes are summed up with their count", 1, AN_HOUR,
         {{0, "ann", AWAY}, {10000, "ann", STATUS_ONLINE}, {10000, "ann", AWAY}, {10000, "ann", INVISIBLE}}, 40000,
         {away, "ann: changed his/her status 3 times, now Invisible (was Away)"}, {0, 60000}},
        {"a count of two digits", 1, AN_HOUR, elevenHeld, 5000,
         {away, "ann: changed his/her status 11 times, now Online (was Away)"}, {0, 60000}},
        {"the summary opens the next window", 1, AN_HOUR,
         {{0, "ann", AWAY}, {10000, "ann", STATUS_ONLINE}, {10000, "ann", AWAY}, {10000, "ann", INVISIBLE},
          {40000, "ann", STATUS_ONLINE}},
         60000, {away, "ann: changed his/her status 3 times, now Invisible (was Away)", statusPopup("ann", "Online", "Invisible")},
         {0, 60000, 120000}},
        {"each contact has a window of its own", 1, AN_HOUR, {{0, "ann", AWAY}, {1000, "bob", AWAY}}, 0,
         {away, statusPopup("bob", "Away", "Offline")}, {0, 1000}},
        {"each type has a window of its own", 1, AN_HOUR, {{0, "ann", AWAY}, {1000, "ann", 0, u"Annie"}}, 0,
         {away, "ann: changed his/her nickname to Annie (was nick)"}, {0, 1000}},
        {"across the counter's wrap, 59 999 ms after is held", 1, beforeWrap(30000),
         {{0, "ann", AWAY}, {59999, "ann", STATUS_ONLINE}}, 0, {away}, {0}},
        {"across the counter's wrap, the window ends at 60 000 ms", 1, beforeWrap(30000),
         {{0, "ann", AWAY}, {59999, "ann", STATUS_ONLINE}}, 1, {away, statusPopup("ann", "Online", "Away")}, {0, 60000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({{"StatusHistory_CalmMinutes", word(c.minutes)}, {"NickHistory_CalmMinutes", word(c.minutes)}},
              {"ann", "bob"}, c.startTick);
        run(c.steps, c.waitAfter);
        EXPECT_EQ(popups(), c.popups);
        EXPECT_EQ(popupTimes(), c.times);
        EXPECT_EQ(host.transcript.entriesOfKind("history-event").size(), c.steps.size()) << "history gets every change";
    }
}

// The summary is one notification: one popup, one sound, one sentence, the
// spoken one from the type's own template with the latest value.
TEST_F(CalmRulesTest, AFlappingSummaryReachesEveryOutputOnce)
{
    begin({{"StatusHistory_CalmMinutes", word(1)}});
    run({{0, "ann", AWAY}, {10000, "ann", STATUS_ONLINE}, {10000, "ann", INVISIBLE}}, 0);
    host.transcript.clear();
    wait(40000);
    EXPECT_EQ(heard(), (std::vector<std::string>{"popup ann: changed his/her status 2 times, now Invisible (was Away)",
                                                 "sound Status change", "speech ann changed his/her status to Invisible"}));
}

TEST_F(CalmRulesTest, MoreThanTheCountWithinTheSecondsIsSummedUp)
{
    auto away = [](const char* who) { return statusPopup(who, "Away", "Offline"); };
    struct Case {
        const char* name;
        uint16_t count;
        uint32_t startTick;
        std::vector<Step> steps;
        std::vector<std::string> popups;
        std::vector<uint64_t> times;
    };
    const std::vector<Step> fiveInFiveSeconds = {
        {0, "c1", AWAY}, {1000, "c2", AWAY}, {1000, "c3", AWAY}, {1000, "c4", AWAY}, {1000, "c5", AWAY}};
    const std::vector<std::string> threeThenTwo = {away("c1"), away("c2"), away("c3"),
                                                   "2 contacts changed their status: c4 and c5"};
    std::vector<Step> thenThreeMore = fiveInFiveSeconds;
    thenThreeMore.insert(thenThreeMore.end(), {{10000, "c6", AWAY}, {1000, "c7", AWAY}, {1000, "c8", AWAY}});
    std::vector<std::string> threeThenTwoThenThree = threeThenTwo;
    threeThenTwoThenThree.insert(threeThenTwoThenThree.end(), {away("c6"), away("c7"), away("c8")});
    const Case cases[] = {
        {"no count: every change is notified", 0, AN_HOUR, fiveInFiveSeconds,
         {away("c1"), away("c2"), away("c3"), away("c4"), away("c5")}, {0, 1000, 2000, 3000, 4000}},
        {"as many as the count are each raised", 3, AN_HOUR, {{0, "c1", AWAY}, {1000, "c2", AWAY}, {1000, "c3", AWAY}},
         {away("c1"), away("c2"), away("c3")}, {0, 1000, 2000}},
        {"one more is held with those after it, and summed up ten seconds later", 3, AN_HOUR, fiveInFiveSeconds,
         threeThenTwo, {0, 1000, 2000, 13000}},
        {"one more 9 999 ms after the first is a burst; held alone, it is shown as itself when it ends", 3,
         AN_HOUR, {{0, "c1", AWAY}, {1000, "c2", AWAY}, {1000, "c3", AWAY}, {7999, "c4", AWAY}},
         {away("c1"), away("c2"), away("c3"), away("c4")}, {0, 1000, 2000, 19999}},
        {"one more 10 000 ms after the first is none", 3, AN_HOUR,
         {{0, "c1", AWAY}, {1000, "c2", AWAY}, {1000, "c3", AWAY}, {8000, "c4", AWAY}},
         {away("c1"), away("c2"), away("c3"), away("c4")}, {0, 1000, 2000, 10000}},
        {"after a summary the counting starts afresh", 3, AN_HOUR, thenThreeMore, threeThenTwoThenThree,
         {0, 1000, 2000, 13000, 14000, 15000, 16000}},
        {"more than three held are counted, not named", 3, AN_HOUR,
         {{0, "c1", AWAY}, {1000, "c2", AWAY}, {1000, "c3", AWAY}, {1000, "c4", AWAY}, {1000, "c5", AWAY},
          {1000, "c6", AWAY}, {1000, "c7", AWAY}, {1000, "c8", AWAY}},
         {away("c1"), away("c2"), away("c3"), "5 contacts changed their status: c4, c5, c6 and 2 others"},
         {0, 1000, 2000, 13000}},
        {"each type is counted apart", 3, AN_HOUR,
         {{0, "c1", AWAY}, {0, "c1", 0, u"one"}, {1000, "c2", AWAY}, {0, "c2", 0, u"two"}, {1000, "c3", AWAY},
          {0, "c3", 0, u"three"}},
         {away("c1"), "c1: changed his/her nickname to one (was nick)", away("c2"),
          "c2: changed his/her nickname to two (was nick)", away("c3"), "c3: changed his/her nickname to three (was nick)"},
         {0, 0, 1000, 1000, 2000, 2000}},
        {"across the counter's wrap", 3, beforeWrap(2500), fiveInFiveSeconds, threeThenTwo, {0, 1000, 2000, 13000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({{"CalmBurstCount", word(c.count)}, {"CalmBurstSeconds", word(10)}},
              {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"}, c.startTick);
        run(c.steps, 20000);
        EXPECT_EQ(popups(), c.popups);
        EXPECT_EQ(popupTimes(), c.times);
        EXPECT_EQ(host.transcript.entriesOfKind("history-event").size(), c.steps.size()) << "history gets every change";
    }
}

// A burst of 0 seconds, stored with a database editor below the page's
// minimum, is one of a second: not a burst that never is.
TEST_F(CalmRulesTest, AStoredBurstOfZeroSecondsCountsAsOneSecond)
{
    struct Case {
        const char* name;
        uint32_t apart;  // ms between the two changes
        std::vector<uint64_t> times;
    };
    const Case cases[] = {
        {"999 ms apart: the second is held for a second", 999, {0, 1999}},
        {"1000 ms apart: none", 1000, {0, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(0)}}, {"c1", "c2"});
        run({{0, "c1", AWAY}, {c.apart, "c2", AWAY}}, 5000);
        EXPECT_EQ(popupTimes(), c.times);
    }
}

TEST_F(CalmRulesTest, ABurstSummaryIsOnePopupOneSoundOneSentence)
{
    begin({{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(10)}}, {"c1", "c2", "c3"});
    run({{0, "c1", AWAY}, {0, "c2", AWAY}, {0, "c3", AWAY}}, 0);
    host.transcript.clear();
    wait(10000);
    EXPECT_EQ(heard(), (std::vector<std::string>{"popup 2 contacts changed their status: c2 and c3",
                                                 "sound Status change", "speech 2 contacts changed their status"}));
}

// A burst that held one change alone raises that change as it would have
// been raised, with the type's own popup and spoken templates.
TEST_F(CalmRulesTest, ABurstThatHeldOneChangeRaisesItAsItself)
{
    begin({{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(10)}}, {"c1", "c2"});
    run({{0, "c1", AWAY}, {0, "c2", AWAY}}, 0);
    host.transcript.clear();
    wait(10000);
    EXPECT_EQ(heard(), (std::vector<std::string>{"popup " + statusPopup("c2", "Away", "Offline"), "sound Status change",
                                                 "speech c2 changed his/her status to Away"}));
}

// When every change a burst held is one contact's, the contact is told of
// them as a flapping window tells: one change as itself, several summed up
// from the value before the first, and none when they came back to it.
TEST_F(CalmRulesTest, ABurstOfOneContactsChangesIsShownAsTheirSummary)
{
    const std::string first = "c1: changed his/her nickname to x (was nick)";
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> popups;
    };
    const Case cases[] = {
        {"one change", {{0, "c1", 0, u"x"}, {0, "c2", 0, u"one"}},
         {first, "c2: changed his/her nickname to one (was nick)"}},
        {"two changes", {{0, "c1", 0, u"x"}, {0, "c2", 0, u"one"}, {100, "c2", 0, u"two"}},
         {first, "c2: changed his/her nickname 2 times, now two (was nick)"}},
        {"back where it was", {{0, "c1", 0, u"x"}, {0, "c2", 0, u"one"}, {100, "c2", 0, u"nick"}}, {first}},
        {"two contacts", {{0, "c1", 0, u"x"}, {0, "c2", 0, u"one"}, {100, "c3", 0, u"two"}},
         {first, "2 contacts changed their nickname: c2 and c3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(10)}}, {"c1", "c2", "c3"});
        run(c.steps, 20000);
        EXPECT_EQ(popups(), c.popups);
    }
}

// A left click opens the recent-changes window of every contact, which
// lists what the summary sums up; with no reports kept, the first contact's
// history. A right click only closes the popup.
TEST_F(CalmRulesTest, AClickOnABurstSummaryOpensTheRecentChanges)
{
    struct Case {
        const char* name;
        bool left;
        uint32_t kept;  // "RecentChangesLimit"
        bool windowOpen;
        std::vector<std::string> histories;
    };
    const Case cases[] = {
        {"left", true, 1000, true, {}},
        {"left, no reports kept", true, 0, false, {"c2"}},
        {"right", false, 1000, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(10)}, {"RecentChangesLimit", dword(c.kept)}},
              {"c1", "c2", "c3"});
        run({{0, "c1", AWAY}, {0, "c2", AWAY}, {0, "c3", AWAY}}, 10000);
        ASSERT_EQ(popups().size(), 2u);
        ASSERT_TRUE(host.clickPopup(2, c.left));
        const RecentChangesView* view = RecentChangesWindowView();
        EXPECT_EQ(view != nullptr, c.windowOpen);
        if (view) {
            EXPECT_EQ(view->filter().contact, nullptr) << "every contact, not only the first";
            EXPECT_EQ(view->shownCount(), 3u);
        }
        EXPECT_EQ(fieldsOf("history-window", "contact"), c.histories);
        EXPECT_EQ(fieldsOf("popup-closed", "number"), std::vector<std::string>{"2"}) << "either click closes it";
        EXPECT_EQ(fieldsOf("popup-data-freed", "number"), std::vector<std::string>{"2"});
    }
}

// A summary raises only what the changes it sums up would have raised: with
// the type's popups, or its own speech, off for changes, none in the summary.
TEST_F(CalmRulesTest, ASummaryRaisesOnlyWhatItsChangesWouldHave)
{
    struct Case {
        const char* name;
        const char* off;  // the type's option switched off
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"no popups", "StatusHistory_PopupsTrackChanges",
         {"sound Status change", "speech c1 changed his/her status to Away", "sound Status change",
          "speech 2 contacts changed their status"}},
        {"no own speech", "StatusHistory_SpeakTrackChanges",
         {"popup " + statusPopup("c1", "Away", "Offline"), "sound Status change",
          "popup 2 contacts changed their status: c2 and c3", "sound Status change"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(10)}, {c.off, StoredValue::byte(0)}},
              {"c1", "c2", "c3"});
        run({{0, "c1", AWAY}, {0, "c2", AWAY}, {0, "c3", AWAY}}, 10000);
        EXPECT_EQ(heard(), c.heard);
    }
}

// The summary of a flapping window is a notification like any other: the
// quiet sets hold its outputs too.
TEST_F(CalmRulesTest, QuietSetsHoldAFlappingSummaryToo)
{
    begin({{"StatusHistory_CalmMinutes", word(1)}, {"CalmQuietPopupStatuses", dword(QuietBitOf(DND))}});
    status("ann", AWAY);
    own(DND);
    run({{10000, "ann", STATUS_ONLINE}, {10000, "ann", INVISIBLE}}, 0);
    host.transcript.clear();
    wait(40000);
    EXPECT_EQ(heard(), (std::vector<std::string>{"sound Status change", "speech ann changed his/her status to Invisible"}));
}

// So is a burst's: the quiet sets hold its outputs when it ends.
TEST_F(CalmRulesTest, QuietSetsHoldABurstSummaryToo)
{
    begin({{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(10)}, {"CalmQuietPopupStatuses", dword(QuietBitOf(DND))}},
          {"c1", "c2", "c3"});
    own(DND);
    run({{0, "c1", AWAY}, {0, "c2", AWAY}, {0, "c3", AWAY}}, 0);
    host.transcript.clear();
    wait(10000);
    EXPECT_EQ(heard(), (std::vector<std::string>{"sound Status change", "speech 2 contacts changed their status"}));
}

TEST_F(CalmRulesTest, QuietSetsHoldEachOutputWhileTheUsersStatusIsInThem)
{
    const std::vector<std::string> all = {"popup " + statusPopup("ann", "Away", "Offline"), "sound Status change",
                                          "speech ann changed his/her status to Away"};
    struct Case {
        const char* name;
        uint32_t popupSet, soundSet, speechSet;
        std::vector<int> ownStatuses;  // acknowledged in turn before the change
        std::vector<std::string> heard;
    };
    const uint32_t dnd = QuietBitOf(DND), occupied = QuietBitOf(OCCUPIED);
    const Case cases[] = {
        {"no set holds anything", 0, 0, 0, {DND}, all},
        {"occupied holds sound and speech, not the popup", dnd, dnd | occupied, dnd | occupied, {OCCUPIED},
         {all[0]}},
        {"do not disturb holds all three", dnd, dnd | occupied, dnd | occupied, {DND}, {}},
        {"a status in no set holds nothing", dnd, dnd | occupied, dnd | occupied, {AWAY}, all},
        {"back online nothing is held", dnd, dnd, dnd, {DND, STATUS_ONLINE}, all},
        {"speech alone", 0, 0, QuietBitOf(NA), {NA}, {all[0], all[1]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({{"CalmQuietPopupStatuses", dword(c.popupSet)},
               {"CalmQuietSoundStatuses", dword(c.soundSet)},
               {"CalmQuietSpeechStatuses", dword(c.speechSet)}});
        for (int s : c.ownStatuses) own(s);
        status("ann", AWAY);
        EXPECT_EQ(heard(), c.heard);
        EXPECT_EQ(host.transcript.entriesOfKind("history-event").size(), 1u);
    }
}

TEST_F(CalmRulesTest, BackOnlineADigestSaysWhatWasHeld)
{
    const uint32_t dnd = QuietBitOf(DND);
    const Settings quiet = {{"CalmQuietPopupStatuses", dword(dnd)},
                            {"CalmQuietSoundStatuses", dword(dnd)},
                            {"CalmQuietSpeechStatuses", dword(dnd)}};
    Settings withDigest = quiet;
    withDigest.push_back({"CalmDigest", StoredValue::byte(1)});
    Settings burstWithDigest = {{"CalmBurstCount", word(1)}, {"CalmDigest", StoredValue::byte(1)}};
    struct Action {
        int own;             // an acknowledgement, or 0
        const char* who;     // else a change of this contact's status
        const char16_t* nick = nullptr;  // or its nickname
    };
    struct Case {
        const char* name;
        Settings settings;
        std::vector<Action> actions;  // the last one: back online
        std::vector<std::string> digests;
    };
    const Case cases[] = {
        {"held while away: one digest when back", withDigest,
         {{DND, nullptr}, {0, "ann"}, {0, "bob"}, {0, "ann", u"Annie"}, {STATUS_ONLINE, nullptr}},
         {"after 5: While you were away: 1 nickname change, 2 status changes, from ann and bob"}},
        {"the digest off: nothing when back", quiet, {{DND, nullptr}, {0, "ann"}, {STATUS_ONLINE, nullptr}}, {}},
        {"nothing held: no digest", withDigest, {{DND, nullptr}, {STATUS_ONLINE, nullptr}}, {}},
        {"another away status first: the digest waits for online", withDigest,
         {{DND, nullptr}, {0, "ann"}, {NA, nullptr}, {STATUS_ONLINE, nullptr}},
         {"after 4: While you were away: 1 status change, from ann"}},
        {"once shown, the next digest counts afresh", withDigest,
         {{DND, nullptr}, {0, "ann"}, {STATUS_ONLINE, nullptr}, {DND, nullptr}, {0, "bob"}, {STATUS_ONLINE, nullptr},
          {DND, nullptr}, {STATUS_ONLINE, nullptr}},
         {"after 3: While you were away: 1 status change, from ann",
          "after 6: While you were away: 1 status change, from bob"}},
        {"held while online is not the digest's", burstWithDigest,
         {{0, "ann"}, {0, "bob"}, {AWAY, nullptr}, {STATUS_ONLINE, nullptr}}, {}},
        {"held by a burst while away", burstWithDigest,
         {{AWAY, nullptr}, {0, "ann"}, {0, "bob"}, {STATUS_ONLINE, nullptr}},
         {"after 4: While you were away: 1 status change, from bob"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.settings);
        // Action i (from 1) comes i seconds in, so a digest's time says which one raised it.
        for (const Action& a : c.actions) {
            wait(1000);
            if (a.own) own(a.own);
            else if (a.nick) nick(a.who, a.nick);
            else status(a.who, AWAY);
        }
        wait(20000);
        std::vector<std::string> digests;
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("popup"))
            if (*e.field("title") == "While you were away")
                digests.push_back("after " + std::to_string((e.timeMs - started) / 1000) + ": " + *e.field("title") + ": " +
                                  *e.field("text"));
        EXPECT_EQ(digests, c.digests);
        EXPECT_EQ(calmHeldStateCount(), 0u) << "nothing is kept for a digest once the user is back, or when it is off";
    }
}

TEST_F(CalmRulesTest, EachProtocolHasADigestOfItsOwn)
{
    const uint32_t dnd = QuietBitOf(DND);
    begin({{"CalmQuietPopupStatuses", dword(dnd)}, {"CalmDigest", StoredValue::byte(1)}}, {"ann"}, AN_HOUR, [&] {
        addFullProtocol("JABBER");
        addContact("joe", "JABBER");
    });
    host.database.write(contact("joe"), "Kestrine", CREATION_TICK_KEY, dword(AN_HOUR - LONG_AGO));
    own(DND);
    host.acknowledgeStatus("JABBER", DND);
    status("ann", AWAY);
    write(contact("joe"), "JABBER", "Status", word(AWAY));
    host.transcript.clear();
    host.acknowledgeStatus("JABBER", STATUS_ONLINE);
    hostclock::settle();
    EXPECT_EQ(popups(), std::vector<std::string>{"While you were away: 1 status change, from joe"});
    host.transcript.clear();
    own(STATUS_ONLINE);
    EXPECT_EQ(popups(), std::vector<std::string>{"While you were away: 1 status change, from ann"});
}

// Shutdown while something is held: the calls that would end it are dropped
// with the queue, nothing is raised once shutdown has begun, and the held
// state and every block of the host's are given back.
TEST_F(CalmRulesTest, ShutdownWhileChangesAreHeldRaisesNothingAndKeepsNothing)
{
    const uint32_t dnd = QuietBitOf(DND);
    struct Case {
        const char* name;
        Settings settings;
        std::vector<Step> steps;
        bool userAway;
    };
    const Case cases[] = {
        {"a flapping window holding changes", {{"StatusHistory_CalmMinutes", word(1)}},
         {{0, "ann", AWAY}, {1000, "ann", STATUS_ONLINE}}, false},
        {"a burst holding changes", {{"CalmBurstCount", word(1)}}, {{0, "ann", AWAY}, {1000, "bob", AWAY}}, false},
        {"a digest pending", {{"CalmQuietPopupStatuses", dword(dnd)}, {"CalmDigest", StoredValue::byte(1)}},
         {{0, "ann", AWAY}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t baseline = 0;
        begin(c.settings, {"ann", "bob"}, AN_HOUR, [&] { baseline = simmemory::liveBlocks(); });
        if (c.userAway) own(DND);
        run(c.steps, 0);
        ASSERT_GT(calmHeldStateCount(), 0u) << "something is held when shutdown comes";
        host.shutdown();
        host.joinThreads();
        const size_t popupsAtShutdown = popups().size();
        wait(120000);
        EXPECT_EQ(popups().size(), popupsAtShutdown) << "nothing is raised after shutdown";
        EXPECT_EQ(calmHeldStateCount(), 0u) << "the held state is freed at teardown";
        EXPECT_EQ(simmemory::liveBlocks(), baseline);
    }
}

// Shutdown that begins while a report the rules raise is playing its sound:
// the output after it, speech, is not raised, as without the rules.
TEST_F(CalmRulesTest, ShutdownDuringARaisedReportStopsTheOutputsStillToCome)
{
    begin({{"StatusHistory_CalmMinutes", word(1)}});
    ASSERT_TRUE(CalmRulesOn());
    HeldCall held;
    holdWorkerIn(host, hostnames::SOUND_PLAY, held);
    status("ann", AWAY);
    ASSERT_TRUE(held.entered.wait(0)) << "the report's sound is playing";
    host.shutdown();
    held.release.signal();
    host.joinThreads();
    EXPECT_TRUE(held.returned.load());
    EXPECT_EQ(heard(), (std::vector<std::string>{"popup " + statusPopup("ann", "Away", "Offline"), "sound Status change"}));
}

// A contact's flapping window is a call of the queue beside its
// examinations; change detection's merging of those never meets it.
TEST_F(CalmRulesTest, WindowsAndExaminationsOfOneContactShareTheQueue)
{
    begin({{"StatusHistory_CalmMinutes", word(1)}, {"StatusHistory_Delay", word(3)}});
    status("ann", AWAY);
    wait(5000);
    // Superseded and absorbed examinations of ann while her window is queued.
    status("ann", STATUS_ONLINE);
    status("ann", INVISIBLE);
    write(contact("ann"), "CList", "StatusMsg", StoredValue::wideText(u"back soon"));
    status("ann", STATUS_ONLINE);
    write(contact("ann"), "CList", "StatusMsg", StoredValue::wideText(u"back later"));
    wait(5000);
    wait(60000);
    EXPECT_EQ(popups(), (std::vector<std::string>{statusPopup("ann", "Away", "Offline"),
                                                  "ann: changed his/her status to Online: back later (was Away)"}));
    wait(60000);
    EXPECT_EQ(calmHeldStateCount(), 0u) << "the window the summary opened ended empty";
}

TEST_F(CalmRulesTest, WithEveryRuleOffNothingIsHeld)
{
    begin({{"CalmDigest", StoredValue::byte(1)}});
    EXPECT_FALSE(CalmRulesOn()) << "the digest alone holds nothing";
    own(DND);
    run({{0, "ann", AWAY}, {0, "ann", STATUS_ONLINE}, {0, "bob", AWAY}}, 0);
    own(STATUS_ONLINE);
    wait(60000);
    EXPECT_EQ(popups().size(), 3u);
    EXPECT_EQ(calmHeldStateCount(), 0u);
}

}  // namespace
