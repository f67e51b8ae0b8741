// kestrine-screenshots (Windows build): opens options pages in the simulated
// host's options dialog, Kestrine's recent-changes window, and the host's
// main menu with the pause popup open, and writes each as a 24-bit BMP, for
// scripts/screenshots.sh to turn into PNG files. Run it on a real display
// (Wine's X11 driver under Xvfb): the null driver draws nothing.
#include "host/host_names.h"
#include "host/sim_host.h"
#include "host/win32_options_dialog.h"
#include "plugin_loader.h"
#include "text_convert.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring wide(const std::string& utf8)
{
    const std::u16string text = simUtf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

void pumpMessages(DWORD forMs)
{
    DWORD until = GetTickCount() + forMs;
    while (static_cast<LONG>(until - GetTickCount()) > 0) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(20);
    }
}

// The rectangle `box` of `window`'s client area (null: the screen) as a BMP file.
bool writeArea(HWND window, const RECT& box, const std::string& path)
{
    int width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY);
    GdiFlush();
    int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
    file.bfSize = file.bfOffBits + stride * height;
    bool written = false;
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                  std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
                  std::fwrite(bits, stride * height, 1, out) == 1;
        std::fclose(out);
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return written;
}

bool writeBitmap(HWND window, const std::string& path)
{
    RECT box;
    GetClientRect(window, &box);
    return writeArea(window, box, path);
}

// A small, plausible contact list: two protocols, groups, a metacontact.
void setUpHost(SimHost& host)
{
    CompanionSet companions;
    companions.historyEvents = companions.popupsWide = companions.speechSay = companions.speechSayW = true;
    companions.metacontacts = true;
    host.setCompanions(companions);
    SimProtocol icq;
    icq.name = "ICQ";
    icq.displayName = "ICQ";
    icq.status = STATUS_ONLINE;
    icq.caps[1] = 0x80;
    icq.services = {"/GetCaps", "/GetStatus", "/GetName", "/SetListeningTo", "/GetXStatus"};
    host.addProtocol(icq);
    SimProtocol jabber = icq;
    jabber.name = "JABBER";
    jabber.displayName = "Jabber";
    host.addProtocol(jabber);
    struct Person {
        const char* name;
        const char* protocol;
        const char16_t* group;
    };
    const Person people[] = {{"Alice", "ICQ", u"Friends"}, {"Bob", "JABBER", u"Friends"}, {"Carol", "ICQ", u"Work"},
                             {"Dave", "JABBER", u"Work"}, {"Erin", "ICQ", nullptr}};
    for (const Person& p : people) {
        ContactHandle contact = host.database.addContact({p.name, p.protocol}, false);
        host.setDisplayName(contact, p.name);
        if (p.group) host.database.write(contact, "CList", "Group", StoredValue::wideText(p.group));
    }
    host.database.write(host.database.findContact("Carol"), "Kestrine", "StatusHistory_Popup_Enabled",
                        StoredValue::byte(0));
}

// The file name of a shot: lower case, a dash for each blank.
std::string fileNameOf(const std::string& folder, const std::string& name)
{
    std::string path = folder + "\\" + name + ".bmp";
    for (size_t i = folder.size(); i < path.size(); ++i)
        path[i] = static_cast<char>(path[i] == ' ' ? '-' : std::tolower(static_cast<unsigned char>(path[i])));
    return path;
}

bool shoot(HWND window, const std::string& path)
{
    if (!writeBitmap(window, path)) return false;
    std::printf("%s\n", path.c_str());
    return true;
}

// The pages titled `title` (a type's description names its History pages,
// "<type> Change" its popup and Speak pages), each as "<title>-<tab or group>".
int shootPages(SimHost& host, const std::string& folder, const std::string& title)
{
    int written = 0;
    SimOptionsDialog dialog(host.openOptions());
    for (size_t i = 0; i < dialog.pageCount(); ++i) {
        const SimOptionsPage& page = dialog.page(i);
        if (page.title != title && page.title != title + " Change") continue;
        if (!dialog.pageWindow(i)) continue;
        dialog.showPage(i);
        pumpMessages(400);
        written += shoot(dialog.window(), fileNameOf(folder, title + "-" + (page.hasTab ? page.tab : page.group)));
    }
    return written;
}

// A session's worth of reports: the contacts come online, then change this
// and that. Each is examined its 3 s after the write, on real time; the times
// the host gives them are a fixed morning, a minute or so apart.
// The rows' times, as the host would give them: the screenshot's own day,
// the real seconds between reports stretched so that they read as minutes.
void stampRows(SimHost& host)
{
    host.services.create(hostnames::DB_TIMESTAMP_TO_STRING, [](WParam time, LParam l) -> intptr_t {
        static int64_t first = 0;
        const int64_t t = static_cast<int64_t>(time);
        if (!first || t < first) first = t;
        auto* record = reinterpret_cast<TimestampRecord*>(l);
        const int64_t seconds = 9 * 3600 + 12 * 60 + 83 * (t - first);
        wchar_t text[32];
        swprintf(text, 32, L"05.01.2026 %02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                 static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
        for (int i = 0; i < record->size && (i == 0 || text[i - 1]); ++i) record->out[i] = static_cast<char16_t>(text[i]);
        return 0;
    });
}

struct Change {
    const char* contact;
    const char* module;  // null: the contact's protocol
    const char* setting;
    StoredValue value;
    bool thenExamined;  // wait for this and the writes before it to be reported
};

void report(SimHost& host, const std::vector<Change>& changes)
{
    for (const Change& c : changes) {
        ContactHandle contact = host.database.findContact(c.contact);
        const std::string module = c.module ? c.module : host.database.contactProtocol(contact);
        host.database.write(contact, module, c.setting, c.value);
        pumpMessages(c.thenExamined ? 4000 : 50);
    }
}

// The host closed and started again on the same profile, the DLL loaded afresh.
bool restartHost(SimHost& host, const std::string& dll)
{
    host.restart();
    unloadPluginLibrary();
    for (const char* protocol : {"ICQ", "JABBER"}) host.setOwnStatus(protocol, STATUS_ONLINE);
    PluginExports exports;
    std::string error;
    if (!loadPluginExports(dll, exports, error) || !host.load(exports)) return false;
    host.modulesLoaded();
    return true;
}

// The recent-changes window of every contact, the journal on: yesterday's
// reports read back below the mark of today's start, and the rows new since
// the window was last closed in bold.
int shootRecentChanges(SimHost& host, const std::string& dll, const std::string& folder)
{
    DeleteFileW(L"C:\\Profile\\Log\\kestrine-journal.txt");  // nothing of an earlier run
    DeleteFileW(L"C:\\Profile\\Log\\kestrine-journal.old.txt");
    host.database.write(nullptr, "Kestrine", "RecentChangesJournal", StoredValue::byte(1));
    if (!restartHost(host, dll)) return 0;
    stampRows(host);
    report(host, {
                     {"Alice", nullptr, "Status", StoredValue::word(STATUS_ONLINE), false},
                     {"Bob", nullptr, "Status", StoredValue::word(STATUS_ONLINE), false},
                     {"Carol", nullptr, "Status", StoredValue::word(STATUS_ONLINE), true},
                     {"Dave", nullptr, "Nick", StoredValue::wideText(u"David"), true},
                 });
    if (!restartHost(host, dll)) return 0;
    stampRows(host);
    if (!host.chooseMenuItem(nullptr, "Recent changes", true)) return 0;
    pumpMessages(400);
    HWND window = FindWindowW(L"#32770", L"Recent changes");
    if (window) SendMessageW(window, WM_CLOSE, 0, 0);  // seen: what comes next is new
    report(host, {
                     {"Alice", "CList", "StatusMsg", StoredValue::wideText(u"lunch, back at 2"), false},
                     {"Alice", nullptr, "Status", StoredValue::word(STATUS_AWAY), true},
                     {"Bob", nullptr, "Nick", StoredValue::wideText(u"Bobby"), false},
                     {"Carol", "CList", "StatusMsg", StoredValue::wideText(u"working from home"), false},
                     {"Erin", nullptr, "XStatusName", StoredValue::wideText(u"Coffee"), false},
                     {"Bob", nullptr, "Status", StoredValue::word(STATUS_OCCUPIED), true},
                 });
    if (!host.chooseMenuItem(nullptr, "Recent changes", true)) return 0;
    pumpMessages(600);
    window = FindWindowW(L"#32770", L"Recent changes");
    if (!window) return 0;
    return shoot(window, fileNameOf(folder, "recent-changes"));
}

// The host's main menu as a Win32 popup menu, from the items the plug-in
// added (a popup of its own for each root item), as the host would show it
// once its pre-build event has run.
HMENU buildMainMenu(SimHost& host)
{
    host.openMainMenu(false);
    std::vector<SimMenuItem> items = host.menuItems();
    // In the order of their positions, as the host sorts its menus.
    std::stable_sort(items.begin(), items.end(),
                     [](const SimMenuItem& a, const SimMenuItem& b) { return a.position < b.position; });
    HMENU menu = CreatePopupMenu();
    UINT command = 100;
    for (const SimMenuItem& root : items) {
        if (!root.mainMenu || (root.flags & MENU_FLAG_HIDDEN)) continue;
        bool isChild = false;
        for (const SimMenuItem& other : items)
            if (other.mainMenu && other.handle == root.popupParent) isChild = true;
        if (isChild) continue;
        const std::wstring name = wide(root.name);
        if (!root.service.empty()) {
            AppendMenuW(menu, MF_STRING | (root.flags & MENU_FLAG_CHECKED ? MF_CHECKED : 0), command++, name.c_str());
            continue;
        }
        HMENU popup = CreatePopupMenu();
        for (const SimMenuItem& child : items) {
            if (!child.mainMenu || child.popupParent != root.handle || (child.flags & MENU_FLAG_HIDDEN)) continue;
            AppendMenuW(popup, MF_STRING | (child.flags & MENU_FLAG_CHECKED ? MF_CHECKED : 0), command++,
                        wide(child.name).c_str());
        }
        AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), name.c_str());
    }
    return menu;
}

// The open menus, the main menu and its popup, as one shot of the screen.
struct MenuShot {
    std::string path;
    bool written = false;
    int step = 0;
};
MenuShot* menuShot = nullptr;

BOOL CALLBACK addMenuWindow(HWND window, LPARAM areaArg)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wstring(name) != L"#32768" || !IsWindowVisible(window)) return TRUE;
    RECT box, *area = reinterpret_cast<RECT*>(areaArg);
    GetWindowRect(window, &box);
    if (IsRectEmpty(area)) *area = box;
    else UnionRect(area, area, &box);
    return TRUE;
}

// While the menu runs its own loop: first open the pause popup (the first
// item), then take the shot and close the menus.
void CALLBACK menuTimer(HWND owner, UINT, UINT_PTR id, DWORD)
{
    if (!menuShot) return;
    if (menuShot->step++ == 0) {
        // The menu's own loop takes the keys from the thread's queue.
        for (WPARAM key : {VK_DOWN, VK_RIGHT}) {
            PostMessageW(owner, WM_KEYDOWN, key, 0);
            PostMessageW(owner, WM_KEYUP, key, 0xC0000000);
        }
        return;
    }
    RECT area{};
    EnumWindows(addMenuWindow, reinterpret_cast<LPARAM>(&area));
    InflateRect(&area, 4, 4);
    menuShot->written = writeArea(nullptr, area, menuShot->path);
    KillTimer(owner, id);
    EndMenu();
}

// The main menu opened at the screen's corner, its pause popup open.
int shootMainMenu(SimHost& host, const std::string& folder, const std::string& name)
{
    HMENU menu = buildMainMenu(host);
    HWND owner = CreateWindowExW(0, L"STATIC", L"Main menu", WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(owner);
    MenuShot shot;
    shot.path = fileNameOf(folder, name);
    menuShot = &shot;
    SetTimer(owner, 1, 600, menuTimer);
    TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, 20, 20, owner, nullptr);
    menuShot = nullptr;
    DestroyWindow(owner);
    DestroyMenu(menu);
    if (shot.written) std::printf("%s\n", shot.path.c_str());
    return shot.written ? 1 : 0;
}

// The pause menu as the user finds it, then while a pause of 15 minutes runs,
// at a fixed time of day.
int shootPauseMenu(SimHost& host, const std::string& folder)
{
    host.services.create(hostnames::DB_TIMESTAMP_TO_STRING, [](WParam, LParam l) -> intptr_t {
        auto* record = reinterpret_cast<TimestampRecord*>(l);
        const char16_t time[] = u"09:15";
        for (int i = 0; i < record->size && i < 6; ++i) record->out[i] = time[i];
        record->out[record->size - 1] = 0;
        return 0;
    });
    int written = shootMainMenu(host, folder, "pause-menu");
    if (!host.chooseMenuItem(nullptr, "For 15 minutes", true)) return written;
    written += shootMainMenu(host, folder, "pause-menu-paused");
    host.chooseMenuItem(nullptr, "Resume notifications", true);
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: kestrine-screenshots DLL OUTPUT-FOLDER [PAGE-TITLE | \"Recent changes\" | \"Pause menu\"]...\n");
        return 2;
    }
    std::string folder = argv[2];
    std::vector<std::string> shots(argv + 3, argv + argc);
    if (shots.empty()) shots = {"Status"};
    SimHost& host = SimHost::instance();
    host.reset();
    setUpHost(host);
    PluginExports exports;
    std::string error;
    if (!loadPluginExports(argv[1], exports, error) || !host.load(exports)) {
        std::fprintf(stderr, "kestrine-screenshots: %s\n", error.c_str());
        return 1;
    }
    host.modulesLoaded();
    int written = 0;
    for (const std::string& shot : shots) {
        if (shot == "Recent changes") written += shootRecentChanges(host, argv[1], folder);
        else if (shot == "Pause menu") written += shootPauseMenu(host, folder);
        else written += shootPages(host, folder, shot);
    }
    host.shutdown();
    host.joinThreads();
    unloadPluginLibrary();
    return written > 0 ? 0 : 1;
}
