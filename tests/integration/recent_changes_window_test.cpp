// The real kestrineW.dll's recent-changes window in the Windows simulator:
// opened from the menus on the thread that ran modules-loaded, fed by real
// reports through its posted wake-up, filtered and searched by the messages
// a user's clicks and keys send, opening histories through the popup relay,
// saving its rows through the system's save dialog, keeping its size and
// column widths, and gone, with everything given back, after shutdown.
#include "plugin_loader.h"
#include "resources/resource.h"
#include "support/host_fixture.h"
#include "text_convert.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) { return simUtf16ToUtf8(std::u16string(text.begin(), text.end())); }

std::string textOf(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return utf8(text);
}

// Runs this thread's messages, the window's posted wake-ups among them,
// until `done` holds or a few seconds have passed.
template <typename Done>
bool pumpUntil(Done done, DWORD forMs = 5000)
{
    const DWORD until = GetTickCount() + forMs;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) return true;
        if (static_cast<LONG>(until - GetTickCount()) <= 0) return false;
        Sleep(10);
    }
}

// The file next to this test in the repository, as Wine names it.
std::string repositoryFile(const std::string& name)
{
    std::string here = __FILE__;
    std::string folder = here.substr(0, here.find_last_of("/\\") + 1);
    std::string path = (folder[0] == '/' ? "Z:" : "") + folder + name;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DllRecentChanges : public HostFixture {
protected:
    PluginExports exports;
    ContactHandle ann = nullptr, bob = nullptr;

    void SetUp() override
    {
        HostFixture::SetUp();
        const char* path = std::getenv("KESTRINE_DLL");
        std::string error;
        ASSERT_TRUE(loadPluginExports(path ? path : "", exports, error)) << error;
    }

    // ann and bob online on an online ICQ, their names as given; every type
    // examined at once, so on real time a report comes right after its write.
    void start(const std::string& annName = "Ann", const std::string& bobName = "Bob")
    {
        CompanionSet companions;
        companions.historyEvents = true;
        host.setCompanions(companions);
        SimProtocol icq;  // carries status messages too
        icq.name = "ICQ";
        icq.status = STATUS_ONLINE;
        icq.caps[1] = 0x80;
        host.addProtocol(icq);
        ann = addContact("ann", "ICQ");
        bob = addContact("bob", "ICQ");
        host.setDisplayName(ann, annName);
        host.setDisplayName(bob, bobName);
        for (ContactHandle c : {ann, bob}) host.database.write(c, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
        for (const char* type : {"StatusHistory", "NickHistory", "SMH"})
            host.database.write(nullptr, "Kestrine", std::string(type) + "_Delay", StoredValue::word(0));
        ASSERT_TRUE(host.load(exports));
        host.modulesLoaded();
    }

    // The dialog of this thread whose list is the window's.
    static BOOL CALLBACK isRecentChanges(HWND candidate, LPARAM result)
    {
        if (!GetDlgItem(candidate, IDC_RECENT_LIST) || !GetDlgItem(candidate, IDC_RECENT_SAVE)) return TRUE;
        *reinterpret_cast<HWND*>(result) = candidate;
        return FALSE;
    }
    static HWND findRecentChanges()
    {
        HWND found = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), isRecentChanges, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    HWND list() const { return GetDlgItem(findRecentChanges(), IDC_RECENT_LIST); }
    int rows() const { return static_cast<int>(SendMessageW(list(), LVM_GETITEMCOUNT, 0, 0)); }
    std::string countText() const { return textOf(GetDlgItem(findRecentChanges(), IDC_RECENT_COUNT)); }

    bool waitForRows(int n) { return pumpUntil([&] { return findRecentChanges() && rows() == n; }); }

    // The list's own column shown at `position`, 0 the leftmost.
    int columnAt(int position) const
    {
        int order[5] = {};
        SendMessageW(list(), LVM_GETCOLUMNORDERARRAY, 5, reinterpret_cast<LPARAM>(order));
        return order[position];
    }

    // The text of the cell at `position` in the row, as the user reads it.
    std::string cell(int row, int position) const
    {
        wchar_t text[512] = {};
        LVITEMW item{};
        item.iSubItem = columnAt(position);
        item.pszText = text;
        item.cchTextMax = 512;
        SendMessageW(list(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        return utf8(text);
    }

    std::string rowText(int row) const
    {
        std::string out;
        for (int column = 0; column < 5; ++column) out += (column ? " | " : "") + cell(row, column);
        return out;
    }

    // Reports reach the history before the window: `n` history events made.
    bool waitForReports(size_t n)
    {
        return pumpUntil([&] { return host.transcript.entriesOfKind("history-event").size() >= n; });
    }

    // Three reports, one after the other: ann's nickname, bob's nickname,
    // then ann away. With the window open, each is a row once it is done.
    void reportThree()
    {
        const size_t before = host.transcript.entriesOfKind("history-event").size();
        host.database.write(ann, "ICQ", "Nick", StoredValue::wideText(u"Annie"));
        ASSERT_TRUE(waitForReports(before + 1));
        host.database.write(bob, "ICQ", "Nick", StoredValue::wideText(u"Bobby"));
        ASSERT_TRUE(waitForReports(before + 2));
        host.database.write(ann, "ICQ", "Status", StoredValue::word(STATUS_AWAY));
        ASSERT_TRUE(waitForReports(before + 3));
        if (findRecentChanges()) {
            ASSERT_TRUE(pumpUntil([&] { return countText().find(" of 3 ") != std::string::npos; }));
        }
    }

    void openFromMainMenu()
    {
        ASSERT_TRUE(host.chooseMenuItem(nullptr, "Recent changes", true));
        ASSERT_NE(findRecentChanges(), nullptr);
    }

    // The host windows opened since transcript entry `from`: "kind contact thread".
    std::vector<std::string> openedSince(size_t from) const
    {
        std::vector<std::string> out;
        std::vector<TranscriptEntry> entries = host.transcript.entries();
        for (size_t i = from; i < entries.size(); ++i)
            if (entries[i].kind == "history-window")
                out.push_back(entries[i].kind + " " + *entries[i].field("contact") + " " + *entries[i].field("thread"));
        return out;
    }
};

TEST_F(DllRecentChanges, TheMainMenuOpensItAndEachReportArrivesAsARowNewestFirst)
{
    start();
    openFromMainMenu();
    HWND w = findRecentChanges();
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetWindowThreadProcessId(w, nullptr), GetCurrentThreadId()) << "the host's main thread";
    EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & WS_THICKFRAME) << "resizable";
    EXPECT_EQ(textOf(w), "Recent changes");
    EXPECT_EQ(rows(), 0);
    const char* const typeNames[] = {"Client", "Listening", "Nickname", "Status", "Status Message", "X-Status",
                                     "X-Status Message"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(textOf(GetDlgItem(w, IDC_RECENT_TYPE_FIRST + i)), typeNames[i]);
        EXPECT_EQ(IsDlgButtonChecked(w, IDC_RECENT_TYPE_FIRST + i), BST_CHECKED) << typeNames[i];
    }
    const char* const titles[] = {"Time", "Contact", "Type", "Old value", "New value"};
    for (int i = 0; i < 5; ++i) {
        wchar_t text[64] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = 64;
        ASSERT_TRUE(SendMessageW(list(), LVM_GETCOLUMNW, columnAt(i), reinterpret_cast<LPARAM>(&column)));
        EXPECT_EQ(utf8(text), titles[i]);
    }

    reportThree();
    EXPECT_EQ(cell(0, 1) + " | " + cell(0, 2) + " | " + cell(0, 3) + " | " + cell(0, 4), "Ann | Status | Offline | Away")
        << "her status seen for the first time";
    EXPECT_EQ(cell(1, 1) + " | " + cell(1, 4), "Bob | Bobby");
    EXPECT_EQ(cell(2, 1) + " | " + cell(2, 4), "Ann | Annie");
    EXPECT_FALSE(cell(0, 0).empty()) << "the time the host's format gives";
    EXPECT_EQ(countText(), "3 of 3 changes shown");
    // The type column shows the type's icon, image i the type of index i: it
    // is the list's own first column, where a list view draws an item's image.
    EXPECT_EQ(columnAt(2), 0);
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 0;
    ASSERT_TRUE(SendMessageW(list(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.iImage, 3) << "the Status icon";
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(list(), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    EXPECT_EQ(ImageList_GetImageCount(images), 7);
}

TEST_F(DllRecentChanges, TheContactMenuOpensItForThatContactAndFiltersAnOpenOne)
{
    start("Ann Smith");
    reportThree();  // kept with no window open
    EXPECT_EQ(findRecentChanges(), nullptr);
    host.openContactMenu(bob);
    ASSERT_TRUE(host.chooseMenuItem(bob, "Recent changes...", false));
    ASSERT_TRUE(waitForRows(1));
    EXPECT_EQ(textOf(findRecentChanges()), "Recent changes: Bob");
    EXPECT_EQ(cell(0, 4), "Bobby");
    EXPECT_EQ(countText(), "1 of 3 changes shown");
    HWND first = findRecentChanges();
    ASSERT_TRUE(host.chooseMenuItem(ann, "Recent changes...", false));
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(findRecentChanges(), first) << "one window, filtered again";
    EXPECT_EQ(textOf(first), "Recent changes: Ann Smith");
}

TEST_F(DllRecentChanges, TypeTogglesAndTheSearchBoxFilterTheRows)
{
    start();
    openFromMainMenu();
    reportThree();
    HWND w = findRecentChanges();
    struct Step {
        const char* name;
        int toggle;          // a type's box to click, or 0
        const wchar_t* search;  // the search box's new text, or null
        std::vector<std::string> news;  // the new values shown, newest first
        std::string count;
    };
    const Step steps[] = {
        {"Status off", IDC_RECENT_TYPE_STATUS, nullptr, {"Bobby", "Annie"}, "2 of 3 changes shown"},
        {"Nickname off too", IDC_RECENT_TYPE_NICKNAME, nullptr, {}, "0 of 3 changes shown"},
        {"Status on again", IDC_RECENT_TYPE_STATUS, nullptr, {"Away"}, "1 of 3 changes shown"},
        {"Nickname on again", IDC_RECENT_TYPE_NICKNAME, nullptr, {"Away", "Bobby", "Annie"}, "3 of 3 changes shown"},
        {"a name, in capitals", 0, L"BOB", {"Bobby"}, "1 of 3 changes shown"},
        {"a value", 0, L"annie", {"Annie"}, "1 of 3 changes shown"},
        {"an old value", 0, L"OFFLINE", {"Away"}, "1 of 3 changes shown"},
        {"nothing", 0, L"tea", {}, "0 of 3 changes shown"},
        {"no search", 0, L"", {"Away", "Bobby", "Annie"}, "3 of 3 changes shown"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.toggle) SendMessageW(GetDlgItem(w, s.toggle), BM_CLICK, 0, 0);
        if (s.search) SetWindowTextW(GetDlgItem(w, IDC_RECENT_SEARCH), s.search);  // its EN_CHANGE goes to the window
        std::vector<std::string> news;
        for (int row = 0; row < rows(); ++row) news.push_back(cell(row, 4));
        EXPECT_EQ(news, s.news);
        EXPECT_EQ(countText(), s.count);
    }
}

TEST_F(DllRecentChanges, ADoubleClickOrEnterOpensTheContactsHistoryThroughTheRelay)
{
    start();
    openFromMainMenu();
    reportThree();
    HWND l = list();
    RECT box{};
    box.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageW(l, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&box)));
    size_t from = host.transcript.entries().size();
    const LPARAM point = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    SendMessageW(l, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    SendMessageW(l, WM_LBUTTONUP, 0, point);
    EXPECT_EQ(openedSince(from), (std::vector<std::string>{"history-window bob main"}));

    // Enter on the focused, selected row.
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(l, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    from = host.transcript.entries().size();
    SendMessageW(l, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(openedSince(from), (std::vector<std::string>{"history-window ann main"}));
}

TEST_F(DllRecentChanges, TheContextMenuCopiesTheSelectedRowsAndSetsHowManyAreKept)
{
    start();
    openFromMainMenu();
    reportThree();
    HWND w = findRecentChanges();
    auto clipboard = [w] {
        if (!OpenClipboard(w)) return std::string("(no clipboard)");
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        std::string copied = data ? utf8(static_cast<const wchar_t*>(GlobalLock(data))) : "(nothing)";
        if (data) GlobalUnlock(data);
        CloseClipboard();
        return copied;
    };
    const std::string header = "Time\tContact\tType\tOld value\tNew value\r\n";
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list(), LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    // A menu's choice arrives as the command of its item.
    SendMessageW(w, WM_COMMAND, IDM_RECENT_COPY, 0);
    EXPECT_EQ(clipboard(), header + cell(1, 0) + "\tBob\tNickname\t<empty>\tBobby\r\n");
    // Several rows at once, top to bottom, as a spreadsheet pastes them.
    state.stateMask = state.state = LVIS_SELECTED;
    SendMessageW(list(), LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    SendMessageW(list(), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    SendMessageW(w, WM_COMMAND, IDM_RECENT_COPY, 0);
    EXPECT_EQ(clipboard(), header + cell(0, 0) + "\tAnn\tStatus\tOffline\tAway\r\n" + cell(1, 0) +
                               "\tBob\tNickname\t<empty>\tBobby\r\n" + cell(2, 0) + "\tAnn\tNickname\t<empty>\tAnnie\r\n");

    SendMessageW(w, WM_COMMAND, IDM_RECENT_KEEP_FIRST, 0);  // the smallest choice: 100
    StoredValue limit;
    ASSERT_TRUE(host.database.read(nullptr, "Kestrine", "RecentChangesLimit", limit));
    EXPECT_EQ(limit.number, 100u);
    EXPECT_EQ(rows(), 3);
}


// A click on a column's header, as the list view reports it to the window.
void clickHeader(HWND window, HWND list, int listColumn)
{
    NMLISTVIEW click{};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = IDC_RECENT_LIST;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = listColumn;
    SendMessageW(window, WM_NOTIFY, IDC_RECENT_LIST, reinterpret_cast<LPARAM>(&click));
}

TEST_F(DllRecentChanges, AClickOnAHeaderSortsByItAndTheOrderIsKept)
{
    start("Zoe", "Adam");
    openFromMainMenu();
    reportThree();
    HWND w = findRecentChanges();
    auto contacts = [&] {
        std::vector<std::string> out;
        for (int row = 0; row < rows(); ++row) out.push_back(cell(row, 1) + " " + cell(row, 4));
        return out;
    };
    EXPECT_EQ(contacts(), (std::vector<std::string>{"Zoe Away", "Adam Bobby", "Zoe Annie"})) << "newest first";
    clickHeader(w, list(), columnAt(1));  // Contact: A to Z, ties newest first
    EXPECT_EQ(contacts(), (std::vector<std::string>{"Adam Bobby", "Zoe Annie", "Zoe Away"}));
    clickHeader(w, list(), columnAt(1));  // again: Z to A
    EXPECT_EQ(contacts(), (std::vector<std::string>{"Zoe Away", "Zoe Annie", "Adam Bobby"}));
    HWND header = reinterpret_cast<HWND>(SendMessageW(list(), LVM_GETHEADER, 0, 0));
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    SendMessageW(header, HDM_GETITEMW, columnAt(1), reinterpret_cast<LPARAM>(&item));
    EXPECT_TRUE(item.fmt & HDF_SORTDOWN) << "the header shows the order";
    StoredValue stored;
    ASSERT_TRUE(host.database.read(nullptr, "Kestrine", "RecentChangesSortColumn", stored));
    EXPECT_EQ(stored.number, 1u);
    SendMessageW(w, WM_CLOSE, 0, 0);
    openFromMainMenu();
    EXPECT_EQ(contacts(), (std::vector<std::string>{"Zoe Away", "Zoe Annie", "Adam Bobby"})) << "kept for the next opening";
    clickHeader(findRecentChanges(), list(), columnAt(0));  // Time: newest first again
    EXPECT_EQ(contacts(), (std::vector<std::string>{"Zoe Away", "Adam Bobby", "Zoe Annie"}));
}

// The system's message box is modal on the window's thread: a helper thread
// plays the user and answers it.
TEST_F(DllRecentChanges, ClearAsksFirstAndThenEmptiesTheList)
{
    start();
    openFromMainMenu();
    reportThree();
    HWND w = findRecentChanges();
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "yes" : "no");
        std::atomic<bool> asked{false};
        std::thread user([&] {
            HWND box = nullptr;
            // The question has the window's title, and is not the window.
            for (int i = 0; i < 500 && !box; ++i, Sleep(10)) {
                HWND found = FindWindowExW(nullptr, nullptr, L"#32770", L"Recent changes");
                if (found == w) found = FindWindowExW(nullptr, w, L"#32770", L"Recent changes");
                box = found;
            }
            if (!box) return;
            asked.store(true);
            SendMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
        });
        SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_RECENT_CLEAR, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, IDC_RECENT_CLEAR)));
        user.join();
        EXPECT_TRUE(asked.load()) << "no question was asked";
        EXPECT_EQ(rows(), answer == IDYES ? 0 : 3);
    }
    EXPECT_EQ(countText(), "0 of 0 changes shown");
    host.database.write(bob, "ICQ", "Nick", StoredValue::wideText(u"after"));
    ASSERT_TRUE(waitForRows(1)) << "it goes on listing what comes";
}

TEST_F(DllRecentChanges, RowsNewSinceTheWindowLastClosedAreBoldAndCounted)
{
    start();
    openFromMainMenu();
    reportThree();
    SendMessageW(findRecentChanges(), WM_CLOSE, 0, 0);
    host.database.write(bob, "ICQ", "Nick", StoredValue::wideText(u"Robert"));
    ASSERT_TRUE(waitForReports(4));
    openFromMainMenu();
    ASSERT_TRUE(waitForRows(4));
    HWND w = findRecentChanges();
    EXPECT_EQ(textOf(GetDlgItem(w, IDC_RECENT_NEW_COUNT)), "1 new");
    // The list asks the window how to draw each row.
    HDC dc = GetDC(list());
    HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
    std::vector<bool> bold;
    for (int row = 0; row < rows(); ++row) {
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdr.hwndFrom = list();
        draw.nmcd.hdr.idFrom = IDC_RECENT_LIST;
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.nmcd.hdc = dc;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        SelectObject(dc, before);
        const LRESULT answer = SendMessageW(w, WM_NOTIFY, IDC_RECENT_LIST, reinterpret_cast<LPARAM>(&draw));
        LOGFONTW font{};
        GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
        // A dialog answers a notice with what its procedure left as the result.
        bold.push_back(answer == CDRF_NEWFONT && font.lfWeight >= FW_BOLD);
    }
    SelectObject(dc, before);
    ReleaseDC(list(), dc);
    EXPECT_EQ(bold, (std::vector<bool>{true, false, false, false}));
}

TEST_F(DllRecentChanges, TheDropDownFiltersToAContactAndBackToAll)
{
    start("Ann", "Bob");
    openFromMainMenu();
    reportThree();
    HWND w = findRecentChanges();
    HWND box = GetDlgItem(w, IDC_RECENT_CONTACT);
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_RECENT_CONTACT, CBN_DROPDOWN), reinterpret_cast<LPARAM>(box));
    std::vector<std::string> items;
    for (LRESULT i = 0; i < SendMessageW(box, CB_GETCOUNT, 0, 0); ++i) {
        wchar_t text[128] = {};
        SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(utf8(text));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"All contacts", "Ann", "Bob"}));
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 0);
    for (int choice : {2, 0}) {
        SendMessageW(box, CB_SETCURSEL, choice, 0);
        SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_RECENT_CONTACT, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
        EXPECT_EQ(rows(), choice == 2 ? 1 : 3);
        EXPECT_EQ(textOf(w), choice == 2 ? "Recent changes: Bob" : "Recent changes");
    }
    // A contact's menu chooses its entry.
    ASSERT_TRUE(host.chooseMenuItem(ann, "Recent changes...", false));
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(DllRecentChanges, TheSearchIgnoresCaseInEveryScript)
{
    start("\xCE\x86\xCE\xBD\xCE\xBD\xCE\xB1", "\xC8\x98tefan");  // Άννα, Ștefan
    openFromMainMenu();
    const size_t before = host.transcript.entriesOfKind("history-event").size();
    const std::u16string nicks[] = {u"NGUY\u1EC4N", u"\u0490\u0430\u043D\u043D\u0430", u"\u0531\u0580\u0561\u0574",
                                    u"\U00010400\U00010401"};
    for (size_t i = 0; i < std::size(nicks); ++i) {
        host.database.write(i % 2 ? bob : ann, "ICQ", "Nick", StoredValue::wideText(nicks[i]));
        ASSERT_TRUE(waitForReports(before + i + 1));
    }
    ASSERT_TRUE(waitForRows(4));
    HWND w = findRecentChanges();
    struct Step {
        const wchar_t* search;
        int rows;
    };
    const Step steps[] = {
        {L"\u03AC\u03BD\u03BD\u03B1", 2},  // άννα: her two rows
        {L"\u0219TEFAN", 2},
        {L"nguy\u1EC5n", 2},  // her nickname, and the old value of her next one
        {L"\u0491\u0410\u041D\u041D\u0410", 2},
        {L"\u0561\u0580\u0561\u0574", 1},
        {L"\U00010428\U00010429", 1},
        {L"\U00010429\U00010428", 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(utf8(step.search));
        SetWindowTextW(GetDlgItem(w, IDC_RECENT_SEARCH), step.search);
        EXPECT_EQ(rows(), step.rows);
    }
}

// However fast the reports come, the worker posts the window one wake-up
// until it has refreshed: the host's queue never holds two.
TEST_F(DllRecentChanges, ABurstLeavesAtMostOneWakeUpPending)
{
    start();
    openFromMainMenu();
    HWND w = findRecentChanges();
    for (const char* type : {"NickHistory"})
        host.database.write(nullptr, "Kestrine", std::string(type) + "_Delay", StoredValue::word(0));
    std::vector<ContactHandle> many;
    for (int i = 0; i < 50; ++i) many.push_back(addContact("c" + std::to_string(i), "ICQ"));
    int mostPending = 0;
    for (int round = 0; round < 4; ++round) {
        for (size_t i = 0; i < many.size(); ++i)
            host.database.write(many[i], "ICQ", "Nick", StoredValue::wideText(u"n" + std::u16string(1, u'a' + round)));
        for (int look = 0; look < 20; ++look) {
            Sleep(5);
            int pending = 0;
            MSG message;
            std::vector<MSG> taken;
            while (PeekMessageW(&message, w, WM_APP + 1, WM_APP + 1, PM_REMOVE)) taken.push_back(message);
            pending = static_cast<int>(taken.size());
            for (const MSG& m : taken) PostMessageW(m.hwnd, m.message, m.wParam, m.lParam);
            mostPending = std::max(mostPending, pending);
            pumpUntil([] { return true; }, 0);
        }
    }
    EXPECT_LE(mostPending, 1);
    EXPECT_TRUE(pumpUntil([&] { return rows() == 200; }, 10000)) << "every report shown in the end";
}

// The save dialog is the system's, modal on the window's thread: a helper
// thread plays the user, reading where it starts and typing a file name.
TEST_F(DllRecentChanges, SaveAsCsvWritesTheShownRowsAsTheExpectedFile)
{
    // One time for every row, so the file can be compared with a fixed one.
    host.services.create("DB/Time/TimestampToStringT", [](WParam, LParam l) -> intptr_t {
        auto* record = reinterpret_cast<TimestampRecord*>(l);
        const std::u16string text = u"05.01.2026 09:00:00";
        std::copy(text.begin(), text.end(), record->out);
        record->out[text.size()] = 0;
        return 0;
    });
    CreateDirectoryW(L"C:\\Profile", nullptr);  // where the simulator's profile is, made real
    start("Ann, \"A.\" \xF0\x9F\x98\x80", "Bob \xF0\x9D\x84\x9E");
    openFromMainMenu();
    host.database.write(ann, "ICQ", "Nick", StoredValue::wideText(u"Annie, the \"first\""));
    ASSERT_TRUE(waitForRows(1));
    // A value someone else wrote that a spreadsheet would run as a formula.
    host.database.write(bob, "ICQ", "Nick", StoredValue::wideText(u"=1+B\u00f6b \U0001F3B8"));
    ASSERT_TRUE(waitForRows(2));
    // The message first and reported on its own, so the status finds it.
    host.database.write(ann, "CList", "StatusMsg", StoredValue::wideText(u"lunch, back at 2"));
    ASSERT_TRUE(waitForRows(3));
    host.database.write(ann, "ICQ", "Status", StoredValue::word(STATUS_AWAY));
    ASSERT_TRUE(waitForRows(4));
    HWND w = findRecentChanges();
    SendMessageW(GetDlgItem(w, IDC_RECENT_TYPE_STATUS_MESSAGE), BM_CLICK, 0, 0);  // only what is shown is saved
    ASSERT_EQ(rows(), 3);

    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring target = std::wstring(folder) + L"kestrine-recent-" + std::to_wstring(GetCurrentProcessId()) + L".csv";
    DeleteFileW(target.c_str());
    std::atomic<bool> saved{false};
    std::wstring startedIn, startedWith;
    std::thread user([&] {
        HWND save = nullptr;
        for (int i = 0; i < 500 && !save; ++i, Sleep(20)) save = FindWindowW(L"#32770", L"Save as CSV");
        if (!save) return;
        Sleep(200);  // the dialog fills itself in after it is shown
        wchar_t text[MAX_PATH] = {};
        SendMessageW(save, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(text));
        startedIn = text;
        SendMessageW(save, CDM_GETSPEC, MAX_PATH, reinterpret_cast<LPARAM>(text));
        startedWith = text;
        SendMessageW(save, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(target.c_str()));
        SendMessageW(save, CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(target.c_str()));
        PostMessageW(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        saved.store(true);
    });
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_RECENT_SAVE, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, IDC_RECENT_SAVE)));
    user.join();
    ASSERT_TRUE(saved.load()) << "the save dialog never showed";
    EXPECT_EQ(utf8(startedWith), "recent-changes.csv");
    CharLowerBuffW(&startedIn[0], static_cast<DWORD>(startedIn.size()));
    EXPECT_EQ(utf8(startedIn), "c:\\profile") << "the profile folder, as the log file's";
    const std::string expected = bytesOf(repositoryFile("recent_changes_window.csv"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(bytesOf(utf8(target)), expected);
    DeleteFileW(target.c_str());
}

TEST_F(DllRecentChanges, ItKeepsItsSizeAndColumnWidthsForTheNextOpening)
{
    start();
    openFromMainMenu();
    HWND w = findRecentChanges();
    RECT before{}, listBefore{};
    GetWindowRect(w, &before);
    GetWindowRect(list(), &listBefore);
    const int width = before.right - before.left + 120, height = before.bottom - before.top + 80;
    SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    RECT listAfter{};
    GetWindowRect(list(), &listAfter);
    EXPECT_EQ(listAfter.right - listAfter.left, listBefore.right - listBefore.left + 120) << "the list follows the edge";
    EXPECT_EQ(listAfter.bottom - listAfter.top, listBefore.bottom - listBefore.top + 80);
    SendMessageW(list(), LVM_SETCOLUMNWIDTH, columnAt(1), 155);  // the contact's
    SendMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));

    StoredValue stored;
    ASSERT_TRUE(host.database.read(nullptr, "Kestrine", "RecentChangesWidth", stored));
    EXPECT_EQ(static_cast<int>(stored.number), width);
    ASSERT_TRUE(host.database.read(nullptr, "Kestrine", "RecentChangesHeight", stored));
    EXPECT_EQ(static_cast<int>(stored.number), height);
    ASSERT_TRUE(host.database.read(nullptr, "Kestrine", "RecentChangesContactWidth", stored));
    EXPECT_EQ(stored.number, 155u);

    reportThree();  // while it is closed
    openFromMainMenu();
    RECT again{};
    GetWindowRect(findRecentChanges(), &again);
    EXPECT_EQ(again.right - again.left, width);
    EXPECT_EQ(again.bottom - again.top, height);
    EXPECT_EQ(SendMessageW(list(), LVM_GETCOLUMNWIDTH, columnAt(1), 0), 155);
    EXPECT_EQ(rows(), 3) << "nothing reported while it was closed is lost";
}

TEST_F(DllRecentChanges, ShutdownWithTheWindowOpenDestroysItAndGivesEverythingBack)
{
    HostBlockCount blocks;
    start();
    openFromMainMenu();
    reportThree();
    HWND w = findRecentChanges();
    // A report whose wake-up is still in the queue when the host shuts down.
    host.database.write(bob, "ICQ", "Nick", StoredValue::wideText(u"Robert"));
    host.shutdown();
    EXPECT_FALSE(IsWindow(w));
    pumpUntil([] { return false; }, 300);  // a wake-up still queued finds no window
    EXPECT_EQ(findRecentChanges(), nullptr);
    host.joinThreads();
    blocks.expectAllReturned();
}

}  // namespace
