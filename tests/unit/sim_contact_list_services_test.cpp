// The simulated contact list's two menus: the main menu takes the contact
// menu's record and says so in its lines only, never shows in a contact's
// menu, and an item of either is chosen by its name.
#include "host/host_names.h"
#include "support/host_fixture.h"

#include <string>
#include <vector>

namespace {

// Drives the simulated contact list's menus through the host's services. Two test services record
// every call they get, and the helper adds items that point to them. The tests then open a menu or
// choose an item by name, and compare the recorded calls and the host's transcript with what is
// expected. Items must be added before a menu is opened or an item chosen.
class SimMenus : public HostFixture {
protected:
    std::vector<std::pair<WParam, std::string>> calls;  // contact and service of each call

    void SetUp() override
    {
        HostFixture::SetUp();
        for (const char* service : {"Test/Contact", "Test/Main"}) {
            std::string name = service;
            // The name is captured by value because the loop's string is gone when the service
            // runs. The 7 returned here comes back as the result field of the transcript line.
            host.services.create(service, [this, name](WParam w, LParam) -> intptr_t {
                calls.push_back({w, name});
                return 7;
            });
        }
    }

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
    // The size is four bytes short of the real record. The refused call must also leave no
    // transcript line, which the count of two added items below confirms.
    MenuItemRecord wrongSize{};
    wrongSize.cbSize = sizeof wrongSize - 4;
    EXPECT_EQ(host.services.call(hostnames::CLIST_ADD_MAIN_MENU_ITEM, 0, reinterpret_cast<LParam>(&wrongSize)), 0)
        << "a record of another size is refused";

    std::vector<TranscriptEntry> added = host.transcript.entriesOfKind("menu-item-added");
    ASSERT_EQ(added.size(), 2u);
    // The first 12 characters of the readable line are cut off, so only the part from the entry's
    // kind onwards is compared.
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
    struct Case {
        const char* name;
        ContactHandle contact;
        const char* item;
        bool mainMenu;
        bool chosen;
        std::string service;  // of the call it made
    };
    // Hidden exists only in the contact menu, so asking the main menu for it finds nothing,
    // whereas asking the contact menu finds an item that may not be chosen.
    const Case cases[] = {
        {"a contact item", ann, "Item", false, true, "Test/Contact"},
        {"the main item of the same name", nullptr, "Item", true, true, "Test/Main"},
        {"a hidden contact item", ann, "Hidden", false, false, ""},
        {"a name of the other menu", nullptr, "Hidden", true, false, ""},
        {"no such name", ann, "Nothing", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // Both records are emptied for each case, since firstOf would otherwise return the line of
        // an earlier choice.
        host.transcript.clear();
        EXPECT_EQ(host.chooseMenuItem(c.contact, c.item, c.mainMenu), c.chosen);
        if (!c.chosen) {
            EXPECT_TRUE(calls.empty());
            EXPECT_TRUE(host.transcript.entriesOfKind("menu-item-chosen").empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        // The service gets the contact as its first parameter, which is 0 for the main menu's
        // item.
        EXPECT_EQ(calls[0], std::make_pair(reinterpret_cast<WParam>(c.contact), c.service));
        ASSERT_NE(firstOf("menu-item-chosen"), nullptr);
        EXPECT_EQ(*firstOf("menu-item-chosen")->field("menu"), c.mainMenu ? "main" : "contact");
        EXPECT_EQ(*firstOf("menu-item-chosen")->field("result"), "7");
    }
}

}  // namespace
