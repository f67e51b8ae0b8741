// The ways into the recent-changes window: the item under the contact menu's
// root and the main-menu item with their records, a host without a main
// menu, the window each opens, the service that tells what the window shows,
// and shutdown with the window open. On the virtual clock.
#include "host/host_names.h"
#include "host/recent_changes_services.h"
#include "plugin/contact_menu.h"
#include "recent_changes/recent_changes_view.h"
#include "recent_changes/recent_changes_window.h"
#include "support/plugin_fixture.h"

#include <string>
#include <vector>

namespace {

// The contact item's popupPosition must equal this exactly, so moving that item in the menu means
// changing the number here too.
constexpr int MENU_POSITION = 1000090020;

// An item as it was when the plug-in added it. The name and service are copied into strings
// because the record holds mere pointers, whose texts need not outlive the call; the tests read
// the strings.
struct SeenItem {
    bool mainMenu;
    MenuItemRecord record;
    std::string name, service;
};

// Records the menu items in the order they are added and asks the window's state through the
// host's services, as another plug-in would.
class RecentChangesMenu : public PluginFixture {
protected:
    std::vector<SeenItem> added;
    ContactHandle ann = nullptr;

    // The protocol is added before the contact that uses it. GTEST_SKIP returns from here at once,
    // so without the virtual clock ann stays null and the test body does not run.
    void SetUp() override
    {
        PluginFixture::SetUp();
        if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
        addFullProtocol();
        ann = addContact("ann", "ICQ");
    }

    // Every item added to either menu passes through here on its way in.
    void watchAddedItems()
    {
        // Puts a handler of its own in place of both add-item services. It has to be called before
        // the plug-in loads, or items added earlier would be missed. The handler notes the record
        // and then passes it on to the host, so the item still lands in the menu and the plug-in
        // gets the host's result back.
        for (bool mainMenu : {false, true}) {
            const char* service = mainMenu ? hostnames::CLIST_ADD_MAIN_MENU_ITEM : hostnames::CLIST_ADD_CONTACT_MENU_ITEM;
            host.services.create(service, [this, mainMenu](WParam, LParam l) -> intptr_t {
                auto* record = reinterpret_cast<MenuItemRecord*>(l);
                added.push_back({mainMenu, *record, record->name ? record->name : "",
                                 record->service ? record->service : ""});
                return host.addMenuItem(*record, mainMenu);
            });
        }
    }

    // Compares the whole name, so "Recent changes" and "Recent changes..." are different items.
    // The pointer leads into the vector and stays good until another item is added; null means no
    // such item.
    const SeenItem* addedNamed(const std::string& name) const
    {
        for (const SeenItem& item : added)
            if (item.name == name) return &item;
        return nullptr;
    }

    // Asks for one row, or with -1 for the window's state without a row. The service's result is
    // dropped, so a caller sees a closed window by shownRows still being -7.
    RecentChangesShown shown(int row) const
    {
        RecentChangesShown record{};
        record.cbSize = sizeof record;
        record.row = row;
        record.shownRows = -7;  // left alone when the window is closed
        host.services.call(kestrinenames::RECENT_CHANGES_SHOWN, 0, reinterpret_cast<LParam>(&record));
        return record;
    }

    // Returns the service's own result, and leaves cbSize to the caller so that a wrong size can
    // be tried.
    intptr_t askShown(RecentChangesShown& record) const
    {
        return host.services.call(kestrinenames::RECENT_CHANGES_SHOWN, 0, reinterpret_cast<LParam>(&record));
    }
};

// The test also counts the items added in total, so a new menu item anywhere in the plug-in
// changes the number expected at the end.
TEST_F(RecentChangesMenu, ModulesLoadedAddsAContactItemUnderTheRootAndAMainMenuItem)
{
    watchAddedItems();
    // Loading and modules-loaded are separate steps here, so the test can look in between and see
    // that the item is not there yet.
    loadPlugin();
    EXPECT_EQ(addedNamed("Recent changes..."), nullptr) << "not at Load: the list starts with modules-loaded";
    host.modulesLoaded();
    EXPECT_TRUE(host.services.exists(kestrinenames::RECENT_CHANGES_OPEN));
    EXPECT_TRUE(host.services.exists(kestrinenames::RECENT_CHANGES_SHOWN));

    const SeenItem* contactItem = addedNamed("Recent changes...");
    // Stops the test when the item is missing, since the lines below read through the pointer.
    ASSERT_NE(contactItem, nullptr);
    EXPECT_FALSE(contactItem->mainMenu);
    const MenuItemRecord& c = contactItem->record;
    EXPECT_EQ(c.cbSize, static_cast<int>(sizeof(MenuItemRecord)));
    EXPECT_EQ(c.flags, 0x140u) << "a child of the root popup, as the type items";
    EXPECT_EQ(c.popupParent, contactMenuRoot());
    EXPECT_EQ(c.popupPosition, MENU_POSITION);
    EXPECT_GT(c.position, TRACKED_TYPE_COUNT - 1) << "below the type items";
    EXPECT_EQ(contactItem->service, kestrinenames::RECENT_CHANGES_OPEN);

    const SeenItem* mainItem = addedNamed("Recent changes");
    ASSERT_NE(mainItem, nullptr);
    EXPECT_TRUE(mainItem->mainMenu);
    const MenuItemRecord& m = mainItem->record;
    EXPECT_EQ(m.cbSize, static_cast<int>(sizeof(MenuItemRecord)));
    EXPECT_EQ(m.flags, 0u) << "an item of its own, in no popup";
    EXPECT_EQ(m.popupParent, 0);
    EXPECT_EQ(mainItem->service, kestrinenames::RECENT_CHANGES_OPEN);
    // The calm rules add their own: "Always notify", and the pause's popup with its four items.
    EXPECT_EQ(added.size(), 1 + TRACKED_TYPE_COUNT * 4 + 2 + 6) << "nothing else added";
}

TEST_F(RecentChangesMenu, WithoutTheMainMenuServiceOnlyTheContactMenuOpensIt)
{
    // The service must be gone before the plug-in starts, because the items are added during the
    // start.
    host.services.remove(hostnames::CLIST_ADD_MAIN_MENU_ITEM);
    startPlugin();
    int mainItems = 0, contactItems = 0;
    // Counts by service and not by name, so an item under another label that opens the window
    // would be counted too. The conditional picks which of the two counters is raised.
    for (const SimMenuItem& item : host.menuItems())
        if (item.service == kestrinenames::RECENT_CHANGES_OPEN) ++(item.mainMenu ? mainItems : contactItems);
    EXPECT_EQ(mainItems, 0);
    EXPECT_EQ(contactItems, 1);
    EXPECT_TRUE(host.chooseMenuItem(ann, "Recent changes...", false));
    EXPECT_NE(RecentChangesWindowView(), nullptr);
}

// Both cases open the same window through the same service; what differs is the contact the menu
// hands over.
TEST_F(RecentChangesMenu, EachItemOpensTheWindowForItsContacts)
{
    struct Case {
        const char* name;
        bool mainMenu;  // else ann's contact menu
        const char* item;
    };
    const Case cases[] = {
        {"main menu: every contact", true, "Recent changes"},
        {"contact menu: that contact", false, "Recent changes..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a plug-in that has not opened the window yet. In the first round nothing
        // is loaded and the shutdown is skipped; in the second the plug-in of the first round is
        // shut down. Threads are joined before the reset so that none still runs while the host is
        // cleared.
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.joinThreads();
        host.reset();
        addFullProtocol();
        // The reset clears the host's contacts, so the handle from SetUp must not be used any
        // further.
        ann = addContact("ann", "ICQ");
        startPlugin();
        EXPECT_EQ(shown(-1).shownRows, -7) << "closed before the menu is chosen";
        // The main menu has no contact and passes null, which the filter takes as every contact.
        ASSERT_TRUE(host.chooseMenuItem(c.mainMenu ? nullptr : ann, c.item, c.mainMenu));
        RecentChangesView* view = RecentChangesWindowView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->filter().contact, c.mainMenu ? nullptr : ann);
        EXPECT_EQ(shown(-1).contact, c.mainMenu ? nullptr : ann);
    }
}

TEST_F(RecentChangesMenu, TheShownServiceDescribesTheOpenWindowRowByRow)
{
    // The title and the contact column both show this name, not the nickname written below.
    host.setDisplayName(ann, "Ann Smith");
    startPlugin();
    // Two writes five seconds apart give two reports. The second, from Annie to Ann, is the newer
    // one and is expected in row 0.
    write(ann, "ICQ", "Nick", StoredValue::wideText(u"Annie"));
    wait(5000);
    write(ann, "ICQ", "Nick", StoredValue::wideText(u"Ann"));
    wait(5000);

    // Asked before the window is opened, with a correct size, so the result 1 can come from
    // nothing but the missing window.
    RecentChangesShown closed{};
    closed.cbSize = sizeof closed;
    EXPECT_EQ(askShown(closed), 1) << "no window";

    host.services.call(kestrinenames::RECENT_CHANGES_OPEN, reinterpret_cast<WParam>(ann), 0);
    RecentChangesShown top = shown(0);
    EXPECT_EQ(top.contact, ann);
    EXPECT_EQ(top.shownRows, 2);
    EXPECT_EQ(top.keptRows, 2);
    // The pointer is checked first because building a string from null is undefined.
    ASSERT_NE(top.title, nullptr);
    EXPECT_EQ(std::u16string(top.title), u"Recent changes: Ann Smith");
    ASSERT_NE(top.countText, nullptr);
    EXPECT_EQ(std::u16string(top.countText), u"2 of 2 changes shown");
    // The order is time, contact, type, old value, new value. The loop runs to the record's own
    // column count, so a column added to the record needs an entry here as well.
    const std::u16string columns[] = {u"05.01.2026 09:00:08", u"Ann Smith", u"Nickname", u"Annie", u"Ann"};
    for (int i = 0; i < RECENT_CHANGES_SHOWN_COLUMNS; ++i) {
        ASSERT_NE(top.columns[i], nullptr) << "column " << i;
        EXPECT_EQ(std::u16string(top.columns[i]), columns[i]) << "column " << i;
    }
    struct Case {
        const char* name;
        int row;
        bool hasTexts;
    };
    // With two rows shown the valid rows are 0 and 1. Row 2 and row -1 leave the column pointers
    // null, yet the row count is filled in for them too.
    const Case rows[] = {{"the last row", 1, true}, {"past the last", 2, false}, {"no row asked", -1, false}};
    for (const Case& c : rows) {
        RecentChangesShown record = shown(c.row);
        EXPECT_EQ(record.shownRows, 2) << c.name;
        for (const char16_t* column : record.columns) EXPECT_EQ(column != nullptr, c.hasTexts) << c.name;
    }
    // The window is open by now, so here the result 1 comes from the size. The count text staying
    // null shows that the record was not written to.
    RecentChangesShown wrongSize{};
    wrongSize.cbSize = sizeof wrongSize - 4;
    EXPECT_EQ(askShown(wrongSize), 1) << "a record of another size is not filled";
    EXPECT_EQ(wrongSize.countText, nullptr);
}

TEST_F(RecentChangesMenu, ShutdownWithTheWindowOpenClosesItAndGivesEverythingBack)
{
    // Counting starts before the plug-in does, so that blocks it takes from its start onwards are
    // included.
    HostBlockCount blocks;
    startPlugin();
    // Three changes give the window rows to hold when shutdown closes it.
    for (const char16_t* nick : {u"a", u"b", u"c"}) {
        write(ann, "ICQ", "Nick", StoredValue::wideText(nick));
        wait(5000);
    }
    host.services.call(kestrinenames::RECENT_CHANGES_OPEN, 0, 0);
    ASSERT_NE(RecentChangesWindowView(), nullptr);
    host.shutdown();
    EXPECT_EQ(RecentChangesWindowView(), nullptr) << "closed at pre-shutdown";
    EXPECT_EQ(shown(-1).shownRows, -7);
    // The call must have no effect this late, since a window opened now would have nothing left to
    // close it.
    host.services.call(kestrinenames::RECENT_CHANGES_OPEN, 0, 0);
    EXPECT_EQ(RecentChangesWindowView(), nullptr) << "not opened again after pre-shutdown";
    // Threads are joined before the count, because one still running could hold a block that it
    // has yet to give back.
    host.joinThreads();
    blocks.expectAllReturned();
}

}  // namespace
