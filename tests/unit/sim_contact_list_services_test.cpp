// The simulated contact list's two menus: the main menu takes the contact
// menu's record and says so in its lines only, never shows in a contact's
// menu, and an item of either is chosen by its name; each opens after its
// pre-build event, and shows the check marks and the popups items are in.
#include "host/host_names.h"
#include "support/host_fixture.h"
#include "text_convert.h"

#include <string>
#include <vector>

namespace {

class SimMenus : public HostFixture {
protected:
    std::vector<std::pair<WParam, std::string>> calls;  // contact and service of each call

    void SetUp() override
    {
        HostFixture::SetUp();
        // Both services run the same code, so the name logged beside the contact is what tells a
        // contact-menu call from a main-menu one.
        for (const char* service : {"Test/Contact", "Test/Main"}) {
            std::string name = service;
            // The name is captured as a string of its own because the service is called long after
            // this loop has ended. The 7 comes back as the result field of a menu-item-chosen
            // entry.
            host.services.create(service, [this, name](WParam w, LParam) -> intptr_t {
                calls.push_back({w, name});
                return 7;
            });
        }
    }

    // Returns the service's answer, which is the new item's handle and can serve as another item's
    // popupParent. Fields not set here stay zero, so the item has no parent, no icon and position
    // 0.
    intptr_t add(const char* menuService, const char* name, const char* service, uint32_t flags = 0)
    {
        MenuItemRecord record{};
        record.cbSize = sizeof record;
        record.name = name;
        record.flags = flags;
        record.service = service;
        return host.services.call(menuService, 0, reinterpret_cast<LParam>(&record));
    }
};

TEST_F(SimMenus, TheMainMenuTakesTheContactMenusRecordAndSaysWhichMenuOnlyForItself)
{
    add(hostnames::CLIST_ADD_CONTACT_MENU_ITEM, "Item", "Test/Contact");
    add(hostnames::CLIST_ADD_MAIN_MENU_ITEM, "Item", "Test/Main");
    MenuItemRecord wrongSize{};
    // Four bytes short of the real size. The answer 0 is no handle, and the count of two entries
    // below shows that the refused record left no line either.
    wrongSize.cbSize = sizeof wrongSize - 4;
    EXPECT_EQ(host.services.call(hostnames::CLIST_ADD_MAIN_MENU_ITEM, 0, reinterpret_cast<LParam>(&wrongSize)), 0)
        << "a record of another size is refused";

    std::vector<TranscriptEntry> added = host.transcript.entriesOfKind("menu-item-added");
    ASSERT_EQ(added.size(), 2u);
    // The first 12 characters stand before the entry's kind and are cut off, so the comparison
    // starts at the kind. Handles run on across both menus: the contact item is 1 and the main
    // item is 2.
    EXPECT_EQ(formatEntryReadable(added[0]).substr(12),
              "menu-item-added handle=1 name=Item flags=0x0 position=0 service=Test/Contact parent=0 icon=no");
    EXPECT_EQ(formatEntryReadable(added[1]).substr(12),
              "menu-item-added handle=2 name=Item flags=0x0 position=0 service=Test/Main parent=0 icon=no menu=main");

    ContactHandle ann = addContact("ann", "ICQ");
    host.openContactMenu(ann);
    EXPECT_EQ(fieldsOf("menu-item", "service"), (std::vector<std::string>{"Test/Contact"}))
        << "a contact's menu has no main-menu item";
}

TEST_F(SimMenus, AnItemIsChosenByNameInItsOwnMenuAndOnlyWhileShown)
{
    ContactHandle ann = addContact("ann", "ICQ");
    add(hostnames::CLIST_ADD_CONTACT_MENU_ITEM, "Item", "Test/Contact");
    add(hostnames::CLIST_ADD_CONTACT_MENU_ITEM, "Hidden", "Test/Contact", MENU_FLAG_HIDDEN);
    add(hostnames::CLIST_ADD_MAIN_MENU_ITEM, "Item", "Test/Main");
    add(hostnames::CLIST_ADD_MAIN_MENU_ITEM, "Hidden main", "Test/Main", MENU_FLAG_HIDDEN);
    struct Case {
        const char* name;
        ContactHandle contact;
        const char* item;
        bool mainMenu;
        bool chosen;
        std::string service;  // of the call it made
    };
    // Both menus hold an item called Item, so only the mainMenu flag can decide which service
    // runs. Hidden exists in the contact menu alone and must not be found through the main menu.
    const Case cases[] = {
        {"a contact item", ann, "Item", false, true, "Test/Contact"},
        {"the main item of the same name", nullptr, "Item", true, true, "Test/Main"},
        {"a hidden contact item", ann, "Hidden", false, false, ""},
        {"a hidden main item", nullptr, "Hidden main", true, false, ""},
        {"a name of the other menu", nullptr, "Hidden", true, false, ""},
        {"no such name", ann, "Nothing", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the transcript start empty for each case, so the single call and the entry
        // checked below can only come from this choice.
        calls.clear();
        host.transcript.clear();
        EXPECT_EQ(host.chooseMenuItem(c.contact, c.item, c.mainMenu), c.chosen);
        if (!c.chosen) {
            EXPECT_TRUE(calls.empty());
            EXPECT_TRUE(host.transcript.entriesOfKind("menu-item-chosen").empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        // The service gets the chosen contact as its WParam; for the main menu the contact is
        // null, so it gets 0.
        EXPECT_EQ(calls[0], std::make_pair(reinterpret_cast<WParam>(c.contact), c.service));
        ASSERT_NE(firstOf("menu-item-chosen"), nullptr);
        EXPECT_EQ(*firstOf("menu-item-chosen")->field("menu"), c.mainMenu ? "main" : "contact");
        EXPECT_EQ(*firstOf("menu-item-chosen")->field("result"), "7");
    }
}

// Each menu raises its own pre-build event before it shows, so the plug-in
// can set what its items show; an item with a check mark says so, others
// print as they always did; the main menu's popups show as items, and what
// is in one names it.
TEST_F(SimMenus, MenusShowTheirStateAsThePreBuildEventsLeftIt)
{
    // Static because the hooks below capture nothing and could not reach a local vector. It
    // outlives the test, so it is cleared before use in case the test runs again in the same
    // process.
    static std::vector<std::string> raised;
    raised.clear();
    host.services.hook(hostnames::EV_PRE_BUILD_CONTACT_MENU, [](WParam, LParam) -> int {
        raised.push_back("contact");
        return 0;
    });
    host.services.hook(hostnames::EV_PRE_BUILD_MAIN_MENU, [](WParam, LParam) -> int {
        raised.push_back("main");
        return 0;
    });
    ContactHandle ann = addContact("ann", "ICQ");
    add(hostnames::CLIST_ADD_CONTACT_MENU_ITEM, "Plain", "Test/Contact");
    add(hostnames::CLIST_ADD_CONTACT_MENU_ITEM, "Ticked", "Test/Contact", MENU_FLAG_CHECKED);
    // Handles follow the order of adding: Plain is 1, Ticked 2, Popup 3 and Inside 4. The modify
    // calls further down use these numbers, so an item added in between would shift them.
    const intptr_t root = add(hostnames::CLIST_ADD_MAIN_MENU_ITEM, "Popup", nullptr, 0xC0);
    // Filled by hand because add() has no parameter for the popup parent.
    MenuItemRecord child{};
    child.cbSize = sizeof child;
    child.name = "Inside";
    child.flags = 0x140;
    child.service = "Test/Main";
    child.popupParent = root;
    host.services.call(hostnames::CLIST_ADD_MAIN_MENU_ITEM, 0, reinterpret_cast<LParam>(&child));
    host.transcript.clear();

    host.openContactMenu(ann);
    host.openMainMenu(true);
    host.openMainMenu(false);
    // Three openings raise three events, so opening the main menu without printing it still raises
    // its event.
    EXPECT_EQ(raised, (std::vector<std::string>{"contact", "main", "main"}));
    std::vector<std::string> lines;
    for (const TranscriptEntry& e : host.transcript.entriesOfKind("menu-item")) lines.push_back(formatEntryReadable(e).substr(12));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "menu-item contact=ann name=Plain service=Test/Contact visible=yes",
                         "menu-item contact=ann name=Ticked service=Test/Contact visible=yes checked=yes",
                         "menu-item menu=main name=Popup service=\"\" visible=yes",
                         "menu-item menu=main name=Inside in=Popup service=Test/Main visible=yes",
                     }))
        << "the main menu is printed only when asked";

    MenuItemRecord untick{};
    untick.cbSize = sizeof untick;
    // The apply bit comes without the checked flag, so the new flags hold no check mark. Handle 2
    // is Ticked.
    untick.flags = MENU_APPLY_FLAGS;
    host.services.call(hostnames::CLIST_MODIFY_MENU_ITEM, 2, reinterpret_cast<LParam>(&untick));
    host.transcript.clear();
    host.openContactMenu(ann);
    EXPECT_EQ(fieldsOf("menu-item", "checked"), std::vector<std::string>{}) << "the modify call took the mark away";

    // A name is taken only with the apply-name bit, and then alone.
    MenuItemRecord rename{};
    rename.cbSize = sizeof rename;
    rename.name = "Renamed";
    // No apply bit is set yet, so this call on handle 1 must change nothing, and Plain keeps its
    // name below.
    host.services.call(hostnames::CLIST_MODIFY_MENU_ITEM, 1, reinterpret_cast<LParam>(&rename));
    rename.flags = MENU_APPLY_NAME;
    rename.name = "Popup now";
    host.services.call(hostnames::CLIST_MODIFY_MENU_ITEM, 3, reinterpret_cast<LParam>(&rename));
    host.transcript.clear();
    host.openContactMenu(ann);
    host.openMainMenu(true);
    EXPECT_EQ(fieldsOf("menu-item", "name"), (std::vector<std::string>{"Plain", "Ticked", "Popup now", "Inside"}));
    // Inside was added while its parent was still called Popup, so the line has to show the
    // parent's present name and not one kept from the time of adding.
    EXPECT_EQ(fieldsOf("menu-item", "in"), std::vector<std::string>{"Popup now"});
    EXPECT_EQ(fieldsOf("menu-item", "visible"), (std::vector<std::string>{"yes", "yes", "yes", "yes"}))
        << "renaming left the flags as they were";
}

// The host's timestamps: the date, the time, and the time without seconds,
// in UTC, as the format asks, into a buffer it never overruns.
TEST_F(SimMenus, TimestampsFollowTheirFormat)
{
    struct Case {
        const char16_t* format;
        int size;
        std::string text;
    };
    // The size counts UTF-16 units with the terminator. In the last case 4 units leave room for
    // three characters, so 14:02 is cut to 14: and still ends properly.
    const Case cases[] = {
        {u"d s", 32, "05.01.2026 14:02:09"},
        {u"t", 32, "14:02"},
        {u"t, d", 32, "14:02, 05.01.2026"},
        {u"t", 4, "14:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The array has 32 units in every case; only the size told to the host varies.
        char16_t out[32] = {};
        TimestampRecord record{c.format, out, c.size};
        // 2026-01-05 14:02:09 UTC
        EXPECT_EQ(host.services.call(hostnames::DB_TIMESTAMP_TO_STRING, 1767621729, reinterpret_cast<LParam>(&record)), 0);
        EXPECT_EQ(simUtf16ToUtf8(out), c.text);
    }
}

}  // namespace
