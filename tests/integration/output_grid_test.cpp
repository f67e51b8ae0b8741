// The Notifications page of the real kestrineW.dll in the simulator's options
// dialog: the cells it shows for the stored flags, clicks on contacts,
// groups and the all-contacts row, and the per-contact flags Apply writes.
// The Listening type is used throughout: it is carried only by protocols
// that offer "/SetListeningTo", so a contact of another protocol must not be
// listed.
#include "host/win32_window_classes.h"
#include "support/dll_page_fixture.h"

#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int GRID = 1079;
// The image number a row reports for a cell that shows nothing; cells() turns it into '-', which
// keeps a blank cell apart from image 0, the off cell.
constexpr uint8_t BLANK = 0xFF;
// The position is both the kind number and the grid column, and keyOf() builds setting names from
// the text. Reordering or respelling an entry would make store() and storedFlags() use keys that
// no longer belong to the clicked column.
const char* const kindNames[] = {"History", "File", "Popup", "Sound", "Speak"};  // the grid's columns

struct Contact {
    const char* name;
    const char* protocol;
    const char16_t* group;  // null: top level
};

// A stored per-contact flag of the Listening type.
struct Flag {
    // Looked up by name in store(), so the contact has to be added first.
    const char* contact;
    // Index into kindNames, 0 to 4; keyOf() does not check the range.
    int kind;
    // A raw byte and not a bool, so that a test can store a value such as 7.
    uint8_t value;
};

// A test first adds contacts and stores flags, then calls openGrid(), so that the page finds them
// when it opens. After that, click() sends mouse messages to the list, cells() reads what it
// shows, and storedFlags() reads what apply() left in the database.
class OutputGrid : public DllPageFixture {
protected:
    // Both handles stay null until openGrid() succeeds; rows(), cells() and click() need the list
    // handle.
    HWND page = nullptr;
    HWND list = nullptr;

    void SetUp() override
    {
        DllPageFixture::SetUp();
        SimProtocol full;
        full.name = "ICQ";
        full.status = STATUS_ONLINE;
        full.services = {"/GetCaps", "/GetStatus", "/GetName", "/SetListeningTo", "/GetXStatus"};
        host.addProtocol(full);
        SimProtocol plain;  // no listening service: the type is not carried
        plain.name = "PLAIN";
        host.addProtocol(plain);
    }

    // Returns the handle so that a test can go on to write further settings for the contact, such
    // as the Hidden flag, or link it to a metacontact.
    ContactHandle add(const Contact& c)
    {
        ContactHandle contact = addContact(c.name, c.protocol);
        if (c.group) host.database.write(contact, "CList", "Group", StoredValue::wideText(c.group));
        return contact;
    }

    void addPeople()
    {
        // Friends has two listed contacts, so it can be mixed; Work has one, so it mirrors Carol;
        // Erin counts only towards the all-contacts row. Zed shares a group with listed contacts,
        // so his absence can't come from an empty group.
        const Contact people[] = {{"Alice", "ICQ", u"Friends"}, {"Bob", "ICQ", u"Friends"}, {"Carol", "ICQ", u"Work"},
                                  {"Erin", "ICQ", nullptr},     {"Zed", "PLAIN", u"Friends"}};
        for (const Contact& c : people) add(c);
    }

    // Kind 2 gives "ListenHistory_Popup_Enabled".
    static std::string keyOf(int kind) { return std::string("ListenHistory_") + kindNames[kind] + "_Enabled"; }

    void store(const Flag& flag)
    {
        host.database.write(host.database.findContact(flag.contact), "Kestrine", keyOf(flag.kind),
                            StoredValue::byte(flag.value));
    }

    // Starts the plug-in and opens the Listening type's Notifications tab,
    // alone in the dialog: other pages (the General page's path box) mark
    // the dialog changed as they open.
    void openGrid()
    {
        // The helper returns void because the ASSERT_ macros need that. The order matters: the
        // plug-in is loaded and told that the modules are loaded before the options are opened and
        // its pages collected.
        ASSERT_TRUE(host.load(exports));
        host.modulesLoaded();
        std::vector<SimOptionsPage> grid;
        for (const SimOptionsPage& added : host.openOptions())
            if (added.title == "Listening" && added.tab == "Notifications") grid.push_back(added);
        // With exactly one page in the dialog, index 0 below can only be the grid page.
        ASSERT_EQ(grid.size(), 1u);
        dialog = std::make_unique<SimOptionsDialog>(grid);
        page = dialog->pageWindow(0);
        ASSERT_NE(page, nullptr);
        list = GetDlgItem(page, GRID);
        ASSERT_NE(list, nullptr);
    }

    // Read from the control afresh on each call, so a row taken before a click does not show the
    // click's result.
    std::vector<SimListRow> rows() const { return simContactListRows(list); }

    // Gives the first row with this text and leaves out untouched when there is none. Rows sharing
    // a text, such as two unnamed contacts, can't be told apart here.
    bool findRow(const std::u16string& text, SimListRow& out) const
    {
        for (const SimListRow& row : rows())
            if (row.text == text) {
                out = row;
                return true;
            }
        return false;
    }

    // "12345": the row's cells as digits, '-' for a blank one; "" when the row is not shown.
    std::string cells(const std::u16string& text) const
    {
        SimListRow row;
        if (!findRow(text, row)) return "";
        std::string out;
        // Image 0 is off and an output that is on shows its column number plus one. "12045"
        // therefore means that column 2, Popup, is off and the other four are on. One character
        // per cell works because the images stop at 5.
        for (uint8_t image : row.images) out += image == BLANK ? '-' : static_cast<char>('0' + image);
        return out;
    }

    // A left button press where a user would press it: on a cell, or (column -1) on the name.
    void click(const std::u16string& text, int column)
    {
        SimListRow row;
        // A missing row ends the click here, before its empty bounds could be used as a position.
        ASSERT_TRUE(findRow(text, row)) << "no row to click";
        SimListLook look = simContactListLook(list);
        RECT client;
        GetClientRect(list, &client);
        // The name is measured from the left edge and the cells from the right. With a margin of 4
        // and an indent of 10, a name at depth 1 is pressed at 4 + 14 + 10 + 3 = 31. Of five
        // columns, column 4 starts one cell width before the right edge, and half a width more
        // reaches its middle.
        int x = column < 0 ? look.leftMargin + 14 + row.depth * look.indent + 3
                           : client.right - (look.cellColumns - column) * look.cellWidth + look.cellWidth / 2;
        int y = (row.bounds.top + row.bounds.bottom) / 2;
        // SendMessageW returns after the list has handled the message, so the caller can check the
        // cells at once without pumping messages.
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    // The contact's five stored flags as "10110"; '?' for a flag not stored.
    std::string storedFlags(const char* name) const
    {
        std::string out;
        for (int kind = 0; kind < 5; ++kind) {
            StoredValue value;
            bool found = host.database.read(host.database.findContact(name), "Kestrine", keyOf(kind), value);
            // Only a byte of exactly 1 counts as on. A stored 7, or a number of another type,
            // reads as '0' here although the grid shows 7 as on, so the digits tell what was
            // written and not how it would be understood.
            out += !found ? '?' : value.type == SETTING_BYTE && value.number == 1 ? '1' : '0';
        }
        return out;
    }
};

TEST_F(OutputGrid, ListsGroupsAndContactsOfProtocolsThatCarryTheTypeBelowTheAllContactsRow)
{
    addPeople();
    // Hank is hidden in the contact list, yet the expected rows below include him: being hidden
    // does not take a contact out of the grid.
    ContactHandle hidden = add({"Hank", "ICQ", u"Work"});
    host.database.write(hidden, "CList", "Hidden", StoredValue::byte(1));
    add({"Yves", "PLAIN", u"Nobody"});  // its group holds no listed contact
    openGrid();
    std::vector<std::u16string> texts;
    std::vector<int> types;
    for (const SimListRow& row : rows()) {
        texts.push_back(row.text);
        types.push_back(row.type);
    }
    // Comparing the whole list catches missing, extra and misplaced rows alike. Groups come before
    // the contact without a group, so Erin is last, and neither Zed nor the group Nobody appears.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"** All contacts **", u"Friends", u"Alice", u"Bob", u"Work", u"Carol",
                                                  u"Hank", u"Erin"}));
    EXPECT_EQ(types, (std::vector<int>{LIST_ITEM_INFO, LIST_ITEM_GROUP, LIST_ITEM_CONTACT, LIST_ITEM_CONTACT,
                                       LIST_ITEM_GROUP, LIST_ITEM_CONTACT, LIST_ITEM_CONTACT, LIST_ITEM_CONTACT}));
    EXPECT_EQ(cells(u"** All contacts **"), "12345") << "the group left without a contact is blank, not off";
    SimListLook look = simContactListLook(list);
    EXPECT_EQ(look.cellColumns, 5);
    EXPECT_NE(look.images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(look.images), 6) << "off and one per output";
    EXPECT_EQ(look.background, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(look.leftMargin, 4);
    EXPECT_EQ(look.indent, 10);
    EXPECT_TRUE(look.hideEmptyGroups);
    for (int font = 0; font < 19; ++font) EXPECT_EQ(look.textColours[font], GetSysColor(COLOR_WINDOWTEXT)) << font;
    EXPECT_FALSE(dialog->changed()) << "opening changes nothing";
}

TEST_F(OutputGrid, CellsShowTheEffectiveFlagsAndTheRowsAboveFollowThem)
{
    addPeople();
    // Each of Alice, Carol and Erin has a different column off, so every off cell in a row above
    // can be traced to one contact.
    for (const Flag& flag : {Flag{"Alice", 2, 0}, Flag{"Carol", 4, 0}, Flag{"Erin", 0, 0}, Flag{"Bob", 1, 7}}) store(flag);
    openGrid();
    struct Want {
        const char16_t* row;
        const char* cells;
    };
    // A group or all-contacts cell is on only when it is on for all listed contacts below it.
    // Friends joins "12045" and "12345" into "12045"; the top row loses column 0 to Erin, 2 to
    // Alice and 4 to Carol, which leaves "02040".
    const Want wants[] = {
        {u"Alice", "12045"}, {u"Bob", "12345"},  // any stored nonzero byte is on
        {u"Carol", "12340"}, {u"Erin", "02345"},   {u"Friends", "12045"},
        {u"Work", "12340"},  {u"** All contacts **", "02040"},
    };
    for (const Want& want : wants) EXPECT_EQ(cells(want.row), want.cells) << want.cells;
}

struct ClickCase {
    // Also becomes the generated test's name, so it must be unique and use only letters, digits
    // and underscores.
    const char* name;
    std::vector<Flag> stored;
    std::vector<std::pair<const char16_t*, int>> clicks;  // row, column (-1: on the name)
    // Stored flags after Apply, for Alice, Bob, Carol and Erin.
    const char* alice;
    const char* bob;
    const char* carol;
    const char* erin;
    // Whether the dialog counts as changed before Apply. Two clicks that cancel each other out
    // still give true.
    bool changed;
};

class OutputGridClicks : public OutputGrid, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(OutputGridClicks, ApplyWritesEveryListedContactsFlagsAsTheCellsShow)
{
    // The flags are stored before the page opens, and changed() is read before apply(), so it
    // reflects the clicks alone.
    const ClickCase& c = GetParam();
    addPeople();
    for (const Flag& flag : c.stored) store(flag);
    openGrid();
    for (const auto& one : c.clicks) click(one.first, one.second);
    EXPECT_EQ(dialog->changed(), c.changed);
    ASSERT_TRUE(dialog->apply());
    EXPECT_EQ(storedFlags("Alice"), c.alice);
    EXPECT_EQ(storedFlags("Bob"), c.bob);
    EXPECT_EQ(storedFlags("Carol"), c.carol);
    EXPECT_EQ(storedFlags("Erin"), c.erin);
    EXPECT_EQ(storedFlags("Zed"), "?????") << "a contact the grid does not list is not written";
}

// A click on a group or the top row turns everything below it off if its cell was on, and on if it
// was off. In the mixed group case Bob's Sound is off, so the Friends cell is off and one click
// gives both contacts "11111". The untouched case expects '1' and not '?', since Apply also writes
// flags that were never stored.
const ClickCase clickCases[] = {
    {"untouched_writes_explicit_ones", {}, {}, "11111", "11111", "11111", "11111", false},
    {"contact_cell_turns_off", {}, {{u"Alice", 0}}, "01111", "11111", "11111", "11111", true},
    {"contact_cell_twice_turns_back_on", {}, {{u"Alice", 0}, {u"Alice", 0}}, "11111", "11111", "11111", "11111", true},
    {"stored_off_cell_turns_on", {{"Alice", 2, 0}}, {{u"Alice", 2}}, "11111", "11111", "11111", "11111", true},
    {"group_cell_sets_its_contacts_only", {}, {{u"Friends", 2}}, "11011", "11011", "11111", "11111", true},
    {"mixed_group_turns_all_on", {{"Bob", 3, 0}}, {{u"Friends", 3}}, "11111", "11111", "11111", "11111", true},
    {"all_contacts_row_turns_everyone_off", {}, {{u"** All contacts **", 4}}, "11110", "11110", "11110", "11110", true},
    {"mixed_all_contacts_row_turns_everyone_on",
     {{"Carol", 0, 0}, {"Erin", 0, 0}},
     {{u"** All contacts **", 0}},
     "11111", "11111", "11111", "11111", true},
    {"all_contacts_row_twice",
     {},
     {{u"** All contacts **", 1}, {u"** All contacts **", 1}},
     "11111", "11111", "11111", "11111", true},
    {"group_then_contact", {}, {{u"Work", 0}, {u"Erin", 1}}, "11111", "11111", "01111", "10111", true},
    {"click_on_a_name_changes_nothing", {}, {{u"Alice", -1}, {u"Friends", -1}}, "11111", "11111", "11111", "11111", false},
};

// Names each test after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(Cases, OutputGridClicks, ::testing::ValuesIn(clickCases),
                         [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(OutputGrid, GroupAndAllContactsCellsFollowAClickAtOnce)
{
    addPeople();
    openGrid();
    struct Step {
        const char16_t* row;
        int column;
        const char* friends;
        const char* work;
        const char* all;
    };
    // The steps build on each other and can't be reordered. Alice and Bob go off in column 0, and
    // turning Alice back on leaves Friends off until Bob follows. The click on Work then turns off
    // Carol, its only contact, so the last click on her restores Work and the top row.
    const Step steps[] = {
        {u"Alice", 0, "02345", "12345", "02345"},
        {u"Bob", 0, "02345", "12345", "02345"},
        {u"Alice", 0, "02345", "12345", "02345"},  // Bob is still off
        {u"Bob", 0, "12345", "12345", "12345"},
        {u"Work", 3, "12345", "12305", "12305"},
        {u"Carol", 3, "12345", "12345", "12345"},
    };
    for (const Step& step : steps) {
        click(step.row, step.column);
        EXPECT_EQ(cells(u"Friends"), step.friends);
        EXPECT_EQ(cells(u"Work"), step.work);
        EXPECT_EQ(cells(u"** All contacts **"), step.all);
    }
}

TEST_F(OutputGrid, WithNoContactListedTheAllContactsRowIsBlankAndAClickOnlyMarksThePage)
{
    add({"Zed", "PLAIN", nullptr});
    openGrid();
    // Zed is not listed, so there is no flag to sum up, and the row shows blanks instead of on or
    // off.
    EXPECT_EQ(cells(u"** All contacts **"), "-----");
    click(u"** All contacts **", 2);
    EXPECT_EQ(cells(u"** All contacts **"), "-----");
    EXPECT_TRUE(dialog->changed());
    ASSERT_TRUE(dialog->apply());
    EXPECT_EQ(storedFlags("Zed"), "?????");
}

TEST_F(OutputGrid, ASubcontactShowsWhatItInheritsAndApplyStoresItAsItsOwn)
{
    // Set before openGrid() loads the plug-in, so that metacontacts are there from its start.
    CompanionSet companions;
    companions.metacontacts = true;
    host.setCompanions(companions);
    ContactHandle meta = add({"Mia", "PLAIN", nullptr});
    ContactHandle sub = add({"Sam", "ICQ", nullptr});
    host.addMetacontact(meta, {sub}, sub);
    // The only flag stored in this test, and it belongs to the metacontact; whatever Sam shows is
    // inherited or a default.
    store({"Mia", 0, 0});
    openGrid();
    // Log kinds follow the metacontact; notification kinds are not inherited by default.
    EXPECT_EQ(cells(u"Sam"), "02000");
    ASSERT_TRUE(dialog->apply());
    // The digits 0 and 1 now stand for the shown cells "02000": the inherited History off and File
    // on become Sam's own settings.
    EXPECT_EQ(storedFlags("Sam"), "01000");
}

TEST_F(OutputGrid, AContactAddedWhileThePageIsOpenGetsItsCellsOrLeavesTheList)
{
    addPeople();
    // One flag off gives the top row a value other than "12345", so the checks after each addition
    // show that it still counts Alice.
    store({"Alice", 4, 0});
    openGrid();
    ASSERT_EQ(cells(u"** All contacts **"), "12340");

    // Added without a name yet, as a protocol adds one; the list shows it unnamed.
    host.database.addContact({"Nina", "ICQ"}, true);
    EXPECT_EQ(cells(u"(Unknown Contact)"), "12345") << "filled, not blank";
    EXPECT_EQ(cells(u"** All contacts **"), "12340") << "Alice still holds Speak off";
    host.database.addContact({"Otto", "PLAIN"}, true);
    size_t unnamed = 0;
    // Otto would have the same text as Nina, and findRow() stops at the first match, so the rows
    // are counted: 2 would mean that he stayed.
    for (const SimListRow& row : rows()) unnamed += row.text == u"(Unknown Contact)" ? 1 : 0;
    EXPECT_EQ(unnamed, 1u) << "the PLAIN contact leaves the list";
}

}  // namespace
