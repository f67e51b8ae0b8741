// The Windows simulator's options dialog and the host window classes a page
// uses: the colour picker, the contact-list control, the dialog that creates
// pages and sends them a property sheet's notifications, and the dialog
// translation. Pages here are the test's own, from templates built in memory.
#include "host/host_names.h"
#include "host/win32_options_dialog.h"
#include "host/win32_window_classes.h"
#include "support/host_fixture.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// A dialog template in memory, laid out as the resource compiler lays one out.

class DialogTemplate {
public:
    // Writes the template header in the order the dialog manager reads it: style, extended style,
    // item count, position and size, menu, class, title, then point size and face name. The
    // position and size are in dialog units, not pixels.
    DialogTemplate(DWORD style, short width, short height, const wchar_t* title)
    {
        // DS_SETFONT promises that a point size and face name follow the title. The two must go
        // together: with the flag and no font, the words of the first item would be read as one.
        putDword(style | DS_SETFONT);
        putDword(0);  // extended style
        // An index is kept rather than a pointer, because the vector may move its storage as it
        // grows.
        countAt_ = words_.size();
        words_.push_back(0);  // number of items, counted as they are added
        putShorts({0, 0, width, height});
        words_.push_back(0);  // no menu
        words_.push_back(0);  // the default dialog class
        putText(title);
        words_.push_back(8);
        putText(L"MS Shell Dlg");
    }

    // `type` is a class name, or one of the predefined class atoms below.
    DialogTemplate& add(const wchar_t* className, WORD type, WORD id, const wchar_t* text, short x, short y, short width,
                        short height, DWORD style)
    {
        // The title's length decides whether this pads. With "First page" the header takes 36
        // words and the first item starts at once. "Second page" is one character longer, which
        // makes 37, so one zero word goes in first.
        if (words_.size() % 2) words_.push_back(0);  // each item starts on a 32-bit boundary
        putDword(style | WS_CHILD | WS_VISIBLE);
        putDword(0);
        putShorts({x, y, width, height});
        words_.push_back(id);
        // A class given by name is stored as text. A predefined one is stored as the marker 0xFFFF
        // followed by its atom, and `type` is ignored when a name is given.
        if (className) {
            putText(className);
        } else {
            words_.push_back(0xFFFF);
            words_.push_back(type);
        }
        putText(text);
        words_.push_back(0);  // no creation data
        // The header's count must match the items written, since the dialog manager creates that
        // many controls and stops.
        ++words_[countAt_];
        return *this;
    }

    // The pointer leads into this object's own storage, so it holds only while the object lives
    // and no further item is added.
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

    static constexpr WORD BUTTON = 0x0080, EDIT = 0x0081, STATIC = 0x0082;

private:
    // The low word goes first, which is how a 32-bit value lies in memory on Windows, so the words
    // read back as one DWORD.
    void putDword(DWORD value)
    {
        words_.push_back(LOWORD(value));
        words_.push_back(HIWORD(value));
    }
    void putShorts(std::initializer_list<short> values)
    {
        for (short v : values) words_.push_back(static_cast<WORD>(v));
    }
    // A wchar_t is 16 bits on Windows, so one character fills one word. An empty string still
    // writes its terminator, which the format needs to find the next field.
    void putText(const wchar_t* text)
    {
        for (; *text; ++text) words_.push_back(*text);
        words_.push_back(0);
    }

    std::vector<WORD> words_;
    size_t countAt_ = 0;
};

// DS_CONTROL lets the page work as a child inside another dialog. WS_VISIBLE is left out, so a
// page starts hidden.
constexpr DWORD PAGE_STYLE = DS_CONTROL | WS_CHILD;

// Gives at most 255 characters and cuts longer text. A null window leaves the zeroed buffer alone
// and gives an empty string.
std::wstring windowText(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

std::wstring classOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// ---------------------------------------------------------------------------
// A parent window that keeps every notification its controls send.

struct Notification {
    // Both records are copied by value, because the one a sender points to need not outlive its
    // message.
    NMHDR header;
    ListNotifyRecord list;  // filled when the sender is a contact-list control
};
// Global, because the window procedure has no object to reach. It carries over from one test to
// the next, so it has to be cleared before the action whose notifications are counted.
std::vector<Notification> notifications;

LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        Notification n{};
        n.header = *reinterpret_cast<const NMHDR*>(lParam);
        // The longer record is read only when the sender's class is the contact list's. Another
        // control may pass a bare NMHDR, and reading a ListNotifyRecord there would run past its
        // end.
        if (classOf(n.header.hwndFrom) == CONTACT_LIST_CLASS) n.list = *reinterpret_cast<const ListNotifyRecord*>(lParam);
        notifications.push_back(n);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Gives a new hidden window each time, without an owner. The caller destroys it, and its child
// controls go with it.
HWND createParent()
{
    // The static makes registration happen once per process, on the first call. Registering the
    // same class name a second time would fail.
    static const bool registered = [] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = parentProc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"SimOptionsTestParent";
        return RegisterClassExW(&type) != 0;
    }();
    (void)registered;
    return CreateWindowExW(0, L"SimOptionsTestParent", L"parent", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Notification codes are unsigned in NMHDR but often defined as negative numbers. The cast to int
// lets them compare equal to the constants.
std::vector<int> codesOf(const std::vector<Notification>& list)
{
    std::vector<int> codes;
    for (const Notification& n : list) codes.push_back(static_cast<int>(n.header.code));
    return codes;
}

// ---------------------------------------------------------------------------
// ColourPicker

class SimColourPicker : public HostFixture {
protected:
    HWND parent = nullptr;
    void SetUp() override
    {
        HostFixture::SetUp();
        parent = createParent();
    }
    void TearDown() override
    {
        // The window goes before the host is torn down, so the controls in it are destroyed while
        // the host still exists.
        DestroyWindow(parent);
        HostFixture::TearDown();
    }
    // Each call creates another picker. Nothing keeps the handles for cleanup: the pickers are
    // children of `parent` and are destroyed with it.
    HWND picker() const
    {
        return CreateWindowExW(0, COLOUR_PICKER_CLASS, L"", WS_CHILD | WS_VISIBLE, 0, 0, 35, 14, parent, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
};

TEST_F(SimColourPicker, GivesBackTheColourItWasGiven)
{
    struct Case {
        const char* name;
        COLORREF colour;
    };
    // One picker goes through these in order, so a case also shows that the colour before it was
    // replaced. Black after white would fail if zero were taken as "no colour".
    const Case cases[] = {
        {"white", 0xFFFFFF}, {"black-after-white", 0x000000}, {"mixed", 0x123456}, {"high-byte-kept", 0x01FF8000},
    };
    HWND one = picker();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(SendMessageW(one, COLOUR_PICKER_GET, 0, 0), 0) << "a new picker holds black";
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessageW(one, COLOUR_PICKER_SET, 0, static_cast<LPARAM>(c.colour)), 0) << c.name;
        // The message result is wider than a COLORREF on 64-bit Windows, so it is cut to 32 bits
        // before comparing.
        EXPECT_EQ(static_cast<COLORREF>(SendMessageW(one, COLOUR_PICKER_GET, 0, 0)), c.colour) << c.name;
    }
}

TEST_F(SimColourPicker, EachPickerHoldsItsOwnColourAndSendsNothing)
{
    HWND first = picker();
    HWND second = picker();
    // Clears what earlier tests may have left, so that the list being empty below speaks only of
    // the two sets that follow.
    notifications.clear();
    SendMessageW(first, COLOUR_PICKER_SET, 0, 0x0000FF);
    SendMessageW(second, COLOUR_PICKER_SET, 0, 0xFF0000);
    EXPECT_EQ(SendMessageW(first, COLOUR_PICKER_GET, 0, 0), 0x0000FF);
    EXPECT_EQ(SendMessageW(second, COLOUR_PICKER_GET, 0, 0), 0xFF0000);
    EXPECT_TRUE(notifications.empty()) << "setting a colour by program is no user change";
    // It paints without failing, enabled or not.
    EXPECT_TRUE(UpdateWindow(first));
    EnableWindow(first, FALSE);
    EXPECT_TRUE(RedrawWindow(first, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
}

// ---------------------------------------------------------------------------
// CListControl

class SimContactList : public HostFixture {
protected:
    HWND parent = nullptr;
    HWND list = nullptr;
    // Database handles by name. These are not the control's items; itemOf turns one into the
    // other.
    std::map<std::string, ContactHandle> contacts;

    void SetUp() override
    {
        HostFixture::SetUp();
        notifications.clear();
        struct Person {
            const char* name;
            // A backslash separates levels: Cid's "Friends\\School" puts a School group inside the
            // Friends group that Bob is in.
            const char16_t* group;  // null: no group setting
            bool hidden;
        };
        const Person people[] = {
            {"Ann", nullptr, false},      {"Bob", u"Friends", false}, {"Cid", u"Friends\\School", false},
            {"Dee", u"Work", false},      {"Eve", u"Work", true},
        };
        // The contacts and their settings are stored before the control is created, so the rows it
        // starts with come from them.
        for (const Person& p : people) {
            ContactHandle contact = addContact(p.name, "ICQ");
            if (p.group) host.database.write(contact, "CList", "Group", StoredValue::wideText(p.group));
            if (p.hidden) host.database.write(contact, "CList", "Hidden", StoredValue::byte(1));
            contacts[p.name] = contact;
        }
        parent = createParent();
        // The menu argument of a child window is its control id, so 1079 is what comes back as
        // idFrom in its notifications.
        list = CreateWindowExW(WS_EX_CLIENTEDGE, CONTACT_LIST_CLASS, L"", WS_CHILD | WS_VISIBLE | 0x01F0, 0, 0, 300, 240,
                               parent, reinterpret_cast<HMENU>(1079), GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        HostFixture::TearDown();
    }

    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return SendMessageW(list, message, wParam, lParam); }
    // Gives 0 for a contact the control has no item for, as with a hidden one. A name that SetUp
    // did not add makes `at` throw.
    WPARAM itemOf(const std::string& name) const { return static_cast<WPARAM>(send(LIST_FIND_CONTACT, reinterpret_cast<WPARAM>(contacts.at(name)))); }

    // The text of every row shown, by item, for naming what navigation finds.
    std::map<WPARAM, std::string> namesByItem() const
    {
        std::map<WPARAM, std::string> out;
        for (const SimListRow& row : simContactListRows(list))
            out[reinterpret_cast<WPARAM>(row.item)] = std::string(row.text.begin(), row.text.end());
        return out;
    }
    // Looks only through the rows in view and gives 0 when none matches, so an item hidden from
    // view cannot be found by name. Names are expected to be unique; of two equal ones the lower
    // item value wins.
    WPARAM rowNamed(const std::string& name) const
    {
        for (const auto& entry : namesByItem())
            if (entry.second == name) return entry.first;
        return 0;
    }
    // Two spaces stand for one level, so Cid at depth 2 reads "    Cid". Comparing these strings
    // checks order and nesting at once.
    std::vector<std::string> shownRows() const
    {
        std::vector<std::string> out;
        for (const SimListRow& row : simContactListRows(list))
            out.push_back(std::string(row.depth * 2, ' ') + std::string(row.text.begin(), row.text.end()));
        return out;
    }
    // A null parent puts the row at the top level. `size` can be given wrongly on purpose to see
    // the record refused, which shows as a result of 0.
    WPARAM addInfoRow(const wchar_t* text, HANDLE parentGroup = nullptr, int size = sizeof(ListInfoRowRecord)) const
    {
        ListInfoRowRecord record{};
        record.cbSize = size;
        record.text = text;
        record.parentGroup = parentGroup;
        record.flags = LIST_INFO_GROUP_FONT;
        return static_cast<WPARAM>(send(LIST_ADD_INFO_ROW, 0, reinterpret_cast<LPARAM>(&record)));
    }
};

TEST_F(SimContactList, ListsTheDatabasesGroupsAndContactsButNotHiddenOnes)
{
    // On each level groups come before contacts: School before Bob inside Friends, and Ann, who
    // has no group, after Work. Eve belongs to Work but is left out.
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"Friends", "  School", "    Cid", "  Bob", "Work", "  Dee", "Ann"}));
    EXPECT_EQ(send(LIST_GET_ITEM_TYPE, itemOf("Ann")), LIST_ITEM_CONTACT);
    EXPECT_EQ(send(LIST_GET_ITEM_TYPE, rowNamed("Friends")), LIST_ITEM_GROUP);
    EXPECT_EQ(itemOf("Eve"), 0u) << "hidden, and the control does not show hidden contacts";
    EXPECT_EQ(send(LIST_FIND_CONTACT, 0), 0);
    EXPECT_EQ(send(LIST_GET_ITEM_TYPE, 12345), LIST_ITEM_INVALID);
    EXPECT_NE(itemOf("Ann"), reinterpret_cast<WPARAM>(contacts["Ann"])) << "an item is the control's, not the contact handle";
}

// Walks from a named row by one code at a time. The sibling, contact and group codes stay on the
// level they start from and do not descend into groups.
TEST_F(SimContactList, NavigationWalksTheTree)
{
    struct Case {
        const char* name;
        WPARAM code;
        const char* from;  // a row's text; null: no item
        const char* found;  // null: nothing
    };
    // Two cases show the level rule. From Friends the next contact is Ann, passing over Work
    // without looking at Dee inside it. From Bob there is none, although Ann stands further down
    // the list.
    const Case cases[] = {
        {"root", LIST_NEXT_ROOT, nullptr, "Friends"},
        {"child-of-group", LIST_NEXT_CHILD, "Friends", "School"},
        {"child-of-subgroup", LIST_NEXT_CHILD, "School", "Cid"},
        {"child-of-contact", LIST_NEXT_CHILD, "Bob", nullptr},
        {"parent-of-contact", LIST_NEXT_PARENT, "Cid", "School"},
        {"parent-of-subgroup", LIST_NEXT_PARENT, "School", "Friends"},
        {"parent-at-top", LIST_NEXT_PARENT, "Friends", nullptr},
        {"next-sibling-group", LIST_NEXT_SIBLING, "Friends", "Work"},
        {"next-sibling-crosses-to-contacts", LIST_NEXT_SIBLING, "Work", "Ann"},
        {"next-sibling-at-end", LIST_NEXT_SIBLING, "Ann", nullptr},
        {"previous-sibling", LIST_NEXT_PREVIOUS, "Ann", "Work"},
        {"next-contact-skips-groups", LIST_NEXT_CONTACT, "Friends", "Ann"},
        {"next-contact-stays-in-its-group", LIST_NEXT_CONTACT, "School", "Bob"},
        {"next-contact-none-after-last", LIST_NEXT_CONTACT, "Bob", nullptr},
        {"next-group", LIST_NEXT_GROUP, "Friends", "Work"},
        {"next-group-none-after-last", LIST_NEXT_GROUP, "Work", nullptr},
        {"next-group-from-contact-looks-forward-only", LIST_NEXT_GROUP, "Ann", nullptr},
        {"previous-group", LIST_NEXT_PREVIOUS_GROUP, "Ann", "Work"},
        {"previous-contact-none-before", LIST_NEXT_PREVIOUS_CONTACT, "Ann", nullptr},
        {"unknown-code", 9, "Friends", nullptr},
        {"no-item", LIST_NEXT_SIBLING, nullptr, nullptr},
    };
    std::map<WPARAM, std::string> names = namesByItem();
    for (const Case& c : cases) {
        LPARAM from = c.from ? static_cast<LPARAM>(rowNamed(c.from)) : 0;
        auto found = static_cast<WPARAM>(send(LIST_GET_NEXT_ITEM, c.code, from));
        // An item that is not a row in view gets an empty name from the map, which matches no
        // expected text, so a wrong answer fails instead of passing as "(none)".
        EXPECT_EQ(found ? names[found] : "(none)", c.found ? c.found : "(none)") << c.name;
    }
}

TEST_F(SimContactList, AnInformationRowComesFirstOnItsLevel)
{
    // Added after the tree was built and still first, so the walks below start in front of all the
    // groups. The next contact from here is Ann, after both top-level groups.
    WPARAM all = addInfoRow(L"** All contacts **");
    ASSERT_NE(all, 0u);
    EXPECT_EQ(send(LIST_GET_ITEM_TYPE, all), LIST_ITEM_INFO);
    EXPECT_EQ(static_cast<WPARAM>(send(LIST_GET_NEXT_ITEM, LIST_NEXT_ROOT)), all);
    EXPECT_EQ(static_cast<WPARAM>(send(LIST_GET_NEXT_ITEM, LIST_NEXT_GROUP, all)), rowNamed("Friends"));
    EXPECT_EQ(static_cast<WPARAM>(send(LIST_GET_NEXT_ITEM, LIST_NEXT_CONTACT, all)), itemOf("Ann"));

    WPARAM work = rowNamed("Work");
    WPARAM inWork = addInfoRow(L"note", reinterpret_cast<HANDLE>(work));
    EXPECT_EQ(static_cast<WPARAM>(send(LIST_GET_NEXT_ITEM, LIST_NEXT_CHILD, work)), inWork);
    EXPECT_EQ(static_cast<WPARAM>(send(LIST_GET_NEXT_ITEM, LIST_NEXT_PARENT, inWork)), work);
    EXPECT_EQ(shownRows().front(), "** All contacts **");

    // A refused record gives item 0, whether its size is wrong or its parent is a contact, which
    // cannot hold rows.
    EXPECT_EQ(addInfoRow(L"bad size", nullptr, 16), 0u);
    EXPECT_EQ(addInfoRow(L"under a contact", reinterpret_cast<HANDLE>(itemOf("Ann"))), 0u);
}

TEST_F(SimContactList, CellImagesAreKeptPerItemAndColumn)
{
    send(LIST_SET_CELL_COLUMNS, 5);
    WPARAM ann = itemOf("Ann"), bob = itemOf("Bob"), friends = rowNamed("Friends");
    for (int column = 0; column < 5; ++column) {
        // 0xFF is the answer for a blank cell. It has to differ from 0, which is a real image
        // index, as Bob's column 2 shows below.
        EXPECT_EQ(send(LIST_GET_CELL_IMAGE, ann, column), 0xFF) << "blank until set, column " << column;
        // The low word is the column and the high word the image. Image column + 1 makes the two
        // differ, so a control that swapped them or mixed up columns would be caught.
        send(LIST_SET_CELL_IMAGE, ann, MAKELPARAM(column, column + 1));
    }
    send(LIST_SET_CELL_IMAGE, bob, MAKELPARAM(2, 0));
    send(LIST_SET_CELL_IMAGE, friends, MAKELPARAM(4, 0xFF));
    struct Case {
        const char* name;
        WPARAM item;
        int column;
        LRESULT image;
    };
    // Asking for no item, or for column 40 when there are 5, answers blank as an unset cell does.
    const Case cases[] = {
        {"ann-0", ann, 0, 1}, {"ann-2", ann, 2, 3}, {"ann-4", ann, 4, 5},  {"bob-2", bob, 2, 0},
        {"bob-untouched", bob, 1, 0xFF}, {"group-blank", friends, 4, 0xFF}, {"no-item", 0, 0, 0xFF},
        {"column-out-of-range", ann, 40, 0xFF},
    };
    for (const Case& c : cases) EXPECT_EQ(send(LIST_GET_CELL_IMAGE, c.item, c.column), c.image) << c.name;

    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 3);
    EXPECT_EQ(send(LIST_GET_CELL_IMAGE_LIST), 0);
    send(LIST_SET_CELL_IMAGE_LIST, 0, reinterpret_cast<LPARAM>(images));
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(send(LIST_GET_CELL_IMAGE_LIST)), images);
    EXPECT_TRUE(RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW)) << "paints cells from the list";
    // The control is destroyed first, so that destroying the image list afterwards can only
    // succeed if the control did not do it already.
    DestroyWindow(list);
    EXPECT_TRUE(ImageList_Destroy(images)) << "the control leaves the image list to its owner";
}

TEST_F(SimContactList, HitTestingNamesTheRowAndTheCell)
{
    send(LIST_SET_CELL_COLUMNS, 5);
    // Row height, cell width and margin are asked from the control, so the points below follow its
    // layout instead of fixed pixels.
    SimListLook look = simContactListLook(list);
    RECT client;
    GetClientRect(list, &client);
    const int rowHeight = look.rowHeight, cell = look.cellWidth, width = client.right;
    const int middle = rowHeight / 2;
    struct Case {
        const char* name;
        int x, y;
        const char* row;  // null: no item
        DWORD flag;
        int column;  // for LIST_HIT_CELL
    };
    // Rows: Friends, School, Cid, Bob, Work, Dee, Ann.
    const Case cases[] = {
        {"first-cell", width - 5 * cell + 1, middle, "Friends", LIST_HIT_CELL, 0},
        {"last-cell", width - 1, 3 * rowHeight + middle, "Bob", LIST_HIT_CELL, 4},
        {"middle-cell", width - 3 * cell + cell / 2, 6 * rowHeight + middle, "Ann", LIST_HIT_CELL, 2},
        {"name", look.leftMargin + 14 + 2, 6 * rowHeight + middle, "Ann", LIST_HIT_LABEL, 0},
        {"between-name-and-cells", width - 5 * cell - 2, 6 * rowHeight + middle, "Ann", LIST_HIT_SPACE, 0},
        {"under-the-rows", 20, 7 * rowHeight + 1, nullptr, LIST_HIT_NOWHERE, 0},
        {"left-of-the-control", -1, middle, nullptr, LIST_HIT_TO_LEFT, 0},
        {"below-the-control", 20, client.bottom, nullptr, LIST_HIT_BELOW, 0},
    };
    for (const Case& c : cases) {
        // Starts from a value that is not zero, so flags the control never wrote are not mistaken
        // for an empty answer.
        DWORD flags = 0xDEADBEEF;
        auto item = static_cast<WPARAM>(send(LIST_HIT_TEST, reinterpret_cast<WPARAM>(&flags), MAKELPARAM(c.x, c.y)));
        EXPECT_EQ(item, c.row ? rowNamed(c.row) : 0u) << c.name;
        // Only the low word is compared as the kind of hit. The column is read separately, and
        // only for a cell hit, where it means something.
        EXPECT_EQ(flags & 0xFFFF, c.flag) << c.name;
        if (c.flag == LIST_HIT_CELL) {
            EXPECT_EQ(listHitColumn(flags), c.column) << c.name;
        }
    }
    EXPECT_EQ(static_cast<WPARAM>(send(LIST_HIT_TEST, 0, MAKELPARAM(width - 1, middle))), rowNamed("Friends"))
        << "the flags are optional";

    send(LIST_SET_CELL_COLUMNS, 0);
    DWORD flags = 0;
    // The same point was in the last cell of Friends a moment ago. With no columns the row reaches
    // to the edge.
    send(LIST_HIT_TEST, reinterpret_cast<WPARAM>(&flags), MAKELPARAM(width - 1, middle));
    EXPECT_FALSE(flags & LIST_HIT_CELL) << "without cell columns there are no cells";
}

// Presses and releases the button at one point and compares the single notification that the
// parent kept.
TEST_F(SimContactList, AClickTellsTheParentTheItemTheColumnAndThePoint)
{
    send(LIST_SET_CELL_COLUMNS, 5);
    SimListLook look = simContactListLook(list);
    RECT client;
    GetClientRect(list, &client);
    struct Case {
        const char* name;
        int x, y;
        const char* row;
        int column;
    };
    // The first point is 2 cell widths less 3 pixels from the right edge, which is column 5 - 2 =
    // 3. A column of -1 means the click was not on a cell.
    const Case cases[] = {
        {"on-bob-popup-cell", client.right - 2 * look.cellWidth + 3, 3 * look.rowHeight + 4, "Bob", 3},
        {"on-bob-name", look.leftMargin + 16, 3 * look.rowHeight + 4, "Bob", -1},
        {"under-the-rows", 20, 7 * look.rowHeight + 4, nullptr, -1},
    };
    for (const Case& c : cases) {
        notifications.clear();
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
        // The press and the release must make one notification between them. This has to stop the
        // test on failure, because front() below needs an entry.
        ASSERT_EQ(codesOf(notifications), std::vector<int>{LIST_NOTIFY_CLICK}) << c.name;
        const Notification& n = notifications.front();
        EXPECT_EQ(n.header.hwndFrom, list) << c.name;
        EXPECT_EQ(n.header.idFrom, 1079u) << c.name;
        // A click under the rows is still reported, with a null item.
        EXPECT_EQ(reinterpret_cast<WPARAM>(n.list.item), c.row ? rowNamed(c.row) : 0u) << c.name;
        EXPECT_EQ(n.list.column, c.column) << c.name;
        EXPECT_EQ(n.list.point.x, c.x) << c.name;
        EXPECT_EQ(n.list.point.y, c.y) << c.name;
        // The flags and the column must agree: the cell flag is set exactly when a column is
        // given.
        EXPECT_EQ((n.list.hitFlags & LIST_HIT_CELL) != 0, c.column >= 0) << c.name;
    }
}

// Items below a deleted group stop being found by contact, and the group's old item value turns
// invalid.
TEST_F(SimContactList, DeletingAGroupTakesEverythingBelowIt)
{
    WPARAM friends = rowNamed("Friends");
    send(LIST_DELETE_ITEM, friends);
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"Work", "  Dee", "Ann"}));
    EXPECT_EQ(itemOf("Bob"), 0u);
    EXPECT_EQ(itemOf("Cid"), 0u);
    EXPECT_EQ(send(LIST_GET_ITEM_TYPE, friends), LIST_ITEM_INVALID);
    send(LIST_DELETE_ITEM, itemOf("Ann"));
    // With Ann gone nothing follows Work on the top level. Dee, inside Work, is not an answer.
    EXPECT_EQ(static_cast<WPARAM>(send(LIST_GET_NEXT_ITEM, LIST_NEXT_CONTACT, rowNamed("Work"))), 0u);
}

TEST_F(SimContactList, ShowingHiddenContactsRebuildsAndTellsTheParent)
{
    WPARAM ann = itemOf("Ann");
    send(LIST_SET_CELL_COLUMNS, 5);
    // Sets a cell only so that the rebuild below has something to clear.
    send(LIST_SET_CELL_IMAGE, ann, MAKELPARAM(0, 1));
    // The control acts on the style change itself; no other message is sent to make it rebuild.
    SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) | LIST_STYLE_SHOW_HIDDEN);
    EXPECT_EQ(codesOf(notifications), std::vector<int>{LIST_NOTIFY_REBUILT});
    EXPECT_NE(itemOf("Eve"), 0u);
    EXPECT_EQ(static_cast<WPARAM>(send(LIST_GET_NEXT_ITEM, LIST_NEXT_PARENT, itemOf("Eve"))), rowNamed("Work"));
    // Items stay valid over a rebuild while cell images do not, so a page must fill the cells
    // again when it gets this notification but may keep the items it holds.
    EXPECT_EQ(itemOf("Ann"), ann) << "a contact keeps its item through a rebuild";
    EXPECT_EQ(send(LIST_GET_CELL_IMAGE, ann, 0), 0xFF) << "a rebuild leaves the cells for the page to fill";

    notifications.clear();
    SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) | LIST_STYLE_SHOW_HIDDEN);
    EXPECT_TRUE(notifications.empty()) << "setting the bit again changes nothing";
    SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) & ~LIST_STYLE_SHOW_HIDDEN);
    // The list was just seen empty, so this one notification comes from clearing the bit.
    EXPECT_EQ(codesOf(notifications), std::vector<int>{LIST_NOTIFY_REBUILT});
    EXPECT_EQ(itemOf("Eve"), 0u);
}

TEST_F(SimContactList, EmptyGroupsAreLeftOutOfViewWhenAsked)
{
    // Dee is the only contact of Work in view, since Eve is hidden, so deleting her leaves the
    // group empty.
    send(LIST_DELETE_ITEM, itemOf("Dee"));
    EXPECT_EQ(shownRows().at(4), "Work");
    send(LIST_SET_HIDE_EMPTY_GROUPS, 1);
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"Friends", "  School", "    Cid", "  Bob", "Ann"}));
    // Work is reached by navigation from Friends, because rowNamed sees only rows in view and
    // would give 0.
    WPARAM work = static_cast<WPARAM>(send(LIST_GET_NEXT_ITEM, LIST_NEXT_GROUP, rowNamed("Friends")));
    EXPECT_EQ(send(LIST_GET_ITEM_TYPE, work), LIST_ITEM_GROUP) << "out of view, still in the tree";
}

// Nothing is sent to the control to refresh it here: the writes to the database alone must change
// the tree and notify the parent.
TEST_F(SimContactList, DatabaseChangesReachTheListAndItsParent)
{
    send(LIST_SET_CELL_COLUMNS, 5);
    WPARAM ann = itemOf("Ann");
    send(LIST_SET_CELL_IMAGE, ann, MAKELPARAM(3, 4));

    ContactHandle fay = host.database.addContact({"Fay", "ICQ"}, true);
    // Stops the test when the count is wrong, because the entry is read by index below.
    ASSERT_EQ(codesOf(notifications), std::vector<int>{LIST_NOTIFY_NEW_CONTACT});
    WPARAM fayItem = static_cast<WPARAM>(send(LIST_FIND_CONTACT, reinterpret_cast<WPARAM>(fay)));
    EXPECT_NE(fayItem, 0u);
    EXPECT_EQ(reinterpret_cast<WPARAM>(notifications[0].list.item), fayItem);

    notifications.clear();
    // SetUp stored groups as wide text and this one is UTF-8, so the control has to read both
    // kinds.
    host.database.write(contacts["Ann"], "CList", "Group", StoredValue::utf8Text("Work"));
    ASSERT_EQ(codesOf(notifications), std::vector<int>{LIST_NOTIFY_CONTACT_MOVED});
    EXPECT_EQ(reinterpret_cast<WPARAM>(notifications[0].list.item), ann);
    EXPECT_EQ(itemOf("Ann"), ann);
    EXPECT_EQ(static_cast<WPARAM>(send(LIST_GET_NEXT_ITEM, LIST_NEXT_PARENT, ann)), rowNamed("Work"));
    EXPECT_EQ(send(LIST_GET_CELL_IMAGE, ann, 3), 4) << "a moved contact keeps its cells";

    notifications.clear();
    // A contact that stops being hidden is announced as a new one, because it had no item until
    // now.
    host.database.write(contacts["Eve"], "CList", "Hidden", StoredValue::byte(0));
    EXPECT_EQ(codesOf(notifications), std::vector<int>{LIST_NOTIFY_NEW_CONTACT});
    EXPECT_NE(itemOf("Eve"), 0u);
    // The setting has the same name but belongs to another module, so Bob has to stay where he is.
    host.database.write(contacts["Bob"], "Kestrine", "Group", StoredValue::utf8Text("Work"));
    EXPECT_EQ(static_cast<WPARAM>(send(LIST_GET_NEXT_ITEM, LIST_NEXT_PARENT, itemOf("Bob"))), rowNamed("Friends"))
        << "only the contact list's own settings move a contact";
}

TEST_F(SimContactList, AnOptionsChangeRestoresTheHostsLookAndTellsTheParent)
{
    // These values only need to differ from the host's own look, so that the reset below can be
    // seen.
    send(LIST_SET_BACKGROUND_COLOUR, 0x00ABCDEF);
    send(LIST_SET_LEFT_MARGIN, 4);
    send(LIST_SET_INDENT, 10);
    send(LIST_SET_HIDE_EMPTY_GROUPS, 1);
    send(LIST_SET_TEXT_COLOUR, 18, 0x00123456);
    send(LIST_SET_GREY_OUT_FLAGS, 7);
    SimListLook set = simContactListLook(list);
    EXPECT_EQ(set.background, 0x00ABCDEFu);
    EXPECT_EQ(set.leftMargin, 4);
    EXPECT_EQ(set.indent, 10);
    EXPECT_TRUE(set.hideEmptyGroups);
    EXPECT_EQ(set.textColours[18], 0x00123456u);
    EXPECT_EQ(set.greyOutFlags, 7u);

    simContactListOptionsChanged();
    // One notification in all: the look changes made by message above told the parent nothing.
    EXPECT_EQ(codesOf(notifications), std::vector<int>{LIST_NOTIFY_OPTIONS_CHANGED});
    SimListLook reset = simContactListLook(list);
    // Compared as "no longer the value set", so the host's default colours are not fixed here.
    EXPECT_NE(reset.background, 0x00ABCDEFu);
    EXPECT_EQ(reset.leftMargin, 0);
    EXPECT_FALSE(reset.hideEmptyGroups);
    EXPECT_NE(reset.textColours[18], 0x00123456u);
}

// ---------------------------------------------------------------------------
// The options dialog

struct PageLog {
    int initDialogs = 0;
    int destroys = 0;
    std::vector<NMHDR> applies;
    // Starts at a value other than the 0 that a real notification brings, so a page that was never
    // asked cannot pass.
    WPARAM applyWParam = 99;
    // The one field the test sets and the page reads: what the page answers to PSN_APPLY.
    LONG_PTR applyResult = PSNRET_NOERROR;
};
// One log for each instance of testPageProc. A dialog procedure is a plain function, so it finds
// its log by its template number.
PageLog pageLogs[2];

template <int N>
INT_PTR CALLBACK testPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PageLog& log = pageLogs[N];
    switch (message) {
    case WM_INITDIALOG: ++log.initDialogs; return TRUE;
    case WM_COMMAND:
        // The page's button reports a change to the parent window, as a page in a property sheet
        // does. That is how a click reaches the dialog's changed state.
        if (LOWORD(wParam) == 1006) SendMessageW(GetParent(window), PSM_CHANGED, 0, 0);
        return TRUE;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The page is also the parent of its controls, so their notifications arrive here too and
        // are left unhandled.
        if (header->code != static_cast<UINT>(PSN_APPLY)) return FALSE;
        log.applies.push_back(*header);
        log.applyWParam = wParam;
        // A dialog procedure's return value only says whether it handled the message. The answer
        // itself has to be stored in DWLP_MSGRESULT, or the sender would not see a refusal.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, log.applyResult);
        return TRUE;
    }
    case WM_DESTROY: ++log.destroys; return FALSE;
    default: return FALSE;
    }
}

// Both custom controls are named by class, so creating a page depends on those classes being
// registered. Control 1011 carries a text for which no translation is loaded.
DialogTemplate testPageTemplate(const wchar_t* title)
{
    DialogTemplate page(PAGE_STYLE, 200, 100, title);
    page.add(nullptr, DialogTemplate::BUTTON, 1006, L"Preview", 10, 10, 50, 14, BS_PUSHBUTTON | WS_TABSTOP)
        .add(nullptr, DialogTemplate::STATIC, 1010, L"Keep", 10, 30, 60, 8, SS_LEFT)
        .add(nullptr, DialogTemplate::STATIC, 1011, L"Untranslated", 10, 40, 60, 8, SS_LEFT)
        .add(COLOUR_PICKER_CLASS, 0, 1004, L"", 80, 10, 35, 14, WS_TABSTOP)
        .add(CONTACT_LIST_CLASS, 0, 1079, L"", 80, 30, 110, 60, WS_TABSTOP | 0x01F0);
    return page;
}

// What the test's "Opt/Initialise" handler adds, as a plug-in would.
struct PageToAdd {
    const char* title;
    PageDialogProc procedure;
};
// Global, because the hook is a plain function without an object. SetUp fills it before the
// options are opened.
std::vector<PageToAdd> pagesToAdd;

int HOSTAPI addTestPages(WParam dialog, LParam)
{
    for (const PageToAdd& page : pagesToAdd) {
        OptionsPageRecord record;
        // Clears the fields that are not set below, so the service does not read stray stack
        // contents.
        std::memset(&record, 0, sizeof record);
        record.cbSize = sizeof record;
        record.title = page.title;
        record.group = "Tests";
        record.dialogProc = page.procedure;
        record.dialogTemplate = MAKEINTRESOURCEA(4242);  // in no module: the test gives its template
        // Another module than the one that registered the host's classes: only global classes are found.
        record.instance = GetModuleHandleW(L"kernel32.dll");
        record.flags = 4;
        // The event's first argument is handed on unchanged, because it tells the service which
        // opening of the dialog the page belongs to.
        SimHost::instance().services.call(hostnames::OPT_ADD_PAGE, dialog, reinterpret_cast<LParam>(&record));
    }
    return 0;
}

class SimOptionsDialogTest : public HostFixture {
protected:
    // Kept as members so that the templates outlive the dialogs made in a test body. The pages
    // hold only pointers into them.
    DialogTemplate first = testPageTemplate(L"First page");
    DialogTemplate second = testPageTemplate(L"Second page");

    void SetUp() override
    {
        HostFixture::SetUp();
        // The logs are global and would otherwise carry counts from the test before. A test that
        // wants another apply result must set it after this.
        for (PageLog& log : pageLogs) log = PageLog();
        pagesToAdd = {{"First", reinterpret_cast<PageDialogProc>(&testPageProc<0>)},
                      {"Second", reinterpret_cast<PageDialogProc>(&testPageProc<1>)}};
        // The hook has to be in place before openOptions, which collects its pages through this
        // event.
        host.services.hook(hostnames::EV_OPT_INITIALISE, addTestPages);
    }

    std::vector<SimOptionsPage> openedPages()
    {
        std::vector<SimOptionsPage> pages = host.openOptions();
        // With any other number of pages nothing is replaced, so the index below stays in range
        // and the caller's own checks show the mismatch.
        if (pages.size() == 2) {
            pages[0].templateInMemory = first.get();
            pages[1].templateInMemory = second.get();
        }
        return pages;
    }
};

TEST_F(SimOptionsDialogTest, CreatesEveryAddedPageFromItsTemplateWithItsProcedure)
{
    std::vector<SimOptionsPage> pages = openedPages();
    ASSERT_EQ(pages.size(), 2u);
    SimOptionsDialog dialog(pages);
    ASSERT_NE(dialog.window(), nullptr);
    EXPECT_FALSE(IsWindowVisible(dialog.window())) << "hidden until a page is shown";
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        HWND page = dialog.pageWindow(i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(GetParent(page), dialog.window());
        EXPECT_EQ(pageLogs[i].initDialogs, 1);
        // The class names are written out, so a change to the constants used in the template would
        // show here.
        EXPECT_EQ(classOf(GetDlgItem(page, 1004)), L"ColourPicker");
        EXPECT_EQ(classOf(GetDlgItem(page, 1079)), L"CListControl");
        EXPECT_EQ(windowText(GetDlgItem(page, 1006)), L"Preview");
        EXPECT_FALSE(IsWindowVisible(page));
    }
    EXPECT_EQ(windowText(dialog.pageWindow(1)), L"Second page");
    EXPECT_TRUE(host.transcript.entriesOfKind("options-page-failed").empty());
}

// The header must look like one from a property sheet: sent by the dialog window itself, with an
// id of 0 in both the header and wParam.
TEST_F(SimOptionsDialogTest, ApplySendsPsnApplyFromTheSheetToEveryPage)
{
    SimOptionsDialog dialog(openedPages());
    EXPECT_TRUE(dialog.apply());
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(pageLogs[i].applies.size(), 1u);
        EXPECT_EQ(pageLogs[i].applies[0].hwndFrom, dialog.window());
        EXPECT_EQ(pageLogs[i].applies[0].idFrom, 0u);
        EXPECT_EQ(pageLogs[i].applyWParam, 0u);
    }
}

TEST_F(SimOptionsDialogTest, PsmChangedFromAPageMarksTheDialogChangedUntilApplied)
{
    SimOptionsDialog dialog(openedPages());
    EXPECT_FALSE(dialog.changed()) << "opening pages changes nothing";
    HWND page = dialog.pageWindow(1);
    // Sends what a button sends when clicked. The page then passes PSM_CHANGED up to the dialog.
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(1006, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 1006)));
    EXPECT_TRUE(dialog.changed());
    EXPECT_TRUE(dialog.apply());
    EXPECT_FALSE(dialog.changed());
}

TEST_F(SimOptionsDialogTest, APageRefusingApplyEndsTheRound)
{
    // Set before the dialog exists, and on the first page, so that the second shows whether the
    // round went on.
    pageLogs[0].applyResult = PSNRET_INVALID;
    SimOptionsDialog dialog(openedPages());
    SendMessageW(dialog.window(), PSM_CHANGED, 0, 0);
    EXPECT_FALSE(dialog.apply());
    EXPECT_EQ(pageLogs[0].applies.size(), 1u);
    EXPECT_TRUE(pageLogs[1].applies.empty());
    // A refused round keeps the change pending, so the user can correct the page and apply again.
    EXPECT_TRUE(dialog.changed());
}

TEST_F(SimOptionsDialogTest, ClosingDestroysEveryPage)
{
    std::vector<HWND> windows;
    {
        SimOptionsDialog dialog(openedPages());
        // The handles are taken while the dialog is open, because pageWindow gives null once it is
        // closed.
        windows = {dialog.pageWindow(0), dialog.pageWindow(1), dialog.window()};
        dialog.close();
        EXPECT_EQ(pageLogs[0].destroys, 1);
        EXPECT_EQ(pageLogs[1].destroys, 1);
        EXPECT_EQ(dialog.pageWindow(0), nullptr);
        for (HWND window : windows) EXPECT_FALSE(IsWindow(window));
        EXPECT_TRUE(dialog.apply());
        EXPECT_TRUE(pageLogs[0].applies.empty()) << "a closed dialog sends nothing";
    }
    // The dialog object has gone out of scope by now, so its destructor ran after the explicit
    // close, and the count is still 1.
    EXPECT_EQ(pageLogs[0].destroys, 1) << "closing twice destroys once";
}

TEST_F(SimOptionsDialogTest, APageWhoseTemplateIsMissingHasNoWindowAndIsRecorded)
{
    std::vector<SimOptionsPage> pages = openedPages();
    // Without a template in memory the page falls back on its module and resource id, and this
    // module has no such resource.
    pages[0].templateInMemory = nullptr;
    pages[0].instance = GetModuleHandleW(nullptr);  // the test program holds no dialog resources
    SimOptionsDialog dialog(pages);
    EXPECT_EQ(dialog.pageWindow(0), nullptr);
    EXPECT_NE(dialog.pageWindow(1), nullptr);
    EXPECT_EQ(fieldsOf("options-page-failed", "title"), std::vector<std::string>{"First"});
    EXPECT_TRUE(dialog.apply()) << "the missing page is passed over";
    // A page without a window must not end the round, so the second page is still asked.
    EXPECT_EQ(pageLogs[1].applies.size(), 1u);
}

TEST_F(SimOptionsDialogTest, ShowingAPageSizesTheDialogToItAndHidesTheOthers)
{
    SimOptionsDialog dialog(openedPages());
    dialog.showPage(1, 30, 20);
    HWND shown = dialog.pageWindow(1);
    EXPECT_TRUE(IsWindowVisible(dialog.window()));
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(shown, 1006)));
    EXPECT_FALSE(IsWindowVisible(dialog.pageWindow(0)));
    RECT client, page, frame;
    GetClientRect(dialog.window(), &client);
    GetWindowRect(shown, &page);
    GetWindowRect(dialog.window(), &frame);
    // A client rectangle starts at 0, 0, so its right and bottom are its size. The page must fill
    // it exactly.
    EXPECT_EQ(client.right, page.right - page.left);
    EXPECT_EQ(client.bottom, page.bottom - page.top);
    POINT origin{0, 0};
    // The page's rectangle is in screen coordinates, so the client origin is converted before
    // comparing. The frame itself must sit at the 30, 20 that was asked for.
    ClientToScreen(dialog.window(), &origin);
    EXPECT_EQ(page.left, origin.x);
    EXPECT_EQ(page.top, origin.y);
    EXPECT_EQ(frame.left, 30);
    EXPECT_EQ(frame.top, 20);

    dialog.showPage(0);
    EXPECT_FALSE(IsWindowVisible(shown));
    EXPECT_TRUE(IsWindowVisible(dialog.pageWindow(0)));
}

// ---------------------------------------------------------------------------
// "LangPack/TranslateDialog"

class SimTranslateDialog : public HostFixture {
protected:
    // The template is a member, as in the options tests, and is built before SetUp creates the
    // window from it.
    DialogTemplate page = testPageTemplate(L"Test page");
    HWND parent = nullptr;
    HWND window = nullptr;

    void SetUp() override
    {
        HostFixture::SetUp();
        // An entry is the original text in brackets with its translation on the next line. It is
        // loaded before the page is created, yet the controls keep their original texts until the
        // service is called.
        host.translation.loadText("[Preview]\nVorschau\n[Keep]\nBehalten\n[Test page]\nTestseite\n");
        parent = createParent();
        // A child of `parent`, so destroying that in TearDown takes the page with it.
        window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), page.get(), parent, &testPageProc<0>, 0);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        HostFixture::TearDown();
    }
    // The size can be given wrongly to see the record refused. The skipped list may be null, which
    // leaves nothing out.
    intptr_t translate(const int* skipped, int size = sizeof(TranslateDialogRecord))
    {
        TranslateDialogRecord record{};
        record.cbSize = size;
        record.window = window;
        record.skippedControls = skipped;
        return host.services.call(hostnames::LANG_TRANSLATE_DIALOG, 0, reinterpret_cast<LParam>(&record));
    }
};

TEST_F(SimTranslateDialog, TranslatesTheTitleAndEveryControlNotLeftOut)
{
    // The lists of control ids end with 0, which is why no control to be left out may have that
    // id.
    const int keep[] = {1010, 0};
    const int both[] = {1006, 1010, 0};
    struct Case {
        const char* name;
        const int* skipped;
        const wchar_t* button;
        const wchar_t* label;
    };
    const Case cases[] = {
        {"no-list", nullptr, L"Vorschau", L"Behalten"},
        {"label-left-out", keep, L"Vorschau", L"Keep"},
        {"both-left-out", both, L"Preview", L"Keep"},
    };
    for (const Case& c : cases) {
        // Puts the original texts back, because the case before translated them and a translated
        // text has no entry of its own.
        SetWindowTextW(window, L"Test page");
        SetDlgItemTextW(window, 1006, L"Preview");
        SetDlgItemTextW(window, 1010, L"Keep");
        EXPECT_EQ(translate(c.skipped), 0) << c.name;
        EXPECT_EQ(windowText(window), L"Testseite") << c.name;
        EXPECT_EQ(windowText(GetDlgItem(window, 1006)), c.button) << c.name;
        EXPECT_EQ(windowText(GetDlgItem(window, 1010)), c.label) << c.name;
        EXPECT_EQ(windowText(GetDlgItem(window, 1011)), L"Untranslated") << c.name << ": no entry, no change";
    }
}

TEST_F(SimTranslateDialog, ARecordOfAnotherSizeTranslatesNothing)
{
    // A refusal answers 1 where success answers 0, and the texts stay as the template gave them.
    EXPECT_EQ(translate(nullptr, 12), 1);
    EXPECT_EQ(windowText(GetDlgItem(window, 1006)), L"Preview");
    EXPECT_EQ(windowText(window), L"Test page");
}

}  // namespace
