// The host's message loop during a burst of reports, through the real DLL
// under Wine: a loop with a 10 ms timer, as the host runs one, while 20 000
// contacts change their nicknames on another thread, once with the
// recent-changes window closed and once with it open. The figure is the
// longest gap between two timer ticks with the window open, against the
// same with it closed; a figure with its target, never a test. Run by
// scripts/bench_message_loop.sh.
#include "host/sim_host.h"
#include "plugin_loader.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int CONTACTS = 20000;
constexpr UINT TICK_MS = 10;
constexpr DWORD BURST_TIMEOUT_MS = 120000;
constexpr double GAP_RATIO_LIMIT = 10;

SimHost& host = SimHost::instance();

size_t reports() { return host.transcript.entriesOfKind("history-event").size(); }

// One burst: every contact's nickname changes, written on a thread of its
// own as fast as it goes, while this thread runs the loop. Returns the
// longest gap between two ticks, in milliseconds, until every report is in.
double burst(const std::vector<ContactHandle>& contacts, int round)
{
    const size_t before = reports();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        const std::u16string nick = u"nick " + std::u16string(1, static_cast<char16_t>(u'a' + round));
        for (ContactHandle contact : contacts) host.database.write(contact, "ICQ", "Nick", StoredValue::wideText(nick));
        written.store(true);
    });
    const UINT_PTR timer = SetTimer(nullptr, 0, TICK_MS, nullptr);
    LARGE_INTEGER frequency, last, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&last);
    double longest = 0;
    const DWORD until = GetTickCount() + BURST_TIMEOUT_MS;
    MSG message;
    while (!(written.load() && reports() >= before + contacts.size()) && static_cast<LONG>(until - GetTickCount()) > 0) {
        if (!GetMessageW(&message, nullptr, 0, 0)) break;
        if (message.message == WM_TIMER && message.hwnd == nullptr) {
            QueryPerformanceCounter(&now);
            longest = std::max(longest, 1e3 * static_cast<double>(now.QuadPart - last.QuadPart) / frequency.QuadPart);
            last = now;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    KillTimer(nullptr, timer);
    writer.join();
    // What the window still has to show comes in, outside the figure.
    const DWORD settle = GetTickCount() + 1000;
    while (static_cast<LONG>(settle - GetTickCount()) > 0) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
    return longest;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* dll = argc > 1 ? argv[1] : std::getenv("KESTRINE_DLL");
    host.reset();
    CompanionSet companions;
    companions.historyEvents = true;
    host.setCompanions(companions);
    SimProtocol icq;
    icq.name = "ICQ";
    icq.status = STATUS_ONLINE;
    host.addProtocol(icq);
    std::vector<ContactHandle> contacts;
    for (int i = 0; i < CONTACTS; ++i) {
        contacts.push_back(host.database.addContact({"c" + std::to_string(i), "ICQ"}, false));
        host.setDisplayName(contacts.back(), "Contact " + std::to_string(i));
    }
    host.database.write(nullptr, "Kestrine", "NickHistory_Delay", StoredValue::word(0));
    PluginExports exports;
    std::string error;
    if (!loadPluginExports(dll ? dll : "", exports, error) || !host.load(exports)) {
        std::fprintf(stderr, "kestrine_message_loop_bench: %s\n", error.c_str());
        return 1;
    }
    host.modulesLoaded();
    burst(contacts, 0);  // warms everything up
    const double closed = burst(contacts, 1);
    if (!host.chooseMenuItem(nullptr, "Recent changes", true)) return 1;
    const double open = burst(contacts, 2);
    const double ratio = closed > 0 ? open / closed : -1;
    std::printf("%-62s %8.3f  (held to <= %.2f)  %s\n", "13. longest timer gap, window open / closed (20 000 contacts)",
                ratio, GAP_RATIO_LIMIT, ratio <= GAP_RATIO_LIMIT ? "ok" : "OVER");
    std::printf("   (%.1f ms with the window closed, %.1f ms open; a 10 ms timer)\n", closed, open);
    host.shutdown();
    host.joinThreads();
    unloadPluginLibrary();
    return 0;
}
