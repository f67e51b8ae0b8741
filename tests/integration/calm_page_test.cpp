// The calm notifications page of the real kestrineW.dll in the simulator's
// options dialog: what it shows of the stored settings, the host's names of
// the statuses, what Apply stores (a quiet set bit by bit, the grid's rows
// under each type's name), its translated texts, and what the plug-in does
// once it is applied.
#include "host/host_names.h"
#include "host/statuses.h"
#include "support/dll_page_fixture.h"

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace {

// Control numbers of dialog 300, written out so a wrong number in the
// resource header shows here too.
enum : int {
    // A name ending in FIRST opens a run of consecutive numbers, one per row: QUIET_POPUP_FIRST +
    // 3 = 3016 is the popup box of STATUSES[3], do not disturb. The status runs have eight numbers
    // and the type runs seven, so they follow each other without a gap.
    QUIET_GROUP = 3000,
    STATUS_NAME_FIRST = 3005,
    QUIET_POPUP_FIRST = 3013,
    QUIET_SOUND_FIRST = 3021,
    QUIET_SPEECH_FIRST = 3029,
    BURST_GROUP = 3037,
    BURST_COUNT = 3039,
    BURST_COUNT_SPIN = 3040,
    BURST_SECONDS_SPIN = 3044,
    BURST_TEMPLATE = 3047,
    DIGEST = 3049,
    DIGEST_TEMPLATE = 3051,
    TYPE_NAME_FIRST = 3056,
    MINUTES_FIRST = 3063,
    MINUTES_SPIN_FIRST = 3070,
    SUMMARY_FIRST = 3077,
};

// The statuses of the quiet sets, in the page's rows.
const int STATUSES[] = {STATUS_AWAY,          STATUS_NOT_AVAILABLE, STATUS_OCCUPIED,     STATUS_DO_NOT_DISTURB,
                        STATUS_FREE_FOR_CHAT, STATUS_INVISIBLE,     STATUS_ON_THE_PHONE, STATUS_OUT_TO_LUNCH};
// Runs parallel to DESCRIPTIONS: index t is the same grid row in both. The settings' names are
// built from it, so t = 1 gives "ListenHistory_CalmMinutes".
const char* const TYPE_NAMES[] = {"ClientHistory", "ListenHistory", "NickHistory",   "StatusHistory",
                                  "SMH",           "XSMHistory",    "XStatusHistory"};
const char* const DESCRIPTIONS[] = {"Client", "Listening", "Nickname", "Status", "Status Message", "X-Status",
                                    "X-Status Message"};

// Offline is bit 0 and the status numbered one above it bit 1. The status must lie 0 to 31 above
// offline for the shift to be valid.
uint32_t bitOf(int status) { return 1u << (status - STATUS_OFFLINE); }

class CalmPage : public DllPageFixture {
protected:
    void SetUp() override
    {
        DllPageFixture::SetUp();
        CompanionSet companions;
        // Set after the base has prepared the host and before start() loads the plug-in; the last
        // test counts what these two companions receive.
        companions.popupsWide = companions.historyEvents = true;
        host.setCompanions(companions);
    }

    // Tests store their settings before calling this, so the plug-in starts with them in place.
    void start()
    {
        ASSERT_TRUE(host.load(exports));
        host.modulesLoaded();
    }

    // The options dialog with the calm page alone, shown.
    HWND open()
    {
        // The old dialog goes before a new one is built, so a second open() in a test creates the
        // page again from what is stored. Null comes back unless exactly one page matches, which
        // the callers assert.
        dialog.reset();
        std::vector<SimOptionsPage> chosen;
        for (const SimOptionsPage& page : host.openOptions())
            if (page.title == "Calm notifications" && page.group == "History") chosen.push_back(page);
        if (chosen.size() != 1) return nullptr;
        dialog = std::make_unique<SimOptionsDialog>(chosen);
        dialog->showPage(0);
        return dialog->pageWindow(0);
    }

    // Valid only after a successful open(), as this and the helpers built on it use the dialog's
    // page window.
    HWND item(int id) const { return GetDlgItem(dialog->pageWindow(0), id); }
    bool ticked(int id) const { return IsDlgButtonChecked(dialog->pageWindow(0), id) == BST_CHECKED; }
    int spinPosition(int id) const { return static_cast<int>(SendMessageW(item(id), UDM_GETPOS32, 0, 0)); }

    std::string textOf(int id) const
    {
        wchar_t text[1100] = {};
        GetWindowTextW(item(id), text, 1100);
        return utf8(text);
    }

    // A user's typing: the box has the focus when its text changes.
    void type(int id, const std::string& text)
    {
        // The order matters: focus first, then the text, because an edit control reports the
        // change to its parent while WM_SETTEXT is still being handled.
        SetFocus(item(id));
        SendMessageW(item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide(text).c_str()));
    }

    // Asks the host's own service for the name, as the page is expected to do; a null answer
    // becomes an empty string.
    std::string statusName(int status)
    {
        auto name = reinterpret_cast<const char16_t*>(
            host.services.call(hostnames::CLIST_GET_STATUS_DESCRIPTION, static_cast<WParam>(status), CLIST_TEXT_WIDE));
        return name ? simUtf16ToUtf8(name) : "";
    }
};

TEST_F(CalmPage, OpensWithTheStoredValuesAndTheHostsNamesOfTheStatuses)
{
    // Only some settings are stored. Those left out, such as the burst seconds and most of the
    // grid, show below that the page falls back to its defaults.
    store("CalmQuietPopupStatuses", StoredValue::dword(bitOf(STATUS_DO_NOT_DISTURB)));
    store("CalmQuietSoundStatuses", StoredValue::dword(bitOf(STATUS_DO_NOT_DISTURB) | bitOf(STATUS_OCCUPIED)));
    store("CalmQuietSpeechStatuses", StoredValue::dword(bitOf(STATUS_OUT_TO_LUNCH)));
    store("CalmBurstCount", StoredValue::word(6));
    store("CalmDigest", StoredValue::byte(1));
    store("CalmDigestTemplate", StoredValue::wideText(u"back: %changes%"));
    store("ListenHistory_CalmMinutes", StoredValue::word(4));
    store("XStatusHistory_CalmTemplate", StoredValue::wideText(u"flapped %count% times"));
    start();
    ASSERT_NE(open(), nullptr);
    const uint32_t popups = bitOf(STATUS_DO_NOT_DISTURB);
    const uint32_t sounds = bitOf(STATUS_DO_NOT_DISTURB) | bitOf(STATUS_OCCUPIED), speech = bitOf(STATUS_OUT_TO_LUNCH);
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(STATUSES[s]);
        EXPECT_EQ(textOf(STATUS_NAME_FIRST + s), statusName(STATUSES[s])) << "as the host names it";
        EXPECT_EQ(textOf(STATUS_NAME_FIRST + s), hostStatusName(STATUSES[s])) << "the host's status of that row";
        EXPECT_EQ(ticked(QUIET_POPUP_FIRST + s), (popups & bitOf(STATUSES[s])) != 0);
        EXPECT_EQ(ticked(QUIET_SOUND_FIRST + s), (sounds & bitOf(STATUSES[s])) != 0);
        EXPECT_EQ(ticked(QUIET_SPEECH_FIRST + s), (speech & bitOf(STATUSES[s])) != 0);
    }
    EXPECT_EQ(spinPosition(BURST_COUNT_SPIN), 6);
    EXPECT_EQ(spinPosition(BURST_SECONDS_SPIN), 10) << "the default";
    EXPECT_EQ(textOf(BURST_TEMPLATE), "%summary%");
    EXPECT_TRUE(ticked(DIGEST));
    EXPECT_EQ(textOf(DIGEST_TEMPLATE), "back: %changes%");
    for (int t = 0; t < 7; ++t) {
        SCOPED_TRACE(DESCRIPTIONS[t]);
        EXPECT_EQ(textOf(TYPE_NAME_FIRST + t), DESCRIPTIONS[t]);
        // Row 1 is ListenHistory, stored as 4 above; the other rows have nothing stored and show
        // 0.
        EXPECT_EQ(spinPosition(MINUTES_SPIN_FIRST + t), t == 1 ? 4 : 0);
    }
    EXPECT_EQ(textOf(SUMMARY_FIRST + 3), "changed his/her status %times%, now %new% (was %old%)");
    EXPECT_EQ(textOf(SUMMARY_FIRST + 6), "flapped %count% times");
    EXPECT_FALSE(dialog->changed()) << "opening marks nothing";
}

// Each box stands for its own bit: Apply changes those of the boxes the page
// shows and keeps every other bit of the stored set.
TEST_F(CalmPage, ApplyStoresEachStatusBitAndKeepsTheOthers)
{
    // Neither of these bits has a box on the page, so Apply must carry them over from the stored
    // set.
    const uint32_t notOnThePage = bitOf(STATUS_ONLINE) | (1u << 20);
    store("CalmQuietPopupStatuses", StoredValue::dword(notOnThePage | bitOf(STATUS_DO_NOT_DISTURB)));
    start();
    ASSERT_NE(open(), nullptr);
    // BM_CLICK acts like a user's click and notifies the page; setting the check state directly
    // would not mark it as changed.
    SendMessageW(item(QUIET_POPUP_FIRST + 3), BM_CLICK, 0, 0);  // do not disturb: off
    SendMessageW(item(QUIET_POPUP_FIRST + 0), BM_CLICK, 0, 0);  // away: on
    EXPECT_TRUE(dialog->changed()) << "a click on a box marks the page";
    SendMessageW(item(QUIET_SPEECH_FIRST + 7), BM_CLICK, 0, 0);  // out to lunch
    ASSERT_TRUE(dialog->apply());
    // Do not disturb has gone, away has come, and the online bit and bit 20 are still there.
    EXPECT_EQ(stored("CalmQuietPopupStatuses"), "dword " + std::to_string(notOnThePage | bitOf(STATUS_AWAY)));
    // Nothing was stored for the sounds before; Apply writes the empty set out.
    EXPECT_EQ(stored("CalmQuietSoundStatuses"), "dword 0");
    EXPECT_EQ(stored("CalmQuietSpeechStatuses"), "dword " + std::to_string(bitOf(STATUS_OUT_TO_LUNCH)));
    EXPECT_EQ(stored("CalmDigest"), "byte 0");
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(ticked(QUIET_POPUP_FIRST + 0)) << "shown so at the next opening";
    EXPECT_FALSE(ticked(QUIET_POPUP_FIRST + 3));
}

TEST_F(CalmPage, TheGridStoresEachTypesRowsUnderItsName)
{
    start();
    ASSERT_NE(open(), nullptr);
    SendMessageW(item(MINUTES_SPIN_FIRST + 1), UDM_SETPOS32, 0, 5);
    SendMessageW(item(MINUTES_SPIN_FIRST + 6), UDM_SETPOS32, 0, 1000);  // beyond the range
    type(SUMMARY_FIRST + 5, "%count% x-status changes");
    type(BURST_COUNT, "12");
    ASSERT_TRUE(dialog->apply());
    for (int t = 0; t < 7; ++t) {
        SCOPED_TRACE(DESCRIPTIONS[t]);
        // Row 1 keeps its 5, row 6 was set to 1000 and ends at the upper limit of 240, and the
        // untouched rows are stored as 0 rather than left out.
        const std::string minutes = t == 1 ? "word 5" : t == 6 ? "word 240" : "word 0";
        EXPECT_EQ(stored(std::string(TYPE_NAMES[t]) + "_CalmMinutes"), minutes);
    }
    EXPECT_EQ(stored("XSMHistory_CalmTemplate"), "wide %count% x-status changes");
    // The text of a row nobody edited is stored as well, here the default.
    EXPECT_EQ(stored("SMH_CalmTemplate"), "wide changed his/her status message %times%, now %new% (was %old%)");
    EXPECT_EQ(stored("CalmMinutes"), "missing") << "no row without a type's name";
    EXPECT_EQ(stored("CalmBurstCount"), "word 12");
}

TEST_F(CalmPage, ItsTextsAreTranslatedThroughTheHost)
{
    host.translation.loadText("[ Quiet while busy ]\n Ruhe \n[ Bursts ]\n Schübe \n[Status Message]\nStatusnachricht\n");
    start();
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(textOf(QUIET_GROUP), " Ruhe ");
    EXPECT_EQ(textOf(BURST_GROUP), " Schübe ");
    EXPECT_EQ(textOf(TYPE_NAME_FIRST + 4), "Statusnachricht");
}

// Applied, the page's rules hold the next change's popup back: the user is
// away, and away is now in the popups' quiet set. History still gets it.
TEST_F(CalmPage, AnAppliedPageTakesEffectAtTheNextChange)
{
    SimProtocol icq;
    icq.name = "ICQ";
    icq.status = STATUS_AWAY;
    host.addProtocol(icq);
    ContactHandle ann = addContact("ann", "ICQ");
    store("StatusHistory_Delay", StoredValue::word(0));
    start();
    // Polls the transcript every 100 ms, at most 100 times, so about ten seconds; the last line
    // counts again and tells a timeout from success.
    auto waitFor = [&](size_t events) {
        for (int i = 0; i < 100 && host.transcript.entriesOfKind("history-event").size() < events; ++i) Sleep(100);
        return host.transcript.entriesOfKind("history-event").size() >= events;
    };
    host.database.write(ann, "ICQ", "Status", StoredValue::word(STATUS_AWAY));
    ASSERT_TRUE(waitFor(1));
    // The starting count: a total still at 1 further down means that no popup was added.
    EXPECT_EQ(host.transcript.entriesOfKind("popup").size(), 1u) << "nothing quiet yet";

    ASSERT_NE(open(), nullptr);
    SendMessageW(item(QUIET_POPUP_FIRST + 0), BM_CLICK, 0, 0);  // away
    ASSERT_TRUE(dialog->apply());
    dialog.reset();
    // It is the contact that goes online here; the user's own ICQ status stays away, and that is
    // the one the quiet set is about.
    host.database.write(ann, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
    // Waiting for the history event first gives the missing popup its meaning: the change has been
    // handled by then.
    ASSERT_TRUE(waitFor(2)) << "history gets the change within ten seconds";
    EXPECT_EQ(host.transcript.entriesOfKind("popup").size(), 1u) << "the popup is held";
    host.shutdown();
}

}  // namespace
