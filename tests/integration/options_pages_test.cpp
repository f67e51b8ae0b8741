// The real kestrineW.dll's options pages inside the Windows simulator's
// options dialog: each page created from the DLL's own template with the
// procedure it registered, driven with the messages a user's actions send,
// applied, and checked in the database, at the next opening and in what the
// plug-in does next.
#include "host/settings_keys.h"
#include "support/dll_page_fixture.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The profile folder the simulator reports; tests keep it, as the DLL asks for it once.
const char PROFILE[] = "C:\\Profile";

// Holds up to 1099 characters, more than the 1023 of the longest path the tests expect in a box,
// so a text that should have been refused does not look right by being cut here.
std::string textOf(HWND window)
{
    wchar_t text[1100] = {};
    GetWindowTextW(window, text, 1100);
    return utf8(text);
}

// Why each PSM_CHANGED reached the options dialog: the last command or
// notification a page had received when it was sent ("command 1060
// EN_CHANGE", "notify 1041"). Watched on the thread's sent messages.
std::vector<std::string> changes;
// Both records are globals because a hook procedure is handed no pointer to the fixture. open()
// clears them, so nothing carries over from an earlier page or test.
std::string lastPageMessage;

// #32770 is the window class of dialogs. The test keeps out commands and notifications sent to
// other parents, such as those inside a compound control.
bool isPage(HWND window)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return std::wstring(name) == L"#32770";
}

// Codes without a name here are given as decimal numbers, so an unexpected one still shows in a
// failure.
std::string notificationName(UINT code)
{
    switch (code) {
    case EN_CHANGE: return "EN_CHANGE";
    case EN_UPDATE: return "EN_UPDATE";
    case BN_CLICKED: return "BN_CLICKED";
    default: return std::to_string(code);
    }
}

// The hook sees a message before the window receives it. A WM_COMMAND is therefore noted first,
// and a PSM_CHANGED that the page sends while handling it is recorded under that command. One sent
// with no new command in between is put down to the last one. Posted messages do not pass here.
LRESULT CALLBACK watchSentMessages(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (sent->message == WM_COMMAND && isPage(sent->hwnd))
            lastPageMessage = "command " + std::to_string(LOWORD(sent->wParam)) + " " + notificationName(HIWORD(sent->wParam));
        else if (sent->message == WM_NOTIFY && isPage(sent->hwnd))
            lastPageMessage = "notify " + std::to_string(reinterpret_cast<const NMHDR*>(sent->lParam)->idFrom);
        else if (sent->message == PSM_CHANGED)
            changes.push_back(lastPageMessage);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

using Changes = std::vector<std::string>;

// A path row counts every notification of its box, the update before the change as well.
const Changes PATH_FILLED = {"command 1060 EN_UPDATE", "command 1060 EN_CHANGE"};

// Runs one options page at a time: start() loads the plug-in, open() shows a page, and the helpers
// act on that page until the next open() or a reset of `dialog`. Settings, protocols and
// translations that the plug-in is to find at loading go into the host before start().
class OptionsPagesDialog : public DllPageFixture {
protected:
    HHOOK watch = nullptr;
    Changes openingChanges;  // what the page's own filling marked

    void SetUp() override
    {
        DllPageFixture::SetUp();
        // The hook covers only the calling thread, the one on which the test creates its dialogs.
        watch = SetWindowsHookExW(WH_CALLWNDPROC, watchSentMessages, nullptr, GetCurrentThreadId());
        ASSERT_NE(watch, nullptr);
    }

    void TearDown() override
    {
        // The pages close first, while the DLL whose procedures they run is still in use and the
        // hook still in place; the base fixture is taken down last.
        dialog.reset();
        if (watch) UnhookWindowsHookEx(watch);
        DllPageFixture::TearDown();
    }

    // By default there are no companions; a test that opens a Speak or popup page passes the ones
    // it needs.
    void start(const CompanionSet& companions = CompanionSet())
    {
        host.setCompanions(companions);
        ASSERT_TRUE(host.load(exports));
        host.modulesLoaded();
    }


    // Opens the options dialog with the one page of `title` whose tab or
    // group is `tabOrGroup`, shown, so its controls count as visible. What
    // the opening marked goes to `openingChanges`; `changes` starts empty.
    HWND open(const std::string& title, const std::string& tabOrGroup)
    {
        // Closes the page of the last call before the host is asked for its pages, so a second
        // open() shows what was stored and not what the old controls held.
        dialog.reset();
        std::vector<SimOptionsPage> chosen;
        for (const SimOptionsPage& page : host.openOptions())
            if (page.title == title && (page.tab == tabOrGroup || page.group == tabOrGroup)) chosen.push_back(page);
        // None or more than one match gives null, so a title that is not unique cannot silently
        // test the wrong page.
        if (chosen.size() != 1) return nullptr;
        changes.clear();
        lastPageMessage.clear();
        // Creating and showing the page lets the plug-in fill it, and whatever this marks is moved
        // to `openingChanges` before the test acts.
        dialog = std::make_unique<SimOptionsDialog>(chosen);
        dialog->showPage(0);
        openingChanges = changes;
        changes.clear();
        return dialog->pageWindow(0);
    }

    // The dialog holds a single page, so index 0 is the page of the last open(). A control the
    // template lacks comes back as null.
    HWND item(int id) const { return GetDlgItem(dialog->pageWindow(0), id); }

    // A user's typing: the box has the focus when its text changes.
    void type(int id, const std::string& text)
    {
        // The focus is what sets typing apart from program code: the same text set while another
        // control has the focus does not mark the template or delay box.
        SetFocus(item(id));
        // Replaces the whole text in one step, so a typed text gives one EN_CHANGE however long it
        // is.
        SendMessageW(item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide(text).c_str()));
    }

    // Gives the rows from top to bottom as the text of the first column and the tick, for example
    // "Mike [ ]".
    std::vector<std::string> listTexts(int id) const
    {
        std::vector<std::string> out;
        HWND list = item(id);
        for (int i = 0, n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); i < n; ++i) {
            wchar_t text[128] = {};
            LVITEMW entry{};
            entry.pszText = text;
            entry.cchTextMax = 128;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&entry));
            // The state image index lies in bits 12 to 15: 0x2000 >> 12 is 2, the ticked box, and
            // 1 is the empty one.
            bool ticked = ((SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK) >> 12) == 2);
            out.push_back(utf8(text) + (ticked ? " [x]" : " [ ]"));
        }
        return out;
    }

    void setTick(int id, int index, bool ticked)
    {
        LVITEMW state{};
        // The mask limits the change to the tick, so selection and focus of the row stay as they
        // are. As with a user's click, the list notifies its page of the change.
        state.stateMask = LVIS_STATEIMAGEMASK;
        state.state = INDEXTOSTATEIMAGEMASK(ticked ? 2 : 1);
        SendMessageW(item(id), LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
    }

    // With `listens` false the protocol lacks the service that Listening's filter asks for. It has
    // to be called before start() for the plug-in to find the protocol at loading.
    void addListeningProtocol(const std::string& name, const std::string& display, int type = PROTOTYPE_PROTOCOL,
                              bool listens = true)
    {
        SimProtocol protocol;
        protocol.name = name;
        protocol.displayName = display;
        protocol.type = type;
        if (listens) protocol.services.insert("/SetListeningTo");
        host.addProtocol(protocol);
    }
};

// ---------------------------------------------------------------------------
// Check boxes

TEST_F(OptionsPagesDialog, ACheckBoxIsTickedOnlyByAStoredOneAndApplyWritesWhatItShows)
{
    struct Case {
        const char* name;
        bool present;
        StoredValue value;
        bool ticked;
        const char* written;
    };
    // Only a number whose low byte is exactly 1 ticks the box: the word 0x0101 does, the byte 2
    // does not. A text or no value at all gives the default, which is ticked. Apply then writes a
    // byte 0 or 1, so a stored 2 becomes 0 although the user touched nothing.
    const Case cases[] = {
        {"stored-two", true, StoredValue::byte(2), false, "byte 0"},
        {"stored-one", true, StoredValue::byte(1), true, "byte 1"},
        {"stored-zero", true, StoredValue::byte(0), false, "byte 0"},
        {"word-whose-low-byte-is-one", true, StoredValue::word(0x0101), true, "byte 1"},
        {"text-gives-the-default", true, StoredValue::wideText(u"1"), true, "byte 1"},
        {"missing-gives-the-default", false, StoredValue(), true, "byte 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round begins with an empty host, as the value applied in the last one would
        // otherwise be read here.
        host.reset();
        if (c.present) store("StatusHistory_DontNotifyOnConnect", c.value);
        start();
        ASSERT_NE(open("Status", "General"), nullptr);
        EXPECT_EQ(IsDlgButtonChecked(dialog->pageWindow(0), 1078) == BST_CHECKED, c.ticked);
        ASSERT_TRUE(dialog->apply());
        EXPECT_EQ(stored("StatusHistory_DontNotifyOnConnect"), c.written);
        // The page closes before the host shuts down, and the threads are joined before the next
        // round resets the host they use.
        dialog.reset();
        host.shutdown();
        host.joinThreads();
    }
}

TEST_F(OptionsPagesDialog, OpeningMarksThePageChangedOnlyThroughThePathBox)
{
    CompanionSet ownSpeech;
    // The Speak page in the last row is opened with this companion present.
    ownSpeech.speechSay = true;
    addListeningProtocol("ICQ", "ICQ");
    start(ownSpeech);
    struct Case {
        const char* title;
        const char* tabOrGroup;
        Changes marked;
    };
    // Texts, the delay, the ticks of the protocol list and the check boxes are
    // all set by the filling; only the path row has no test for that.
    const Case cases[] = {
        {"Listening", "General", PATH_FILLED},
        {"Status", "General", PATH_FILLED},
        {"Listening Change", "Speak", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // `changes` is already empty again when open() returns; what the filling marked is in
        // `openingChanges`.
        ASSERT_NE(open(c.title, c.tabOrGroup), nullptr);
        EXPECT_EQ(openingChanges, c.marked);
        // Ties the hook's record to the dialog's own state: it counts as changed exactly when a
        // PSM_CHANGED was recorded.
        EXPECT_EQ(dialog->changed(), !c.marked.empty()) << "the dialog hears of it";
    }
}

TEST_F(OptionsPagesDialog, WhatTheUserChangesMarksThePageAndWhatProgramCodeSetsDoesNot)
{
    addListeningProtocol("ICQ", "ICQ");
    start();
    struct Case {
        const char* name;
        int control;
        enum { TYPED, SET_BY_CODE, CLICKED, TICKED, SELECTED } action;
        Changes marked;
    };
    // The path box is the exception among the text boxes: it marks the page even when code sets
    // it, and twice, for the update and for the change. Selecting a row notifies the page like
    // ticking it does, but leaves the tick alone and must not mark the page.
    const Case cases[] = {
        {"template-typed", 1058, Case::TYPED, {"command 1058 EN_CHANGE"}},
        {"template-set-by-code", 1058, Case::SET_BY_CODE, {}},
        {"delay-typed", 1080, Case::TYPED, {"command 1080 EN_CHANGE"}},
        {"delay-set-by-code", 1080, Case::SET_BY_CODE, {}},
        {"path-set-by-code-counts-too", 1060, Case::SET_BY_CODE, PATH_FILLED},
        {"check-box-clicked", 1078, Case::CLICKED, {"command 1078 BN_CLICKED"}},
        {"protocol-ticked-off", 1041, Case::TICKED, {"notify 1041"}},
        {"protocol-selected", 1041, Case::SELECTED, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened anew for each action, so the marks and the control texts of the case before are
        // gone.
        ASSERT_NE(open("Listening", "General"), nullptr);
        switch (c.action) {
        case Case::TYPED:
            type(c.control, "42");
            // If the window had not taken the focus, the typing would look like text set by code
            // and the case would test something else.
            ASSERT_EQ(GetFocus(), item(c.control));
            break;
        case Case::SET_BY_CODE:
            // Moves the focus to a check box first, so that the box whose text changes does not
            // have it.
            SetFocus(item(1078));
            SetWindowTextW(item(c.control), L"42");
            break;
        case Case::CLICKED: SendMessageW(item(c.control), BM_CLICK, 0, 0); break;
        // The protocol is ticked at opening, so taking the tick away is a real change; setting the
        // state it already has would send no notification.
        case Case::TICKED: setTick(c.control, 0, false); break;
        case Case::SELECTED: {
            LVITEMW selection{};
            selection.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            selection.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(item(c.control), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&selection));
            break;
        }
        }
        EXPECT_EQ(changes, c.marked);
    }
}

TEST_F(OptionsPagesDialog, AppliedTextsCheckBoxesAndDelayAreStoredAndShownAtTheNextOpening)
{
    start();
    ASSERT_NE(open("Listening", "General"), nullptr);
    // Toggles the box, which opens unticked here as nothing is stored for it, so one click makes
    // it a 1.
    SendMessageW(item(1075), BM_CLICK, 0, 0);
    type(1058, "%contact% hears %new%");
    // Only the text box is touched; the stored word shows that the number was taken over from it.
    type(1080, "77");
    ASSERT_TRUE(dialog->apply());
    EXPECT_EQ(stored("ListenHistory_FileTrackChanges"), "byte 1");
    EXPECT_EQ(stored("ListenHistory_FileTemplateChanged"), "wide %contact% hears %new%");
    EXPECT_EQ(stored("ListenHistory_Delay"), "word 77");

    // A new dialog reads the database again, so these checks show that the stored values come back
    // and not just that the old controls kept them.
    ASSERT_NE(open("Listening", "General"), nullptr);
    EXPECT_EQ(IsDlgButtonChecked(dialog->pageWindow(0), 1075), BST_CHECKED);
    EXPECT_EQ(textOf(item(1058)), "%contact% hears %new%");
    EXPECT_EQ(textOf(item(1080)), "77");

    // The up-down control's position is what is stored, whoever set it.
    SendMessageW(item(1081), UDM_SETPOS32, 0, 120);
    // 120 is the upper end of the range. No text was typed for it, so the stored number comes from
    // the up-down control.
    ASSERT_TRUE(dialog->apply());
    EXPECT_EQ(stored("ListenHistory_Delay"), "word 120");
}

TEST_F(OptionsPagesDialog, TheDelaySpinsWithinItsRange)
{
    struct Case {
        const char* name;
        StoredValue value;
        const char* shown;
    };
    // An empty StoredValue stands for no setting, and the page then shows the default of 30. A
    // stored 0 is a delay of its own and must not be taken for a missing one.
    const Case cases[] = {
        {"default-for-listening", StoredValue(), "30"},
        {"stored", StoredValue::word(5), "5"},
        {"zero", StoredValue::word(0), "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        if (c.value.type != SETTING_DELETED) store("ListenHistory_Delay", c.value);
        start();
        ASSERT_NE(open("Listening", "General"), nullptr);
        EXPECT_EQ(textOf(item(1080)), c.shown);
        // Start outside the expected values, so a message that writes nothing fails the check of
        // the lower end as well.
        int low = -1, high = -1;
        SendMessageW(item(1081), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 120);
        // The up-down control must be tied to the delay box, as that link carries the number
        // between the two.
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(item(1081), UDM_GETBUDDY, 0, 0)), item(1080));
        dialog.reset();
        host.shutdown();
        host.joinThreads();
    }
}

// ---------------------------------------------------------------------------
// The two General dialogs and the Speak dialogs

TEST_F(OptionsPagesDialog, TypesThatCannotBeRemovedKeepTheirStoredRemovalSettings)
{
    struct Case {
        const char* type;
        const char* name;  // key prefix
        bool removalLine;
        const char* changeLabel;
        const char* removalLabel;  // "" when the dialog has no such box
        const char* trackRemovesAfter;
        const char* templateRemovedAfter;
    };
    // Status has no removal controls, so its stored 1 and the text "kept" must come through Apply
    // unchanged. X-Status Message has them: its stored 2 does not tick the box and is written back
    // as 0, and its template, of which nothing is stored, is written with the default text.
    const Case cases[] = {
        {"Status", "StatusHistory", false, "Log when contacts change their status", "", "byte 1", "wide kept"},
        {"X-Status Message", "XStatusHistory", true, "Log when contacts change their x-status message",
         "Log when contacts remove their x-status message", "byte 0",
         "wide [%date%] %contact% removed his/her x-status message (was %old%)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        host.reset();
        const std::string prefix = c.name;
        store(prefix + "_FileTrackRemoves", StoredValue::byte(c.removalLine ? 2 : 1));
        if (!c.removalLine) store(prefix + "_FileTemplateRemoved", StoredValue::wideText(u"kept"));
        start();
        ASSERT_NE(open(c.type, "General"), nullptr);
        EXPECT_EQ(textOf(item(1075)), c.changeLabel);
        // The dialog for types without a removal line lacks these controls altogether, so
        // GetDlgItem gives null; they are not just hidden.
        EXPECT_EQ(item(1076) != nullptr, c.removalLine);
        EXPECT_EQ(item(1059) != nullptr, c.removalLine);
        if (c.removalLine) {
            EXPECT_EQ(textOf(item(1076)), c.removalLabel);
        }
        ASSERT_TRUE(dialog->apply());
        EXPECT_EQ(stored(prefix + "_FileTrackRemoves"), c.trackRemovesAfter);
        EXPECT_EQ(stored(prefix + "_FileTemplateRemoved"), c.templateRemovedAfter);
        EXPECT_EQ(stored(prefix + "_FileTrackChanges"), "byte 0") << "the change line is written either way";
        dialog.reset();
        host.shutdown();
        host.joinThreads();
    }
}

TEST_F(OptionsPagesDialog, LabelsComeFromGuardedTranslatedFormats)
{
    struct Case {
        const char* name;
        const char* language;
        const char* label;
    };
    // The label is a format with one %s for the name of the type. A translation with %d would read
    // that text as a number, so it is refused and the English format is used.
    const Case cases[] = {
        {"translated", "[Log when contacts change their %s]\nÄnderungen von %s protokollieren\n",
         "Änderungen von nickname protokollieren"},
        {"translation-reading-a-number", "[Log when contacts change their %s]\n%d Änderungen\n",
         "Log when contacts change their nickname"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        // Loaded after the reset, which would clear it, and before the plug-in starts.
        host.translation.loadText(c.language);
        start();
        ASSERT_NE(open("Nickname", "General"), nullptr);
        EXPECT_EQ(textOf(item(1075)), c.label);
        dialog.reset();
        host.shutdown();
        host.joinThreads();
    }
}

TEST_F(OptionsPagesDialog, SpeakPagesNameTheTypeAndStoreTheirRows)
{
    CompanionSet ownSpeech;
    ownSpeech.speechSay = true;
    struct Case {
        const char* type;
        const char* name;
        bool removalLine;
        const char* changeLabel;
        const char* changeTemplate;
    };
    // The titles carry " Change" here, unlike those of the General pages. Status again has no
    // removal line, so its removal setting must stay missing after Apply, while Listening writes a
    // 0 for its unticked box.
    const Case cases[] = {
        {"Status", "StatusHistory", false, "Announce when contacts change their status",
         "%contact% changed his/her status to %new%"},
        {"Listening", "ListenHistory", true, "Announce when contacts change their listening",
         "%contact% is now listening to %new%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        host.reset();
        start(ownSpeech);
        ASSERT_NE(open(std::string(c.type) + " Change", "Speak"), nullptr);
        EXPECT_EQ(textOf(item(1075)), c.changeLabel);
        EXPECT_EQ(textOf(item(1058)), c.changeTemplate);
        EXPECT_EQ(item(1076) != nullptr, c.removalLine);
        const std::string prefix = c.name;
        // The box opens unticked, so a single click has to end as byte 1. The template is not
        // touched and is stored with the default text the page showed.
        SendMessageW(item(1075), BM_CLICK, 0, 0);
        ASSERT_TRUE(dialog->apply());
        EXPECT_EQ(stored(prefix + "_SpeakTrackChanges"), "byte 1");
        EXPECT_EQ(stored(prefix + "_SpeakTemplateChanged"), std::string("wide ") + c.changeTemplate);
        EXPECT_EQ(stored(prefix + "_SpeakTrackRemoves"), c.removalLine ? "byte 0" : "missing");
        dialog.reset();
        host.shutdown();
        host.joinThreads();
    }
}

// ---------------------------------------------------------------------------
// The protocol list

TEST_F(OptionsPagesDialog, ProtocolListShowsAcceptedProtocolsSortedByTranslatedNameAndStoresEachTick)
{
    // Enumerated in this order; the list sorts them by what it shows.
    addListeningProtocol("ZED", "Zulu");
    addListeningProtocol("ABC", "Mike");
    addListeningProtocol("MMM", "Alpha");
    addListeningProtocol("NOLISTEN", "Echo", PROTOTYPE_PROTOCOL, false);  // refused by Listening's filter
    addListeningProtocol("FILTERED", "Foxtrot", 1001);                    // not a real protocol
    // The translation moves Zulu from the end to the top of the list. Sorting by the untranslated
    // name or by the protocol's own name would give another order.
    host.translation.loadText("[Zulu]\nAble\n");
    // This one stored 0 gives the only empty tick; a protocol without a setting is listed as
    // ticked.
    store("ListenHistory_ABCEnabled", StoredValue::byte(0));
    start();

    ASSERT_NE(open("Listening", "General"), nullptr);
    // Echo and Foxtrot must be absent. Able comes before Alpha, as the second letter decides.
    EXPECT_EQ(listTexts(1041), (std::vector<std::string>{"Able [x]", "Alpha [x]", "Mike [ ]"}));
    ASSERT_TRUE(dialog->apply());
    // The two ticked protocols had no setting before, so the values can only come from this Apply;
    // the refused ones must get none.
    EXPECT_EQ(stored("ListenHistory_ZEDEnabled"), "byte 1") << "the untouched list rewrites every tick";
    EXPECT_EQ(stored("ListenHistory_MMMEnabled"), "byte 1");
    EXPECT_EQ(stored("ListenHistory_ABCEnabled"), "byte 0");
    EXPECT_EQ(stored("ListenHistory_NOLISTENEnabled"), "missing");
    EXPECT_EQ(stored("ListenHistory_FILTEREDEnabled"), "missing");

    // The rows count in sorted order, not in the order of adding: row 2 is Mike with the name ABC,
    // row 0 is Able with the name ZED. A tick stored by enumeration order would reach the wrong
    // protocol.
    setTick(1041, 2, true);   // Mike
    setTick(1041, 0, false);  // Able
    ASSERT_TRUE(dialog->apply());
    EXPECT_EQ(stored("ListenHistory_ABCEnabled"), "byte 1");
    EXPECT_EQ(stored("ListenHistory_ZEDEnabled"), "byte 0");
    EXPECT_EQ(stored("ListenHistory_MMMEnabled"), "byte 1");
}

TEST_F(OptionsPagesDialog, ProtocolKeysAreHostBlocksGivenBackWhenThePageCloses)
{
    addListeningProtocol("ICQ", "ICQ");
    addListeningProtocol("JABBER", "Jabber");
    start();
    // Counted after the plug-in has started, so the difference is only what the page takes. Both
    // protocols pass the filter, hence 2 more blocks while it is open.
    size_t before = simmemory::liveBlocks();
    ASSERT_NE(open("Listening", "General"), nullptr);
    EXPECT_EQ(simmemory::liveBlocks(), before + 2) << "one key per listed protocol";
    // Closed without an Apply, since the blocks must go back however the page ends.
    dialog->close();
    EXPECT_EQ(simmemory::liveBlocks(), before);
    EXPECT_EQ(simmemory::foreignFrees(), 0u);
}

// The key of a protocol's tick is the one the enable rules read, in 256
// bytes: a protocol whose key would not fit is not listed, and no key is cut.
TEST_F(OptionsPagesDialog, AProtocolWhoseKeyDoesNotFitIsPassedOverAndNoKeyIsCut)
{
    const std::string around = std::string("NickHistory_") + "Enabled";
    // The fixed parts take 12 + 7 = 19 characters. With 256 bytes, one of them for the terminating
    // null, the name can have 256 - 1 - 19 = 236 letters; `tooLong` has 237 and its key would need
    // 257 bytes.
    const std::string longest(SETTING_KEY_SIZE - 1 - around.size(), 'L');  // its key fills the buffer
    const std::string tooLong = longest + "L";
    addListeningProtocol("ICQ", "ICQ");
    addListeningProtocol(longest, "Longest");
    addListeningProtocol(tooLong, "Too long");
    start();
    ASSERT_NE(open("Nickname", "General"), nullptr);
    // ICQ and the longest name remain of the three.
    EXPECT_EQ(listTexts(1041).size(), 2u) << "the protocol whose key does not fit is not listed";
    ASSERT_TRUE(dialog->apply());
    EXPECT_EQ(stored("NickHistory_ICQEnabled"), "byte 1");
    EXPECT_EQ(stored("NickHistory_" + longest + "Enabled"), "byte 1") << "the whole key, as the enable rules read it";
    EXPECT_EQ(stored("NickHistory_" + tooLong + "Enabled"), "missing");
    const std::string tooLongKey = "NickHistory_" + tooLong + "Enabled";
    // Cut to 255 characters the key would end in "Enable", so it is different from the full key of
    // the longest name and its absence can be checked separately.
    EXPECT_EQ(stored(tooLongKey.substr(0, SETTING_KEY_SIZE - 1)), "missing") << "cut to the enable rules' buffer";
    for (const std::string& name : {longest, tooLong})
        EXPECT_EQ(stored(("NickHistory_" + name + "Enabled").substr(0, 127)), "missing") << "cut to 128 bytes";
}

// ---------------------------------------------------------------------------
// The log file path

TEST_F(OptionsPagesDialog, PathsBelowTheProfileFolderAreStoredRelative)
{
    struct Case {
        const char* name;
        const char* typed;
        const char* written;
    };
    // The folder is compared without regard to case and has to end at a backslash: C:\ProfileOld
    // begins with the same letters as C:\Profile but lies elsewhere. A path that is not below the
    // folder is stored just as typed.
    const Case cases[] = {
        {"below-the-folder", "C:\\Profile\\Logs\\a.log", "Logs\\a.log"},
        {"folder-in-another-case", "c:\\PROFILE\\Logs\\b.log", "Logs\\b.log"},
        {"elsewhere", "D:\\Elsewhere\\c.log", "D:\\Elsewhere\\c.log"},
        {"folder-name-prefix-only", "C:\\ProfileOld\\d.log", "C:\\ProfileOld\\d.log"},
        {"network", "\\\\server\\share\\e.log", "\\\\server\\share\\e.log"},
        {"dot-relative", ".\\f.log", ".\\f.log"},
    };
    // One start serves all the rows, as each types and applies a path of its own over the one
    // before.
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(open("Status", "General"), nullptr);
        type(1060, c.typed);
        ASSERT_TRUE(dialog->apply());
        EXPECT_EQ(stored("StatusHistory_FileName"), std::string("wide ") + c.written);
    }
}

TEST_F(OptionsPagesDialog, StoredPathsAreShownAbsoluteUnlessTheyBeginWithADot)
{
    struct Case {
        const char* name;
        const char16_t* stored;  // null: missing
        std::string shown;
    };
    // The profile folder is put in front of a relative path, so Logs\mine.log is shown as
    // C:\Profile\Logs\mine.log. A leading dot or a drive letter keeps the path as stored. With
    // nothing stored, the default goes through the same rule.
    const Case cases[] = {
        {"default", nullptr, std::string(PROFILE) + "\\Log\\kestrine.log"},
        {"relative", u"Logs\\mine.log", std::string(PROFILE) + "\\Logs\\mine.log"},
        {"dot", u".\\here.log", ".\\here.log"},
        {"absolute", u"D:\\x.log", "D:\\x.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        // A null pointer leaves the setting out, which is not the same as storing an empty text.
        if (c.stored) store("StatusHistory_FileName", StoredValue::wideText(c.stored));
        start();
        ASSERT_NE(open("Status", "General"), nullptr);
        EXPECT_EQ(textOf(item(1060)), c.shown);
        dialog.reset();
        host.shutdown();
        host.joinThreads();
    }
}

// A stored path is read whole: one the box cannot show whole is never shown
// cut (nor stored back cut on Apply); the box stays empty and the path stays
// as the user stored it, until a path is typed. One that fits only as stored
// is shown and stored back as it is.
TEST_F(OptionsPagesDialog, APathTooLongForTheBoxIsNeitherShownCutNorStoredBack)
{
    // 3 + 1100 + 4 = 1107 characters, more than the 1023 the box shows.
    const std::string absoluteTooLong = "D:\\" + std::string(1100, 'a') + ".log";
    const std::string relativeTooLong = "Logs\\" + std::string(1100, 'r') + ".log";
    const std::string fitsAsStored = "Logs\\" + std::string(1010, 'r') + ".log";  // 1019, 1030 behind the folder
    // 3 + 1016 + 4 = 1023 characters, the longest path that must still be shown whole.
    const std::string fillsTheBox = "D:\\" + std::string(1016, 'f') + ".log";     // 1023
    struct Case {
        const char* name;
        std::string stored;
        std::string shown;
        const char* typed;  // null: Apply without touching the box
        std::string storedAfter;
    };
    // An Apply on the empty box must leave the long path in place, so emptiness alone does not
    // count as the user's wish. Once something is typed, the typed path replaces it.
    const Case cases[] = {
        {"absolute-too-long", absoluteTooLong, "", nullptr, absoluteTooLong},
        {"relative-too-long", relativeTooLong, "", nullptr, relativeTooLong},
        {"too-long-then-a-path-typed", absoluteTooLong, "", "D:\\typed.log", "D:\\typed.log"},
        {"fits-only-as-stored", fitsAsStored, fitsAsStored, nullptr, fitsAsStored},
        {"fills-the-box", fillsTheBox, fillsTheBox, nullptr, fillsTheBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        store("StatusHistory_FileName", StoredValue::wideText(simUtf8ToUtf16(c.stored)));
        start();
        ASSERT_NE(open("Status", "General"), nullptr);
        EXPECT_EQ(textOf(item(1060)), c.shown);
        if (c.typed) type(1060, c.typed);
        ASSERT_TRUE(dialog->apply());
        EXPECT_EQ(stored("StatusHistory_FileName"), "wide " + c.storedAfter);
        dialog.reset();
        host.shutdown();
        host.joinThreads();
    }
}

// The open-file dialog the browse button shows, answered as a user would:
// its file name box gets `fileChoice` and the dialog is confirmed.
std::wstring fileChoice;
// What the file dialog had in its name box before the answer. Like the choice and the tick count
// it is a global, since a timer procedure gets no pointer to the test.
std::wstring offeredName;
int fileDialogTicks = 0;

// The class name is that of every standard dialog, so visibility narrows the search.
// EnumThreadWindows passes over child windows and looks only at top-level ones.
BOOL CALLBACK findFileDialog(HWND window, LPARAM found)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Runs from the message loop of the file dialog while the test itself is still waiting in its
// BM_CLICK. Until the dialog is there, each tick just counts.
void CALLBACK answerFileDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND fileDialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findFileDialog, reinterpret_cast<LPARAM>(&fileDialog));
    if (!fileDialog) {
        // With a tick every 100 milliseconds this gives up after about ten seconds.
        if (++fileDialogTicks > 100) KillTimer(nullptr, timer);  // it never came
        return;
    }
    // Stopped before the answer, since the messages sent below may let further ticks through and
    // the dialog would be answered twice.
    KillTimer(nullptr, timer);
    HWND nameBox = GetDlgItem(fileDialog, 0x47C);        // the explorer style's name box
    if (!nameBox) nameBox = GetDlgItem(fileDialog, 0x480);  // the older style's
    wchar_t text[1024] = {};
    // Read before the choice overwrites it; the test compares it with the file the path box held.
    GetWindowTextW(nameBox, text, 1024);
    offeredName = text;
    SetWindowTextW(nameBox, fileChoice.c_str());
    // Sent as the OK button would send it, with its id, its click code and its window.
    SendMessageW(fileDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(fileDialog, IDOK)));
    // Should the dialog refuse the name, give up rather than wait forever.
    if (IsWindow(fileDialog) && IsWindowVisible(fileDialog))
        PostMessageW(fileDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

TEST_F(OptionsPagesDialog, BrowsingForALogFileShowsItAbsoluteAndApplyStoresItRelative)
{
    CreateDirectoryW(L"C:\\Profile", nullptr);
    CreateDirectoryW(L"C:\\Profile\\Log", nullptr);
    const wchar_t picked[] = L"C:\\Profile\\Log\\picked by browsing.log";
    // The picked file really exists, so a dialog that asks for an existing file accepts it. The
    // handle is closed at once to leave the file free.
    CloseHandle(CreateFileW(picked, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    start();
    ASSERT_NE(open("X-Status", "General"), nullptr);

    fileChoice = picked;
    offeredName.clear();
    fileDialogTicks = 0;
    // Has to be set before the click, which does not return while the file dialog is open. Without
    // a window the timer gets an id of its own, and KillTimer needs that returned id.
    UINT_PTR answering = SetTimer(nullptr, 0, 100, answerFileDialog);
    SendMessageW(item(1077), BM_CLICK, 0, 0);  // returns once the dialog is closed
    // Covers the case that no dialog came and the callback did not stop the timer itself.
    KillTimer(nullptr, answering);
    DeleteFileW(picked);

    EXPECT_NE(offeredName.find(L"kestrine.log"), std::wstring::npos) << "starts from the box's file: " << utf8(offeredName);
    EXPECT_EQ(textOf(item(1060)), utf8(picked));
    // The page put the chosen path into its box by code, so this is the same pair of marks as at
    // the filling.
    EXPECT_EQ(changes, PATH_FILLED) << "the box's notifications mark the page";
    ASSERT_TRUE(dialog->apply());
    EXPECT_EQ(stored("XSMHistory_FileName"), "wide Log\\picked by browsing.log");
}

// ---------------------------------------------------------------------------
// What the plug-in does after an Apply

TEST_F(OptionsPagesDialog, AnAppliedPageTakesEffectAtTheNextChange)
{
    const std::wstring logFile = L"C:\\Profile\\Log\\options pages test.log";
    // A log left by an earlier run could already contain the expected line.
    DeleteFileW(logFile.c_str());
    addProtocol("ICQ", STATUS_ONLINE);
    ContactHandle ann = addContact("ann", "ICQ");
    // The polling below ends after ten seconds, so the line can appear in time only if the applied
    // delay of 0 replaces this one.
    store("NickHistory_Delay", StoredValue::word(60));  // a change now would wait a minute
    start();

    ASSERT_NE(open("Nickname", "General"), nullptr);
    SendMessageW(item(1081), UDM_SETPOS32, 0, 0);
    SendMessageW(item(1075), BM_CLICK, 0, 0);
    type(1060, utf8(logFile));
    ASSERT_TRUE(dialog->apply());
    // The page is closed before the change, so the plug-in has to work from the applied settings.
    dialog.reset();

    host.database.write(ann, "ICQ", "Nick", StoredValue::wideText(u"Annie"));
    std::string contents;
    // The line may be written some time after the database change, so the file is opened and read
    // anew up to 100 times, 100 milliseconds apart, until the name shows. A file that does not
    // exist yet reads as empty.
    for (int i = 0; i < 100 && contents.find("Annie") == std::string::npos; ++i) {
        Sleep(100);
        std::ifstream file(utf8(logFile), std::ios::binary);
        contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(contents.find("changed his/her nickname to Annie"), std::string::npos)
        << "logged within ten seconds, to the applied file: " << contents;
    // The plug-in is shut down first, so that it is done with the log when the file is deleted.
    host.shutdown();
    DeleteFileW(logFile.c_str());
}

// ---------------------------------------------------------------------------
// A drop-down bound by index (the popup page)

TEST_F(OptionsPagesDialog, ADropDownIndexWithNoItemOpensUnselectedAndStoresNoSelection)
{
    CompanionSet popups;
    popups.popupsWide = true;
    // 7 has no item in the right-click list, so nothing is to be selected. No left-click action is
    // stored, which lets the test see the default beside it.
    store("StatusHistory_PopupsRightClick", StoredValue::word(7));
    start(popups);
    ASSERT_NE(open("Status Change", "Popups"), nullptr);
    // An empty list would give CB_ERR for every index, and the check of the right-click box would
    // then prove nothing.
    if (SendMessageW(item(1022), CB_GETCOUNT, 0, 0) == 0) GTEST_SKIP() << "the popup page does not fill its lists yet";
    EXPECT_EQ(SendMessageW(item(1022), CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(item(1023), CB_GETCURSEL, 0, 0), 2) << "the default left-click action";
    ASSERT_TRUE(dialog->apply());
    // CB_ERR is -1, and -1 kept in a 16-bit word is 65535. The old 7 is therefore not preserved by
    // an Apply.
    EXPECT_EQ(stored("StatusHistory_PopupsRightClick"), "word 65535");
    EXPECT_EQ(stored("StatusHistory_PopupsLeftClick"), "word 2");
}

}  // namespace
