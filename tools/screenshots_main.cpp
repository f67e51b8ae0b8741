// kestrine-screenshots (Windows build): opens every options page of one
// tracked type in the simulated host's options dialog and writes each as a
// 24-bit BMP, for scripts/screenshots.sh to turn into PNG files. Run it on a
// real display (Wine's X11 driver under Xvfb): the null driver draws nothing.
#include "host/sim_host.h"
#include "host/win32_options_dialog.h"
#include "plugin_loader.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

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

bool writeBitmap(HWND window, const std::string& path)
{
    RECT box;
    GetClientRect(window, &box);
    int width = box.right, height = box.bottom;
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
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: kestrine-screenshots DLL OUTPUT-FOLDER [TYPE-DESCRIPTION]\n");
        return 2;
    }
    std::string folder = argv[2];
    std::string type = argc > 3 ? argv[3] : "Status";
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
    std::vector<SimOptionsPage> pages = host.openOptions();
    int written = 0;
    {
        SimOptionsDialog dialog(pages);
        for (size_t i = 0; i < dialog.pageCount(); ++i) {
            const SimOptionsPage& page = dialog.page(i);
            if (page.title != type && page.title != type + " Change") continue;
            if (!dialog.pageWindow(i)) continue;
            std::string name = page.hasTab ? page.tab : page.group;
            for (char& c : name) c = static_cast<char>(c == ' ' ? '-' : std::tolower(static_cast<unsigned char>(c)));
            dialog.showPage(i);
            pumpMessages(400);
            std::string path = folder + "\\" + type + "-" + name + ".bmp";
            for (char& c : path) c = c == ' ' ? '-' : c;
            if (writeBitmap(dialog.window(), path)) {
                std::printf("%s\n", path.c_str());
                ++written;
            }
        }
    }
    host.shutdown();
    host.joinThreads();
    unloadPluginLibrary();
    return written > 0 ? 0 : 1;
}
