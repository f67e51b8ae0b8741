// The pause, from the main menu's services to what the user is told: for 15
// minutes, an hour or until resumed, popups, sounds and speech are held for
// the digest (or not raised with the digest off) while history goes on; a
// timed pause ends at its time, across a restart of the host too, and one
// until resumed survives a restart. On the virtual clock.
#include "calm/calm_menus.h"
#include "calm/calm_pause.h"
#include "support/calm_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace calmfixture;

constexpr uint32_t MINUTE = 60000;
const Settings DIGEST = {{"CalmDigest", StoredValue::byte(1)}};
const std::vector<std::string> DIGEST_OF_ANN = {"popup While you were away: 1 status change, from ann",
                                                "sound Status change",
                                                "speech While you were away: 1 status change, from ann"};

class CalmPause : public CalmRulesTest {
protected:
    void choose(const char* service)
    {
        host.services.call(service, 0, 0);
        hostclock::settle();
    }
    size_t historyEvents() const { return host.transcript.entriesOfKind("history-event").size(); }
    // The pause's own end, stored as the system's time.
    uint32_t storedEnd()
    {
        StoredValue value;
        return host.database.read(nullptr, "Kestrine", PAUSED_UNTIL_KEY, value) ? value.number : 0;
    }
};

TEST_F(CalmPause, ThePauseHoldsPopupsSoundsAndSpeechForTheDigest)
{
    struct Case {
        const char* name;
        Settings settings;
        const char* pause;
        uint32_t endsAfter;  // ms after the change when the pause ends, or is resumed
        const char* resume;  // the service that resumes it then; null: it ends by itself
        std::vector<std::string> atTheEnd;
        bool alwaysNotify = false;
    };
    const Case cases[] = {
        {"15 minutes", DIGEST, kestrinenames::CALM_PAUSE_15, 15 * MINUTE, nullptr, DIGEST_OF_ANN},
        {"15 minutes, the digest off", {}, kestrinenames::CALM_PAUSE_15, 15 * MINUTE, nullptr, {}},
        {"an hour", DIGEST, kestrinenames::CALM_PAUSE_60, 60 * MINUTE, nullptr, DIGEST_OF_ANN},
        {"until resumed: three hours on, resumed", DIGEST, kestrinenames::CALM_PAUSE_UNTIL_RESUMED, 180 * MINUTE,
         kestrinenames::CALM_RESUME, DIGEST_OF_ANN},
        {"an hour, resumed after five minutes", DIGEST, kestrinenames::CALM_PAUSE_60, 5 * MINUTE,
         kestrinenames::CALM_RESUME, DIGEST_OF_ANN},
        {"a contact that is always notified is paused too", DIGEST, kestrinenames::CALM_PAUSE_15, 15 * MINUTE, nullptr,
         DIGEST_OF_ANN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.settings);
        if (c.alwaysNotify) host.services.call(kestrinenames::CALM_ALWAYS_NOTIFY, reinterpret_cast<WParam>(contact("ann")), 0);
        choose(c.pause);
        EXPECT_TRUE(calmPaused());
        status("ann", AWAY);
        EXPECT_EQ(heard(), std::vector<std::string>{});
        EXPECT_EQ(historyEvents(), 1u) << "history goes on";
        wait(c.endsAfter - 1);
        EXPECT_EQ(heard(), std::vector<std::string>{}) << "still paused";
        wait(1);
        if (c.resume) {
            EXPECT_TRUE(calmPaused()) << "until the user resumes";
            choose(c.resume);
        }
        EXPECT_FALSE(calmPaused());
        EXPECT_EQ(heard(), c.atTheEnd);
        EXPECT_EQ(storedEnd(), 0u) << "an ended pause is no longer kept";
        host.transcript.clear();
        status("ann", STATUS_ONLINE);
        EXPECT_EQ(heard().size(), 3u) << "raised at once again";
    }
}

// A pause chosen again replaces the first: the first's end ends nothing.
TEST_F(CalmPause, APauseChosenAgainEndsAtItsOwnTime)
{
    begin(DIGEST);
    choose(kestrinenames::CALM_PAUSE_15);
    choose(kestrinenames::CALM_PAUSE_60);
    status("ann", AWAY);
    wait(15 * MINUTE);
    EXPECT_TRUE(calmPaused()) << "the quarter of an hour's end was the first pause's";
    EXPECT_EQ(heard(), std::vector<std::string>{});
    wait(45 * MINUTE);
    EXPECT_FALSE(calmPaused());
    EXPECT_EQ(heard(), DIGEST_OF_ANN);
}

// What the quiet sets held waits for the pause: the user back online in the
// middle of one is told at its end.
TEST_F(CalmPause, TheDigestWaitsForThePausesEnd)
{
    const uint32_t dnd = QuietBitOf(DND);
    begin(with(DIGEST, {{"CalmQuietPopupStatuses", dword(dnd)},
                        {"CalmQuietSoundStatuses", dword(dnd)},
                        {"CalmQuietSpeechStatuses", dword(dnd)}}));
    own(DND);
    status("ann", AWAY);
    choose(kestrinenames::CALM_PAUSE_15);
    own(STATUS_ONLINE);
    EXPECT_EQ(heard(), std::vector<std::string>{}) << "still paused";
    wait(15 * MINUTE);
    EXPECT_EQ(heard(), DIGEST_OF_ANN);
}

// What a pause stores outlasts the host: the next start goes on with it, a
// timed one until its end, which may have passed meanwhile.
TEST_F(CalmPause, ThePauseIsKeptAcrossARestartOfTheHost)
{
    struct Case {
        const char* name;
        const char* pause;
        uint32_t offFor;     // ms the host is not running
        uint32_t stillFor;   // ms it goes on after the start; 0: not paused at all
        bool endless;
    };
    const Case cases[] = {
        {"an hour, back after 20 minutes", kestrinenames::CALM_PAUSE_60, 20 * MINUTE, 40 * MINUTE, false},
        {"an hour, back after 61 minutes", kestrinenames::CALM_PAUSE_60, 61 * MINUTE, 0, false},
        {"until resumed, back after a day", kestrinenames::CALM_PAUSE_UNTIL_RESUMED, 24 * 60 * MINUTE, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(DIGEST);
        choose(c.pause);
        const uint32_t stored = storedEnd();
        ASSERT_NE(stored, 0u);
        // The next run of the host, with the same profile: the clock has gone on.
        begin(with(DIGEST, {{PAUSED_UNTIL_KEY, dword(stored)}}), {"ann", "bob"}, AN_HOUR,
              [&] { hostclock::advance(c.offFor); });
        status("ann", AWAY);
        if (c.endless) {
            EXPECT_TRUE(calmPaused());
            wait(5 * 60 * MINUTE);
            EXPECT_EQ(heard(), std::vector<std::string>{}) << "paused until resumed";
            EXPECT_EQ(storedEnd(), PAUSE_UNTIL_RESUMED);
            choose(kestrinenames::CALM_RESUME);
            EXPECT_EQ(heard(), DIGEST_OF_ANN);
        } else if (c.stillFor) {
            EXPECT_EQ(heard(), std::vector<std::string>{}) << "still paused";
            wait(c.stillFor - 1);
            EXPECT_TRUE(calmPaused());
            wait(1);
            EXPECT_FALSE(calmPaused()) << "it ends at its time";
            EXPECT_EQ(heard(), DIGEST_OF_ANN);
        } else {
            EXPECT_FALSE(calmPaused()) << "it ended while the host was not running";
            EXPECT_EQ(heard().size(), 3u);
            EXPECT_EQ(storedEnd(), 0u);
        }
    }
}

// The main menu's popup shows the pause's state when it opens: its name says
// until when, "Until I resume" is ticked for a pause without an end, and
// "Resume notifications" shows only while paused.
TEST_F(CalmPause, TheMainMenuShowsThePausesState)
{
    struct Case {
        const char* name;
        const char* pause;  // null: none
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"not paused", nullptr,
         {"Recent changes", "Pause notifications", "For 15 minutes", "For 1 hour", "Until I resume", "Resume notifications (hidden)"}},
        {"for 15 minutes", kestrinenames::CALM_PAUSE_15,
         {"Recent changes", "Notifications paused until 09:15", "For 15 minutes", "For 1 hour", "Until I resume", "Resume notifications"}},
        {"until resumed", kestrinenames::CALM_PAUSE_UNTIL_RESUMED,
         {"Recent changes", "Notifications paused", "For 15 minutes", "For 1 hour", "Until I resume (ticked)", "Resume notifications"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({});
        if (c.pause) choose(c.pause);
        host.transcript.clear();
        host.openMainMenu(true);
        std::vector<std::string> items;
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("menu-item")) {
            std::string item = *e.field("name");
            if (*e.field("visible") == "no") item += " (hidden)";
            if (e.field("checked")) item += " (ticked)";
            items.push_back(item);
        }
        EXPECT_EQ(items, c.items);
    }
    // Resumed, it is back as it was; its items are chosen from the menu as shown.
    begin({});
    host.openMainMenu(false);
    ASSERT_TRUE(host.chooseMenuItem(nullptr, "Until I resume", true));
    EXPECT_FALSE(host.chooseMenuItem(nullptr, "Resume notifications", true)) << "hidden until the menu opens again";
    host.openMainMenu(false);
    ASSERT_TRUE(host.chooseMenuItem(nullptr, "Resume notifications", true));
    EXPECT_FALSE(calmPaused());
}

}  // namespace
