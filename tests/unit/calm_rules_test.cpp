// The calm rules from a write to what the user sees and hears: flapping
// windows, bursts, the quiet sets and the digest, their edges on the virtual
// clock (across the tick counter's wrap too), and shutdown while changes are
// held.
#include "recent_changes/recent_changes_view.h"
#include "recent_changes/recent_changes_window.h"
#include "support/calm_fixture.h"
#include "support/held_service_call.h"
#include "host/companion_api.h"
#include "host/memory.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace calmfixture;

TEST_F(CalmRulesTest, AFlappingWindowHoldsChangesAndSumsThemUpWhenItEnds)
{
    const std::string away = statusPopup("ann", "Away", "Offline");
    // Away notified, then eleven changes 5 s apart inside the minute, the last to online.
    std::vector<Step> elevenHeld = {{0, "ann", AWAY}};
    // The number of held changes has to be odd. The even turns write online, so the last one, i =
    // 10 at 55 000 ms, leaves ann online; with an even number she would be back at Away, the value
    // notified, and no summary would come. The 5000 ms waited after it reach the window's end at
    // 60 000.
    for (int i = 0; i < 11; ++i) elevenHeld.push_back({5000, "ann", i % 2 == 0 ? STATUS_ONLINE : AWAY});
    // `popups` and `times` run in parallel, the text and the moment of each popup. Comparing whole
    // lists also catches a popup too many.
    struct Case {
        const char* name;
        uint16_t minutes;
        uint32_t startTick;
        std::vector<Step> steps;
        uint32_t waitAfter;
        std::vector<std::string> popups;
        std::vector<uint64_t> times;
    };
    // The window runs from the last notification, and its end is a notification too if it shows
    // something. In "the summary opens the next window" the changes come at 0, 10 000, 20 000, 30
    // 000 and 70 000 ms. The summary at 60 000 opens a window up to 120 000, so the change at 70
    // 000 is held, and being alone it is shown then as itself, with Invisible as the value before
    // it.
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
        // Both types get the same window, because one case follows a status change with a nickname
        // change and expects neither to hold the other.
        begin({{"StatusHistory_CalmMinutes", word(c.minutes)}, {"NickHistory_CalmMinutes", word(c.minutes)}},
              {"ann", "bob"}, c.startTick);
        run(c.steps, c.waitAfter);
        EXPECT_EQ(popups(), c.popups);
        EXPECT_EQ(popupTimes(), c.times);
        // This equality needs each step to be a real change: a step that wrote the value already
        // there would add to the steps without adding history.
        EXPECT_EQ(host.transcript.entriesOfKind("history-event").size(), c.steps.size()) << "history gets every change";
    }
}

// The summary is one notification: one popup, one sound, one sentence, the
// spoken one from the type's own template with the latest value.
TEST_F(CalmRulesTest, AFlappingSummaryReachesEveryOutputOnce)
{
    begin({{"StatusHistory_CalmMinutes", word(1)}});
    run({{0, "ann", AWAY}, {10000, "ann", STATUS_ONLINE}, {10000, "ann", INVISIBLE}}, 0);
    // At 20 000 ms the transcript holds the outputs of the first notification. Clearing them
    // leaves just what the window's end at 60 000 ms raises, 40 000 ms on.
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
        // With no count another rule is on, so the rules see every notification.
        Settings settings = {{"CalmBurstCount", word(c.count)}, {"CalmBurstSeconds", word(10)}};
        if (!c.count) settings.push_back({"ClientHistory_CalmMinutes", word(1)});
        begin(settings, {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"}, c.startTick);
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
    // With a count of 1, c1 uses up the allowance and c2 and c3, at the same moment, are held. The
    // clear below removes c1's own outputs from the comparison.
    run({{0, "c1", AWAY}, {0, "c2", AWAY}, {0, "c3", AWAY}}, 0);
    host.transcript.clear();
    wait(10000);
    // The popup names the contacts and the sentence gives just their number, so the two texts
    // differ on purpose.
    EXPECT_EQ(heard(), (std::vector<std::string>{"popup 2 contacts changed their status: c2 and c3",
                                                 "sound Status change", "speech 2 contacts changed their status"}));
}

// A burst that held one change alone raises that change as it would have
// been raised, with the type's own popup and spoken templates.
TEST_F(CalmRulesTest, ABurstThatHeldOneChangeRaisesItAsItself)
{
    begin({{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(10)}}, {"c1", "c2"});
    // c1 is raised and c2 is the one change held, until 10 000 ms. After the clear, the outputs
    // compared are c2's alone.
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
    // In each case c1 spends the count of 1, so the steps after it are what the burst holds. In
    // "two changes" c2 goes from nick to one to two, giving a count of 2 and "was nick", the value
    // before the first held change. In "back where it was" the last value equals that one, so c1's
    // popup stays the only one.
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
    // Each list holds c1's own report at 0 ms followed by the summary at 10 000, so the same
    // output has to be absent from both halves. The sound stays in both, since neither option
    // concerns it.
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
        {"another away status, in no quiet set: the digest comes then", withDigest,
         {{DND, nullptr}, {0, "ann"}, {NA, nullptr}, {STATUS_ONLINE, nullptr}},
         {"after 3: While you were away: 1 status change, from ann"}},
        {"once shown, the next digest counts afresh", withDigest,
         {{DND, nullptr}, {0, "ann"}, {STATUS_ONLINE, nullptr}, {DND, nullptr}, {0, "bob"}, {STATUS_ONLINE, nullptr},
          {DND, nullptr}, {STATUS_ONLINE, nullptr}},
         {"after 3: While you were away: 1 status change, from ann",
          "after 6: While you were away: 1 status change, from bob"}},
        {"held while online is not the digest's", burstWithDigest,
         {{0, "ann"}, {0, "bob"}, {AWAY, nullptr}, {STATUS_ONLINE, nullptr}}, {}},
        {"held by a burst while away: the burst tells it, the digest does not again", burstWithDigest,
         {{AWAY, nullptr}, {0, "ann"}, {0, "bob"}, {STATUS_ONLINE, nullptr}}, {}},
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

// One user, one digest: what two accounts held comes in one, once the
// user's status has left the quiet sets on both. A change of an account
// whose status holds nothing is raised at once, whatever the other's is.
TEST_F(CalmRulesTest, OneDigestForTheUserOnceEveryAccountThatHeldIsBack)
{
    const uint32_t dnd = QuietBitOf(DND);
    struct Case {
        const char* name;
        int jabberStatus;  // while both change
        std::vector<std::string> whenJabberIsBack, whenIcqIsBack;
    };
    const std::string joe = statusPopup("joe", "Away", "Offline");
    const Case cases[] = {
        {"both in do-not-disturb", DND, {}, {"While you were away: 2 status changes, from ann and joe"}},
        {"the other account online", STATUS_ONLINE, {}, {"While you were away: 1 status change, from ann"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({{"CalmQuietPopupStatuses", dword(dnd)},
               {"CalmQuietSoundStatuses", dword(dnd)},
               {"CalmQuietSpeechStatuses", dword(dnd)},
               {"CalmDigest", StoredValue::byte(1)}},
              {"ann"}, AN_HOUR, [&] {
                  addFullProtocol("JABBER");
                  addContact("joe", "JABBER");
              });
        host.database.write(contact("joe"), "Kestrine", CREATION_TICK_KEY, dword(AN_HOUR - LONG_AGO));
        own(DND);
        host.acknowledgeStatus("JABBER", c.jabberStatus);
        hostclock::settle();
        status("ann", AWAY);
        write(contact("joe"), "JABBER", "Status", word(AWAY));
        EXPECT_EQ(popups(), c.jabberStatus == DND ? std::vector<std::string>{} : std::vector<std::string>{joe});
        host.transcript.clear();
        host.acknowledgeStatus("JABBER", STATUS_ONLINE);
        hostclock::settle();
        EXPECT_EQ(popups(), c.whenJabberIsBack) << "ICQ is still in do-not-disturb";
        host.transcript.clear();
        own(STATUS_ONLINE);
        EXPECT_EQ(popups(), c.whenIcqIsBack);
    }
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
        {"a digest pending",
         {{"CalmQuietPopupStatuses", dword(dnd)},
          {"CalmQuietSoundStatuses", dword(dnd)},
          {"CalmQuietSpeechStatuses", dword(dnd)},
          {"CalmDigest", StoredValue::byte(1)}},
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
        EXPECT_GT(calmAccounts().fate[FATE_CUT][KIND_POPUP], 0u) << "what was held is booked as cut by shutdown";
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
    // The delay given here replaces the 0 that begin() writes, so examinations wait in the queue
    // and later writes can overtake them. The waits of 5000 ms leave time for the delayed
    // examination to run.
    begin({{"StatusHistory_CalmMinutes", word(1)}, {"StatusHistory_Delay", word(3)}});
    status("ann", AWAY);
    wait(5000);
    // Superseded and absorbed examinations of ann while her window is queued.
    status("ann", STATUS_ONLINE);
    // Three status writes and two message writes come at one moment, and the delay folds them into
    // one change, from Away to Online with the last message. The window therefore holds a single
    // change and shows it as itself, not as a number of times.
    status("ann", INVISIBLE);
    write(contact("ann"), "CList", "StatusMsg", StoredValue::wideText(u"back soon"));
    status("ann", STATUS_ONLINE);
    write(contact("ann"), "CList", "StatusMsg", StoredValue::wideText(u"back later"));
    wait(5000);
    wait(60000);
    EXPECT_EQ(popups(), (std::vector<std::string>{statusPopup("ann", "Away", "Offline"),
                                                  "ann: changed his/her status to Online: back later (was Away)"}));
    // The summary opened a window of its own. It ends with nothing held, so it raises nothing and
    // must also give up its state.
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

namespace {

using namespace calmfixture;

const uint32_t DND_BIT = QuietBitOf(DND);
// Every noisy output held while the user does not want to be disturbed, and the digest.
const Settings QUIET_WITH_DIGEST = {{"CalmQuietPopupStatuses", dword(DND_BIT)},
                                    {"CalmQuietSoundStatuses", dword(DND_BIT)},
                                    {"CalmQuietSpeechStatuses", dword(DND_BIT)},
                                    {"CalmDigest", StoredValue::byte(1)}};

// A summary that falls due while the user's status holds its outputs is not
// lost: what it sums up is counted in the digest, told once the user is back.
TEST_F(CalmRulesTest, SummariesThatFallDueWhileQuietAreToldInTheDigest)
{
    struct Case {
        const char* name;
        Settings settings;
        std::vector<Step> steps;  // then the user goes to do-not-disturb, and is back three minutes later
        std::vector<std::string> beforeDnd, digests;
    };
    const std::string g1 = statusPopup("g1", "Away", "Offline");
    const Case cases[] = {
        {"three guests and two nicknames: the burst and the window end while busy",
         with(QUIET_WITH_DIGEST, {{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(10)},
                                  {"NickHistory_CalmMinutes", word(1)}}),
         {{0, "g1", AWAY}, {300, "g2", AWAY}, {300, "g3", AWAY}, {100, "bob", 0, u"b1"}, {100, "bob", 0, u"b2"}},
         {g1, "bob: changed his/her nickname to b1 (was nick)"},
         {"While you were away: 1 nickname change, 2 status changes, from g2, g3 and bob"}},
        {"a flapping summary due while busy",
         with(QUIET_WITH_DIGEST, {{"StatusHistory_CalmMinutes", word(1)}}),
         {{0, "g1", AWAY}, {100, "g1", STATUS_ONLINE}, {100, "g1", INVISIBLE}}, {g1},
         {"While you were away: 2 status changes, from g1"}},
        {"the digest off: nothing is told, and nothing kept", with(QUIET_WITH_DIGEST, {{"CalmDigest", StoredValue::byte(0)},
                                                                                     {"StatusHistory_CalmMinutes", word(1)}}),
         {{0, "g1", AWAY}, {100, "g1", STATUS_ONLINE}, {100, "g1", INVISIBLE}}, {g1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.settings, {"g1", "g2", "g3", "bob"});
        run(c.steps, 0);
        EXPECT_EQ(popups(), c.beforeDnd);
        host.transcript.clear();
        own(DND);
        wait(180000);
        EXPECT_EQ(popups(), std::vector<std::string>{}) << "nothing while busy";
        own(STATUS_ONLINE);
        EXPECT_EQ(popups(), c.digests);
        EXPECT_EQ(calmHeldStateCount(), 0u);
    }
}

// The digest looks like the first type's popups that are on, so a type whose
// popups are off never loses it; with no type's popups on, nothing held it
// on the popup, and it is told on sound and speech alone.
TEST_F(CalmRulesTest, TheDigestIsNeverLostBecauseOneTypesPopupsAreOff)
{
    Settings allPopupsOff;
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t)
        allPopupsOff.push_back({std::string(trackedTypes[t].name) + "_PopupsTrackChanges", StoredValue::byte(0)});
    struct Case {
        const char* name;
        Settings settings;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"the first type held has its popups off",
         with(QUIET_WITH_DIGEST, {{"NickHistory_PopupsTrackChanges", StoredValue::byte(0)}}),
         {"popup While you were away: 1 nickname change, 1 status change, from ann", "sound Nickname change",
          "speech While you were away: 1 nickname change, 1 status change, from ann"}},
        {"no type's popups are on", with(QUIET_WITH_DIGEST, allPopupsOff),
         {"sound Nickname change", "speech While you were away: 1 nickname change, 1 status change, from ann"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.settings);
        own(DND);
        nick("ann", u"Annie");
        status("ann", AWAY);
        EXPECT_EQ(heard(), std::vector<std::string>{});
        own(STATUS_ONLINE);
        EXPECT_EQ(heard(), c.heard);
    }
    // The digest's popup in the colours of the type it looks like: the
    // first whose popups are on (a removal's count only where it can be removed).
    struct Look {
        const char* name;
        Settings settings;
        std::string background;
    };
    const Look looks[] = {
        {"Client's", {{"ClientHistory_PopupsBgColor", dword(0x123456)}}, "0x123456"},
        {"Client's off: Listening's",
         {{"ClientHistory_PopupsBgColor", dword(0x123456)}, {"ClientHistory_PopupsTrackChanges", StoredValue::byte(0)},
          {"ListenHistory_PopupsBgColor", dword(0x654321)}},
         "0x654321"},
    };
    for (const Look& l : looks) {
        SCOPED_TRACE(l.name);
        begin(with(QUIET_WITH_DIGEST, l.settings));
        own(DND);
        status("ann", AWAY);
        own(STATUS_ONLINE);
        EXPECT_EQ(fieldsOf("popup", "background"), std::vector<std::string>{l.background});
    }
}

// While more than K notifications of one type come within W seconds, the
// user gets one summary per W and no single one of the type in between; no
// two of its sounds come at one moment.
TEST_F(CalmRulesTest, ALongBurstStaysSummedUp)
{
    begin({{"CalmBurstCount", word(5)}, {"CalmBurstSeconds", word(10)}}, contactsNamed("g", 300));
    for (int i = 1; i <= 300; ++i) {
        status("g" + std::to_string(i), AWAY);
        wait(97);  // 300 contacts over 29 s, none at the moment a summary is due
    }
    wait(30000);
    std::vector<std::string> titles = fieldsOf("popup", "title");
    ASSERT_EQ(titles.size(), 8u) << "five at once, then three summaries";
    EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 5),
              (std::vector<std::string>{"g1", "g2", "g3", "g4", "g5"}));
    EXPECT_EQ(std::vector<std::string>(titles.begin() + 5, titles.end()),
              (std::vector<std::string>{"104 contacts changed their status", "103 contacts changed their status",
                                        "88 contacts changed their status"}));
    EXPECT_EQ(fieldsOf("sound-played", "name").size(), 8u);
    EXPECT_EQ(host.transcript.entriesOfKind("speech").size(), 8u);
    std::vector<uint64_t> soundTimes;
    for (const TranscriptEntry& e : host.transcript.entriesOfKind("sound-played")) soundTimes.push_back(e.timeMs);
    EXPECT_EQ(std::adjacent_find(soundTimes.begin(), soundTimes.end()), soundTimes.end()) << "no two sounds at once";
    EXPECT_EQ(popupTimes(), (std::vector<uint64_t>{0, 97, 194, 291, 388, 10485, 20485, 30485}))
        << "a summary every ten seconds from the first one held";

    // Once it is over, a change comes alone again.
    host.transcript.clear();
    wait(30000);
    status("g1", STATUS_ONLINE);
    EXPECT_EQ(popups(), std::vector<std::string>{statusPopup("g1", "Online", "Away")});
}

// A change that comes at the very moment a burst's summary is due joins the
// next summary, so its sound never plays at the same moment as the summary's:
// whether the burst goes on or ends with that summary.
TEST_F(CalmRulesTest, AChangeAtTheMomentOfABurstsSummaryJoinsTheNext)
{
    struct Case {
        const char* name;
        uint16_t count;
        std::vector<std::string> popups;
        std::vector<uint64_t> times;
    };
    const Case cases[] = {
        {"the burst goes on", 1,
         {statusPopup("c1", "Away", "Offline"), "2 contacts changed their status: c2 and c3",
          statusPopup("c4", "Away", "Offline")},
         {0, 10000, 20000}},
        {"the burst ends with the summary", 2,
         {statusPopup("c1", "Away", "Offline"), statusPopup("c2", "Away", "Offline"), statusPopup("c3", "Away", "Offline"),
          statusPopup("c4", "Away", "Offline")},
         {0, 0, 10000, 20000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({{"CalmBurstCount", word(c.count)}, {"CalmBurstSeconds", word(10)}}, {"c1", "c2", "c3", "c4"});
        run({{0, "c1", AWAY}, {0, "c2", AWAY}, {0, "c3", AWAY}}, 10000);
        status("c4", AWAY);  // when the summary is due
        wait(20000);
        EXPECT_EQ(popups(), c.popups);
        EXPECT_EQ(popupTimes(), c.times);
        std::vector<uint64_t> soundTimes;
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("sound-played")) soundTimes.push_back(e.timeMs);
        if (c.count == 2) soundTimes.erase(soundTimes.begin());  // c1 and c2 were raised at once, before the burst
        EXPECT_EQ(std::adjacent_find(soundTimes.begin(), soundTimes.end()), soundTimes.end()) << "no two sounds at once";
    }
}

// A burst of changes from two accounts is held only where both accounts'
// statuses hold it: with one of them online, its summary is raised.
TEST_F(CalmRulesTest, ABurstFromTwoAccountsIsHeldOnlyWhereBothAre)
{
    struct Case {
        const char* name;
        int icq, jabber;
        size_t summaries;
    };
    const Case cases[] = {
        {"ICQ online, Jabber busy", STATUS_ONLINE, DND, 1},
        {"ICQ busy, Jabber online", DND, STATUS_ONLINE, 1},
        {"both busy", DND, DND, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(with(QUIET_WITH_DIGEST, {{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(10)}}), {"ann", "bob"},
              AN_HOUR, [&] {
                  addFullProtocol("JABBER");
                  addContact("joe", "JABBER");
              });
        host.database.write(contact("joe"), "Kestrine", CREATION_TICK_KEY, dword(AN_HOUR - LONG_AGO));
        status("ann", AWAY);  // raised: the first of the type
        host.transcript.clear();
        own(c.icq);
        host.acknowledgeStatus("JABBER", c.jabber);
        hostclock::settle();
        status("bob", AWAY);
        write(contact("joe"), "JABBER", "Status", word(AWAY));
        wait(10000);
        size_t summaries = 0;
        for (const std::string& title : fieldsOf("popup", "title")) summaries += title == "2 contacts changed their status";
        EXPECT_EQ(summaries, c.summaries);
    }
}

// A template of the user's own reads the count of changes held, of any
// number of digits.
TEST_F(CalmRulesTest, AnOwnSummaryTemplateReadsTheCount)
{
    begin({{"StatusHistory_CalmMinutes", word(1)}, {"StatusHistory_CalmTemplate", StoredValue::wideText(u"%count% changes, now %new%")}});
    std::vector<Step> steps = {{0, "ann", AWAY}};
    for (int i = 0; i < 11; ++i) steps.push_back({5000, "ann", i % 2 == 0 ? STATUS_ONLINE : AWAY});
    run(steps, 10000);
    const std::vector<std::string> shown = popups();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "ann: 11 changes, now Online");
}

// The digest counts only what the user was not told: a notification raised
// on any output the user kept on is not counted again.
TEST_F(CalmRulesTest, TheDigestCountsOnlyWhatTheUserWasNotTold)
{
    const uint32_t occupied = QuietBitOf(OCCUPIED);
    struct Case {
        const char* name;
        Settings settings;
        std::vector<std::string> whileBusy, back;
    };
    const Case cases[] = {
        {"only sounds quiet: the popup and speech told it",
         {{"CalmQuietSoundStatuses", dword(occupied)}, {"CalmDigest", StoredValue::byte(1)}},
         {"popup " + statusPopup("ann", "Away", "Offline"), "speech ann changed his/her status to Away"}, {}},
        {"popups and sounds quiet: speech told it",
         {{"CalmQuietPopupStatuses", dword(occupied)}, {"CalmQuietSoundStatuses", dword(occupied)},
          {"CalmDigest", StoredValue::byte(1)}},
         {"speech ann changed his/her status to Away"}, {}},
        {"all quiet: the digest tells it on every output",
         {{"CalmQuietPopupStatuses", dword(occupied)}, {"CalmQuietSoundStatuses", dword(occupied)},
          {"CalmQuietSpeechStatuses", dword(occupied)}, {"CalmDigest", StoredValue::byte(1)}},
         {},
         {"popup While you were away: 1 status change, from ann", "sound Status change",
          "speech While you were away: 1 status change, from ann"}},
        {"all quiet, its speech off: the digest is told where it held something",
         {{"CalmQuietPopupStatuses", dword(occupied)}, {"CalmQuietSoundStatuses", dword(occupied)},
          {"CalmQuietSpeechStatuses", dword(occupied)}, {"CalmDigest", StoredValue::byte(1)},
          {"StatusHistory_SpeakTrackChanges", StoredValue::byte(0)}},
         {}, {"popup While you were away: 1 status change, from ann", "sound Status change"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.settings);
        own(OCCUPIED);
        status("ann", AWAY);
        EXPECT_EQ(heard(), c.whileBusy);
        host.transcript.clear();
        own(STATUS_ONLINE);
        EXPECT_EQ(heard(), c.back);
    }
}

// A notification raised more than a minute after its change says when the
// change came: in the popup's title and at the end of its sentence, in the
// host's time format. One raised on time is as it always was.
TEST_F(CalmRulesTest, ANoticeRaisedLateSaysWhenItsChangeCame)
{
    struct Case {
        const char* name;
        Settings settings;
        std::vector<Step> steps;
        uint32_t waitAfter;
        std::vector<std::string> last;  // what the last notification raised
    };
    const Case cases[] = {
        {"held 60 000 ms: on time", {{"StatusHistory_CalmMinutes", word(2)}},
         {{0, "ann", AWAY}, {60000, "ann", STATUS_ONLINE}}, 60000,
         {"popup ann: changed his/her status to Online: <empty> (was Away)", "sound Status change",
          "speech ann changed his/her status to Online"}},
        {"held 60 001 ms: late", {{"StatusHistory_CalmMinutes", word(2)}},
         {{0, "ann", AWAY}, {59999, "ann", STATUS_ONLINE}}, 60001,
         {"popup ann at 09:00: changed his/her status to Online: <empty> (was Away)", "sound Status change",
          "speech ann changed his/her status to Online at 09:00"}},
        {"a contact's summary, late", {{"StatusHistory_CalmMinutes", word(3)}},
         {{0, "ann", AWAY}, {10000, "ann", STATUS_ONLINE}, {10000, "ann", INVISIBLE}}, 180000,
         {"popup ann at 09:00: changed his/her status 2 times, now Invisible (was Away)", "sound Status change",
          "speech ann changed his/her status to Invisible at 09:00"}},
        {"a burst's summary, late", {{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(120)}},
         {{0, "ann", AWAY}, {0, "bob", AWAY}, {0, "cid", AWAY}}, 120000,
         {"popup 2 contacts changed their status at 09:00: bob and cid", "sound Status change",
          "speech 2 contacts changed their status at 09:00"}},
        {"a burst's summary on time", {{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(60)}},
         {{0, "ann", AWAY}, {0, "bob", AWAY}, {0, "cid", AWAY}}, 60000,
         {"popup 2 contacts changed their status: bob and cid", "sound Status change",
          "speech 2 contacts changed their status"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.settings, {"ann", "bob", "cid"});
        run(c.steps, 0);
        host.transcript.clear();
        wait(c.waitAfter);
        EXPECT_EQ(heard(), c.last);
    }
}

// With the companion's own templates, a late change is announced as ever,
// with its time handed over as the variable "time".
TEST_F(CalmRulesTest, ALateNoticeHandsTheCompanionsTemplatesItsTime)
{
    begin({{"StatusHistory_CalmMinutes", word(2)}}, {"ann"}, AN_HOUR, [&] {
        CompanionSet set;
        set.historyEvents = set.popupsWide = set.speechSayEx = true;
        useCompanions(set);
    });
    run({{0, "ann", AWAY}, {10000, "ann", STATUS_ONLINE}}, 0);
    host.transcript.clear();
    wait(110000);
    ASSERT_EQ(host.transcript.entriesOfKind("speech").size(), 1u);
    const TranscriptEntry said = host.transcript.entriesOfKind("speech")[0];
    EXPECT_EQ(*said.field("name"), "StatusHistory");
    EXPECT_EQ(*said.field("var.new"), "Online");
    ASSERT_NE(said.field("var.time"), nullptr);
    EXPECT_EQ(*said.field("var.time"), "09:00");
}

// Summaries are spoken on every route a change is: with the companion's
// templates, through the summary's own registration, its sentence the
// variable "text"; the digest too.
TEST_F(CalmRulesTest, SummariesAreSpokenThroughTheCompanionsTemplatesToo)
{
    begin(with(QUIET_WITH_DIGEST, {{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(10)}}), {"c1", "c2", "c3"},
          AN_HOUR, [&] {
              CompanionSet set;
              set.historyEvents = set.popupsWide = set.speechSayEx = set.speechRegister = true;
              useCompanions(set);
          });
    run({{0, "c1", AWAY}, {0, "c2", AWAY}, {0, "c3", AWAY}}, 30000);  // the burst's summary, then its end
    own(DND);
    status("c1", STATUS_ONLINE);
    own(STATUS_ONLINE);
    std::vector<std::string> said;
    for (const TranscriptEntry& e : host.transcript.entriesOfKind("speech"))
        said.push_back(*e.field("route") + " " + *e.field("name") + " " +
                       (e.field("var.text") ? *e.field("var.text") : *e.field("var.new")));
    EXPECT_EQ(said, (std::vector<std::string>{"SayEx StatusHistory Away", "SayEx KestrineSummary 2 contacts changed their status",
                                              "SayEx KestrineSummary While you were away: 1 status change, from c1"}));
}

// Of a metacontact the quiet sets read the status of the account the change
// came from, not the metacontacts protocol's own.
TEST_F(CalmRulesTest, QuietSetsReadTheAccountTheChangeCameFrom)
{
    struct Case {
        const char* name;
        int icq;  // the user's status on the subcontact's account
        std::vector<std::string> popups;
    };
    const Case cases[] = {
        {"the subcontact's account busy", DND, {}},
        {"the subcontact's account online", STATUS_ONLINE,
         {"ann: changed his/her nickname to Annie (was nick)", "meta: changed his/her nickname to Annie (was nick)",
          "meta: changed his/her status to Away: <empty> (was Offline)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({{"CalmQuietPopupStatuses", dword(DND_BIT)}}, {"ann"}, AN_HOUR, [&] {
            CompanionSet set;
            set.historyEvents = set.popupsWide = set.metacontacts = true;
            useCompanions(set);
            addFullProtocol("MetaContacts");
            ContactHandle meta = addContact("meta", "MetaContacts");
            host.addMetacontact(meta, {contact("ann")}, contact("ann"));
            host.database.write(nullptr, "Kestrine", "NickHistory_PopupsTrackChanges", StoredValue::byte(1));
            // The subcontact's popups come from its metacontact's flags.
            host.database.write(contact("ann"), "Kestrine", "NickHistory_Popup_Enabled", StoredValue::byte(1));
        });
        host.database.write(contact("meta"), "Kestrine", CREATION_TICK_KEY, dword(AN_HOUR - LONG_AGO));
        own(c.icq);
        nick("ann", u"Annie");  // forwarded to the metacontact
        write(contact("meta"), "MetaContacts", "Status", word(AWAY));  // the metacontact's own status
        EXPECT_EQ(popups(), c.popups);
    }
}

// A click on a contact's summary opens the recent changes of that contact,
// as a burst's summary opens every contact's; with none kept, the history.
TEST_F(CalmRulesTest, AClickOnAFlappingSummaryOpensThatContactsRecentChanges)
{
    struct Case {
        const char* name;
        bool left;
        uint32_t kept;
        bool windowOpen;
        std::vector<std::string> histories;
    };
    const Case cases[] = {
        {"left", true, 1000, true, {}},
        {"left, no reports kept", true, 0, false, {"ann"}},
        {"right", false, 1000, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({{"StatusHistory_CalmMinutes", word(1)}, {"RecentChangesLimit", dword(c.kept)}});
        run({{0, "ann", AWAY}, {10000, "ann", STATUS_ONLINE}, {10000, "ann", INVISIBLE}, {0, "bob", AWAY}}, 40000);
        ASSERT_EQ(popups().size(), 3u);
        ASSERT_TRUE(host.clickPopup(3, c.left));
        const RecentChangesView* view = RecentChangesWindowView();
        EXPECT_EQ(view != nullptr, c.windowOpen);
        if (view) {
            EXPECT_EQ(view->filter().contact, contact("ann")) << "that contact's changes, not everyone's";
            EXPECT_EQ(view->shownCount(), 3u);
        }
        EXPECT_EQ(fieldsOf("history-window", "contact"), c.histories);
        EXPECT_EQ(fieldsOf("popup-closed", "number"), std::vector<std::string>{"3"}) << "either click closes it";
    }
}

// Each type's summary reads as a sentence of its own; Listening's too.
TEST_F(CalmRulesTest, EachTypesSummaryReadsNaturally)
{
    // Listening is tracked while the contact is online.
    begin({{"ListenHistory_CalmMinutes", word(1)}, {"ListenHistory_Delay", word(0)}}, {"ann"}, AN_HOUR,
          [&] { host.database.write(contact("ann"), "ICQ", "Status", word(STATUS_ONLINE)); });
    for (const char16_t* song : {u"Song A", u"Song B", u"Song C", u"Song D"}) {
        write(contact("ann"), "ICQ", "ListeningTo", StoredValue::wideText(song));
        wait(5000);
    }
    wait(60000);
    const std::vector<std::string> shown = popups();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "ann: changed what he/she listens to 3 times, now Song D (was Song A)");
}

// A stored window past the page's 240 minutes is one of 240: it never counts
// as already due (from 35 792 minutes it would pass 2^31 ms).
TEST_F(CalmRulesTest, AStoredWindowPastThePagesRangeIsTheLongestOne)
{
    begin({{"StatusHistory_CalmMinutes", word(35792)}});
    run({{0, "ann", AWAY}, {60000, "ann", STATUS_ONLINE}}, 240 * 60000 - 60001);
    EXPECT_EQ(popups(), std::vector<std::string>{statusPopup("ann", "Away", "Offline")}) << "held all along";
    wait(1);
    EXPECT_EQ(popups().size(), 2u) << "raised when the 240 minutes are over";
}

// Lowering the burst's count while the host runs: the next burst is summed
// up by the new count, whatever the ticks kept from the old one.
TEST_F(CalmRulesTest, ALoweredBurstCountSumsUpTheNextBurst)
{
    begin({{"CalmBurstCount", word(5)}, {"CalmBurstSeconds", word(10)}}, contactsNamed("c", 8));
    run({{0, "c1", AWAY}, {100, "c2", AWAY}, {100, "c3", AWAY}, {100, "c4", AWAY}, {100, "c5", AWAY}}, 20000);
    host.database.write(nullptr, "Kestrine", "CalmBurstCount", word(2));
    InitCalmOptions();  // as the page's Apply reloads it
    host.transcript.clear();
    run({{0, "c6", AWAY}, {100, "c7", AWAY}, {100, "c8", AWAY}}, 20000);
    EXPECT_EQ(popups(), (std::vector<std::string>{statusPopup("c6", "Away", "Offline"), statusPopup("c7", "Away", "Offline"),
                                                  statusPopup("c8", "Away", "Offline")}))
        << "the third within 10 s is held, and shown as itself";
    EXPECT_EQ(popupTimes().back() - popupTimes().front(), 10200u) << "held until the burst's window ended";
}

// A window or a burst that ends after the user's own protocol went offline,
// or just connected, raises nothing: the suppression gate holds summaries too.
TEST_F(CalmRulesTest, ASummaryDueAfterTheUsersProtocolWentOfflineOrJustConnectedRaisesNothing)
{
    struct Case {
        const char* name;
        Settings settings;
        std::vector<Step> steps;
        uint32_t then;         // ms before the user's statuses come, 10 s before the end
        std::vector<int> own;  // the user's statuses before the end
        size_t popupsAfter;
    };
    const Settings flapping = {{"StatusHistory_CalmMinutes", word(1)}};
    const Settings burst = {{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(30)}};
    const std::vector<Step> flaps = {{0, "ann", AWAY}, {1000, "ann", STATUS_ONLINE}, {1000, "ann", INVISIBLE}};
    const std::vector<Step> bursts = {{0, "ann", AWAY}, {0, "bob", AWAY}, {0, "cid", AWAY}};
    const Case cases[] = {
        {"a window, the user online", flapping, flaps, 48000, {}, 2},
        {"a window, the protocol offline", flapping, flaps, 48000, {STATUS_OFFLINE}, 1},
        {"a window, the protocol just connected", flapping, flaps, 48000, {STATUS_OFFLINE, STATUS_ONLINE}, 1},
        {"a burst, the user online", burst, bursts, 20000, {}, 2},
        {"a burst, the protocol offline", burst, bursts, 20000, {STATUS_OFFLINE}, 1},
        {"a burst, the protocol just connected", burst, bursts, 20000, {STATUS_OFFLINE, STATUS_ONLINE}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.settings, {"ann", "bob", "cid"});
        run(c.steps, 0);
        wait(c.then);
        for (int status : c.own) own(status);
        wait(60000);
        EXPECT_EQ(popups().size(), c.popupsAfter);
    }
}

// A window or a burst whose ending call finds no memory does not open: it
// would hold for good. The change after it, once memory is back, is raised.
TEST_F(CalmRulesTest, AWindowOrBurstThatCannotBeEndedDoesNotOpen)
{
    struct Case {
        const char* name;
        Settings settings;
        const char* failingWho;  // whose change finds no memory for the ending call
        std::vector<Step> before, after;
        size_t popupsAfter;
    };
    const Case cases[] = {
        {"a flapping window", {{"StatusHistory_CalmMinutes", word(1)}}, "ann", {{0, "ann", AWAY}},
         {{1000, "ann", STATUS_ONLINE}}, 1},
        {"a burst", {{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(10)}}, "bob",
         {{0, "ann", AWAY}, {0, "bob", AWAY}}, {{20000, "cid", AWAY}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.settings, {"ann", "bob", "cid"});
        // The history call of that change is the last to find memory: what
        // the rules queue after it finds none.
        ServiceFn history = host.services.find(hostnames::HE_ADD_TO_HISTORY);
        const std::string failing = c.failingWho;
        SimHost* h = &host;
        auto armed = std::make_shared<bool>(true);
        host.services.create(hostnames::HE_ADD_TO_HISTORY, [history, failing, h, armed](WParam w, LParam l) -> intptr_t {
            const intptr_t result = history(w, l);
            auto* entry = reinterpret_cast<const HistoryEventEntry*>(w);
            if (entry && h->nameOf(entry->contact) == failing && *armed) {
                *armed = false;
                simmemory::failAllocationsAfter(0);
            }
            return result;
        });
        // Without memory that change's popup and sentence are not raised either.
        rulesSawEverything = false;
        run(c.before, 0);
        simmemory::allowAllAllocations();
        EXPECT_EQ(calmHeldStateCount(), 0u) << "nothing opened that no call would end";
        host.transcript.clear();
        run(c.after, 0);
        EXPECT_EQ(popups().size(), c.popupsAfter) << "raised at once";
    }
}

// A burst's summary raises every output that any change it holds would
// have raised, not only those of the last one.
TEST_F(CalmRulesTest, ABurstSummaryRaisesEveryOutputItsChangesWouldHave)
{
    begin({{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(10)}}, {"c1", "c2", "c3"});
    // c2 would raise its sound only, c3 its popup only.
    for (const char* kind : {"Popup", "Speak"})
        host.database.write(contact("c2"), "Kestrine", std::string("StatusHistory_") + kind + "_Enabled", StoredValue::byte(0));
    for (const char* kind : {"Sound", "Speak"})
        host.database.write(contact("c3"), "Kestrine", std::string("StatusHistory_") + kind + "_Enabled", StoredValue::byte(0));
    run({{0, "c1", AWAY}, {0, "c2", AWAY}, {0, "c3", AWAY}}, 0);
    host.transcript.clear();
    wait(10000);
    EXPECT_EQ(heard(), (std::vector<std::string>{"popup 2 contacts changed their status: c2 and c3", "sound Status change"}));
}

}  // namespace
