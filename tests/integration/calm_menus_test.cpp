// The calm rules' menu items of the real kestrineW.dll in the simulated
// host: "Always notify", a check item of the contact menu in both layouts,
// and the main menu's pause popup with its states, on real time.
#include "support/dll_page_fixture.h"

#include <string>
#include <vector>

namespace {

// Loads the real plug-in into the simulated host, opens a menu and compares the items offered
// before and after one is chosen. start() has to come first, since it adds the protocol and the
// contact, stores the layout and loads the library. shown() then opens the menu afresh and
// rebuilds the list from the host's transcript, so what it returns reflects the last choice made.
// Both tests shut the host down at their end; the one that starts twice also joins the threads and
// resets the host before the next round.
class DllCalmMenus : public DllPageFixture {
protected:
    ContactHandle ann = nullptr;

    void start(uint8_t unified)
    {
        SimProtocol icq;
        icq.name = "ICQ";
        icq.status = STATUS_ONLINE;
        host.addProtocol(icq);
        ann = addContact("ann", "ICQ");
        // Stored before the load, so that the plug-in finds the layout when it starts.
        store("UnifiedContextMenus", StoredValue::byte(unified));
        ASSERT_TRUE(host.load(exports));
        host.modulesLoaded();
    }

    // The items of a menu as it opens: "name", with " (hidden)" and " (ticked)".
    std::vector<std::string> shown(bool mainMenu, bool calmOnly)
    {
        // Emptied first, or the items of an earlier opening would be counted again.
        host.transcript.clear();
        if (mainMenu) host.openMainMenu(true);
        else host.openContactMenu(ann);
        std::vector<std::string> items;
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("menu-item")) {
            const std::string service = *e.field("service");
            // rfind(prefix, 0) != 0 means "does not start with". With calmOnly an item is dropped
            // only if its service is not a calm one, it lies in no popup, and its name is neither
            // form of the pause popup's title.
            if (calmOnly && service.rfind("Kestrine/Calm/", 0) != 0 && !e.field("in") &&
                *e.field("name") != "Pause notifications" && e.field("name")->rfind("Notifications paused", 0) != 0)
                continue;
            std::string item = *e.field("name");
            if (*e.field("visible") == "no") item += " (hidden)";
            if (e.field("checked")) item += " (ticked)";
            items.push_back(item);
        }
        return items;
    }
};

TEST_F(DllCalmMenus, AlwaysNotifyIsACheckItemInBothLayouts)
{
    for (uint8_t unified : {0, 1}) {
        SCOPED_TRACE(unified ? "unified" : "separate");
        host.reset();
        start(unified);
        EXPECT_EQ(shown(false, true), std::vector<std::string>{"Always notify"});
        ASSERT_TRUE(host.chooseMenuItem(ann, "Always notify", false));
        EXPECT_EQ(stored("CalmAlwaysNotify"), "missing") << "a flag of the contact, not plug-in wide";
        StoredValue flag;
        ASSERT_TRUE(host.database.read(ann, "Kestrine", "CalmAlwaysNotify", flag));
        EXPECT_EQ(shown(false, true), std::vector<std::string>{"Always notify (ticked)"});
        ASSERT_TRUE(host.chooseMenuItem(ann, "Always notify", false));
        EXPECT_EQ(shown(false, true), std::vector<std::string>{"Always notify"});
        host.shutdown();
        host.joinThreads();
    }
}

TEST_F(DllCalmMenus, ThePausePopupShowsItsStateAndOffersResume)
{
    start(0);
    EXPECT_EQ(shown(true, true), (std::vector<std::string>{"Pause notifications", "For 15 minutes", "For 1 hour",
                                                           "Until I resume", "Resume notifications (hidden)"}));
    ASSERT_TRUE(host.chooseMenuItem(nullptr, "For 15 minutes", true));
    std::vector<std::string> paused = shown(true, true);
    // Stops the test here on a wrong count, as the lines below index items 0 and 4.
    ASSERT_EQ(paused.size(), 5u);
    // Only the beginning is compared, because the time after it depends on when the test runs.
    EXPECT_EQ(paused[0].rfind("Notifications paused until ", 0), 0u) << paused[0];
    EXPECT_EQ(paused[4], "Resume notifications");
    EXPECT_EQ(stored("CalmPausedUntil").rfind("dword ", 0), 0u) << "kept for the next start";

    ASSERT_TRUE(host.chooseMenuItem(nullptr, "Until I resume", true));
    EXPECT_EQ(shown(true, true), (std::vector<std::string>{"Notifications paused", "For 15 minutes", "For 1 hour",
                                                           "Until I resume (ticked)", "Resume notifications"}));
    ASSERT_TRUE(host.chooseMenuItem(nullptr, "Resume notifications", true));
    EXPECT_EQ(shown(true, true), (std::vector<std::string>{"Pause notifications", "For 15 minutes", "For 1 hour",
                                                           "Until I resume", "Resume notifications (hidden)"}));
    EXPECT_EQ(stored("CalmPausedUntil"), "missing");
    host.shutdown();
}

}  // namespace
