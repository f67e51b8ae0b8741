// The real kestrineW.dll raising popups in the Windows simulator: each popup
// is a real window of the companion's thread whose messages go to the DLL's
// procedure, and a click that opens a host window is relayed through the
// DLL's hidden window to the thread that ran modules-loaded.
#include "plugin_loader.h"
#include "support/host_fixture.h"

#include <windows.h>

#include <cstdlib>

namespace {

class DllPopups : public HostFixture {
protected:
    PluginExports exports;
    ContactHandle ann = nullptr;

    void SetUp() override
    {
        HostFixture::SetUp();
        const char* path = std::getenv("KESTRINE_DLL");
        std::string error;
        ASSERT_TRUE(loadPluginExports(path ? path : "", exports, error)) << error;
    }

    // ann online on an online ICQ; on real time her status changes are
    // examined at once and notify right after the connection.
    void start(const char* clickKey, uint16_t action)
    {
        CompanionSet companions;
        companions.popupsWide = companions.historyEvents = true;
        host.setCompanions(companions);
        addProtocol("ICQ", STATUS_ONLINE);
        ann = addContact("ann", "ICQ");
        host.database.write(ann, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
        host.database.write(nullptr, "Kestrine", "StatusHistory_Delay", StoredValue::word(0));
        host.database.write(nullptr, "Kestrine", "StatusHistory_DontNotifyOnConnect", StoredValue::byte(0));
        host.database.write(nullptr, "Kestrine", clickKey, StoredValue::word(action));
        ASSERT_TRUE(host.load(exports));
        host.modulesLoaded();
    }

    // The window of the first popup, waited for a few seconds at most.
    HWND firstPopup()
    {
        for (int i = 0; i < 100 && host.transcript.entriesOfKind("popup").empty(); ++i) Sleep(50);
        return static_cast<HWND>(host.popupWindow(1));
    }

    std::vector<std::string> afterwards(size_t from) const
    {
        std::vector<std::string> out;
        std::vector<TranscriptEntry> entries = host.transcript.entries();
        for (size_t i = from; i < entries.size(); ++i) {
            const TranscriptEntry& e = entries[i];
            if (e.kind == "history-window" || e.kind == "message-window")
                out.push_back(e.kind + " " + *e.field("contact") + " " + *e.field("thread"));
            if (e.kind == "popup-closed" || e.kind == "popup-data-freed") out.push_back(e.kind + " " + *e.field("number"));
        }
        return out;
    }
};

TEST_F(DllPopups, RelayWindowIsAHiddenToolWindowOfTheMainThreadUntilShutdown)
{
    start("StatusHistory_PopupsLeftClick", 2);
    HWND relay = FindWindowW(L"static", L"Kestrine_PopupWindow");
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ(GetWindowThreadProcessId(relay, nullptr), GetCurrentThreadId());
    EXPECT_TRUE(GetWindowLongPtrW(relay, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(IsWindowVisible(relay));
    host.shutdown();
    EXPECT_FALSE(IsWindow(relay));
}

TEST_F(DllPopups, ClickOpensTheHostWindowOnTheMainThreadThenClosesThePopupAndFreesItsData)
{
    struct Case {
        const char* name;
        const char* clickKey;
        uint16_t action;
        UINT message;
        std::string opened;
    };
    const Case cases[] = {
        {"left click, show history", "StatusHistory_PopupsLeftClick", 2, WM_COMMAND, "history-window ann main"},
        {"right click, open message window", "StatusHistory_PopupsRightClick", 3, WM_CONTEXTMENU,
         "message-window ann main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.joinThreads();
        host.reset();
        start(c.clickKey, c.action);
        host.database.write(ann, "ICQ", "Status", StoredValue::word(STATUS_AWAY));
        HWND popup = firstPopup();
        ASSERT_TRUE(IsWindow(popup));
        EXPECT_NE(GetWindowThreadProcessId(popup, nullptr), GetCurrentThreadId()) << "the companion's own thread";
        EXPECT_NE(host.services.call("PopUp/GetPluginData", reinterpret_cast<WParam>(popup), 0), 0)
            << "the DLL's click data";

        size_t from = host.transcript.entries().size();
        SendMessageW(popup, c.message, 0, 0);
        EXPECT_EQ(afterwards(from), (std::vector<std::string>{c.opened, "popup-closed 1", "popup-data-freed 1"}));
        EXPECT_FALSE(IsWindow(popup));
    }
}

}  // namespace
