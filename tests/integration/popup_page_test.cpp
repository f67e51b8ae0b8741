// The popup options page of the real kestrineW.dll in the simulator's
// options dialog: which controls the check boxes leave usable, the texts
// and drop-down items it adds, the preview, and what Apply stores.
#include "host/win32_window_classes.h"
#include "support/dll_page_fixture.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Control numbers of dialogs 120 and 122, written out so a wrong number in
// the resource header shows here too.
enum : int {
    // Each tracking box governs a label and a template box, which are enabled and disabled as a
    // pair.
    TRACK_CHANGES = 1075,
    CHANGED_LABEL = 1064,
    TEMPLATE_CHANGED = 1058,
    TRACK_REMOVES = 1076,
    REMOVED_LABEL = 1065,
    TEMPLATE_REMOVED = 1059,
    BG_COLOUR = 1004,
    BG_LABEL = 1069,
    TEXT_COLOUR = 1005,
    TEXT_LABEL = 1070,
    WIN_COLOURS = 1002,
    DEFAULT_COLOURS = 1003,
    // The three delay buttons must stay consecutive, because clickRadio() clears the whole range
    // from the first to the last. The stored delay type counts from the first button: custom is 1
    // and permanent is 2.
    DELAY_FROM_POPUP = 1007,
    DELAY_CUSTOM = 1008,
    DELAY_PERMANENT = 1009,
    // The rules disable this box alone; the spin control beside it stays enabled even when the
    // delay is not custom.
    TIMEOUT = 1001,
    TIMEOUT_SPIN = 1061,
    RIGHT_ACTION = 1022,
    LEFT_ACTION = 1023,
    PREVIEW = 1006,
};

// Settings a page should open with are stored before openPage(), which loads the plug-in and
// builds the dialog. The click helpers then drive the page through the messages a user's click
// would cause, and apply() writes the result.
class PopupPage : public DllPageFixture {
protected:
    void SetUp() override
    {
        DllPageFixture::SetUp();
        // Chosen before openPage() loads the plug-in, so the popup services are present when it
        // starts.
        CompanionSet companions;
        companions.popupsWide = companions.historyEvents = true;
        host.setCompanions(companions);
    }

    // Starts the plug-in, opens the options dialog with the seven popup pages
    // and gives the one titled "<type> Change".
    HWND openPage(const std::string& type)
    {
        // The ASSERT_ macros can't be used in a function that returns a value, so a failed load
        // and a missing page both come back as null, and each caller asserts on the handle.
        if (!host.load(exports)) return nullptr;
        host.modulesLoaded();
        std::vector<SimOptionsPage> popupPages;
        for (const SimOptionsPage& added : host.openOptions())
            if (added.group == "Popups") popupPages.push_back(added);
        // All popup pages share one dialog, which stays in the fixture; a test can therefore reach
        // the other pages after this call without loading the plug-in again.
        dialog = std::make_unique<SimOptionsDialog>(popupPages);
        for (size_t i = 0; i < dialog->pageCount(); ++i)
            if (dialog->page(i).group == "Popups" && dialog->page(i).title == type + " Change") return dialog->pageWindow(i);
        return nullptr;
    }

    // What the button itself does on a user's click: new state, then BN_CLICKED to the page.
    static void clickButton(HWND page, int id, bool checked)
    {
        // CheckDlgButton changes the mark without notifying the page, so the WM_COMMAND has to
        // follow. The state comes first because the page's rules depend on the box's new state.
        CheckDlgButton(page, id, checked ? BST_CHECKED : BST_UNCHECKED);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    static void clickRadio(HWND page, int id)
    {
        // Marks one button and clears the others in the range, so exactly one delay is chosen when
        // the page gets the click.
        CheckRadioButton(page, DELAY_FROM_POPUP, DELAY_PERMANENT, id);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    // Also false for a control that does not exist, so a test that expects a disabled control
    // should know that the page has it.
    static bool enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }

    static std::u16string textOf(HWND control)
    {
        wchar_t text[512] = {};
        // Longer text is cut to 511 characters. The cast below relies on wchar_t having 16 bits,
        // as it does on Windows.
        GetWindowTextW(control, text, 512);
        return reinterpret_cast<const char16_t*>(text);
    }
    static std::u16string comboItem(HWND page, int id, int index)
    {
        wchar_t text[128] = {};
        // The message carries no buffer size, so an item must fit in 127 characters and the
        // terminator. A bad index leaves the buffer untouched and gives an empty string.
        SendDlgItemMessageW(page, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        return reinterpret_cast<const char16_t*>(text);
    }
};

// The controls the rules govern, and what each must be for a state of the boxes.
struct Usable {
    // The cases fill these by position, so the order matters: the pickers come before the two
    // colour boxes, and the box for default colours before the one for Windows colours.
    bool changedTemplate, removedTemplate, pickers, defaultBox, windowsBox, timeout;
};

// A free function can't reach the fixture's protected helpers, hence its own lambda for the
// enabled state. The trace adds the case's name to each failure.
void expectUsable(HWND page, const Usable& want, const char* name)
{
    SCOPED_TRACE(name);
    auto on = [page](int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; };
    EXPECT_EQ(on(CHANGED_LABEL), want.changedTemplate);
    EXPECT_EQ(on(TEMPLATE_CHANGED), want.changedTemplate);
    EXPECT_EQ(on(REMOVED_LABEL), want.removedTemplate);
    EXPECT_EQ(on(TEMPLATE_REMOVED), want.removedTemplate);
    EXPECT_EQ(on(BG_COLOUR), want.pickers);
    EXPECT_EQ(on(TEXT_COLOUR), want.pickers);
    EXPECT_EQ(on(DEFAULT_COLOURS), want.defaultBox);
    EXPECT_EQ(on(WIN_COLOURS), want.windowsBox);
    EXPECT_EQ(on(TIMEOUT), want.timeout);
    // Never touched by the rules.
    for (int id : {TIMEOUT_SPIN, BG_LABEL, TEXT_LABEL, TRACK_CHANGES, TRACK_REMOVES, RIGHT_ACTION, LEFT_ACTION, PREVIEW})
        EXPECT_TRUE(on(id)) << id;
}

TEST_F(PopupPage, TheBoxesStatesDecideWhichControlsAreUsable)
{
    struct Case {
        const char* name;
        bool trackChanges, trackRemoves, windowsColours, defaultColours;
        int delayButton;
        Usable want;
    };
    // Each colour box disables the other one and both pickers, so with both marked neither can be
    // used. The timeout needs the custom delay, and each tracking box affects only its own
    // template.
    const Case cases[] = {
        {"all-on-custom", true, true, false, false, DELAY_CUSTOM, {true, true, true, true, true, true}},
        {"changes-off", false, true, false, false, DELAY_CUSTOM, {false, true, true, true, true, true}},
        {"removals-off", true, false, false, false, DELAY_CUSTOM, {true, false, true, true, true, true}},
        {"both-tracking-off", false, false, false, false, DELAY_CUSTOM, {false, false, true, true, true, true}},
        {"windows-colours", true, true, true, false, DELAY_CUSTOM, {true, true, false, false, true, true}},
        {"default-colours", true, true, false, true, DELAY_CUSTOM, {true, true, false, true, false, true}},
        {"both-colour-boxes", true, true, true, true, DELAY_CUSTOM, {true, true, false, false, false, true}},
        {"windows-colours-off-again", true, true, false, false, DELAY_CUSTOM, {true, true, true, true, true, true}},
        {"delay-from-popup-plugin", true, true, false, false, DELAY_FROM_POPUP, {true, true, true, true, true, false}},
        {"delay-permanent", true, true, false, false, DELAY_PERMANENT, {true, true, true, true, true, false}},
        {"delay-custom-again", true, true, false, false, DELAY_CUSTOM, {true, true, true, true, true, true}},
    };
    // One page serves all cases in turn, so the cases whose names end in "again" also prove that
    // controls come back after being disabled.
    HWND page = openPage("Listening");
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
        // Every case sets all five inputs, so nothing is left over from the case before.
        clickButton(page, TRACK_CHANGES, c.trackChanges);
        clickButton(page, TRACK_REMOVES, c.trackRemoves);
        clickButton(page, WIN_COLOURS, c.windowsColours);
        clickButton(page, DEFAULT_COLOURS, c.defaultColours);
        clickRadio(page, c.delayButton);
        expectUsable(page, c.want, c.name);
    }
}

TEST_F(PopupPage, OnlyAClickChangesWhatIsUsable)
{
    HWND page = openPage("Listening");
    ASSERT_NE(page, nullptr);
    // Shows that the template starts enabled, so that the final check sees a real change.
    ASSERT_TRUE(enabled(page, TEMPLATE_CHANGED));
    // The box is now clear but the page has not been told. The focus notification carries the same
    // control number and differs only in its code, so a page that looked at the number alone would
    // fail here.
    CheckDlgButton(page, TRACK_CHANGES, BST_UNCHECKED);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(TRACK_CHANGES, BN_SETFOCUS),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, TRACK_CHANGES)));
    EXPECT_TRUE(enabled(page, TEMPLATE_CHANGED)) << "a focus notification is no click";
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(TRACK_CHANGES, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, TRACK_CHANGES)));
    EXPECT_FALSE(enabled(page, TEMPLATE_CHANGED));
}

// The page opens with the rules applied to the stored values.
TEST_F(PopupPage, OpensWithTheRulesAppliedToTheStoredValues)
{
    // These four cover one rule each: changes off, removals on, Windows colours on, delay
    // permanent. The default colours box has no stored value and starts clear, which is why the
    // Windows colours box is still expected to be usable.
    store("ListenHistory_PopupsTrackChanges", StoredValue::byte(0));
    store("ListenHistory_PopupsTrackRemoves", StoredValue::byte(1));
    store("ListenHistory_PopupsWinColors", StoredValue::byte(1));
    store("ListenHistory_PopupsDelayType", StoredValue::word(2));
    HWND page = openPage("Listening");
    ASSERT_NE(page, nullptr);
    // The stored delay type 2 selects the third button, and with it the timeout box is disabled
    // below.
    EXPECT_EQ(IsDlgButtonChecked(page, DELAY_PERMANENT), BST_CHECKED);
    expectUsable(page, {false, true, false, false, true, false}, "stored");
}

TEST_F(PopupPage, ATypeThatCannotBeRemovedHasNoRemovalLineAndTheRulesStillHold)
{
    HWND page = openPage("Status");
    ASSERT_NE(page, nullptr);
    // The controls are absent, not just disabled or hidden, so GetDlgItem finds nothing.
    EXPECT_EQ(GetDlgItem(page, TRACK_REMOVES), nullptr);
    EXPECT_EQ(GetDlgItem(page, TEMPLATE_REMOVED), nullptr);
    // The remaining rules must work although the removal controls they share the page with are
    // missing.
    clickButton(page, TRACK_CHANGES, false);
    EXPECT_FALSE(enabled(page, TEMPLATE_CHANGED));
    clickButton(page, DEFAULT_COLOURS, true);
    EXPECT_FALSE(enabled(page, WIN_COLOURS));
    EXPECT_FALSE(enabled(page, BG_COLOUR));
}

TEST_F(PopupPage, LabelsNameTheTypeAndTheListsHoldTheActionsInCodeOrder)
{
    struct Case {
        const char* type;
        const char16_t* changeLabel;
        const char16_t* removeLabel;  // null: the dialog has no removal line
    };
    // The label holds the type's name in lower case, so "X-Status Message" ends as "x-status
    // message".
    const Case cases[] = {
        {"Listening", u"Show when contacts change their listening", u"Show when contacts remove their listening"},
        {"X-Status Message", u"Show when contacts change their x-status message",
         u"Show when contacts remove their x-status message"},
        {"Status", u"Show when contacts change their status", nullptr},
    };
    // The position is the number that gets stored: choosing item 3 saves 3. A changed order would
    // give settings already stored another meaning.
    const std::vector<std::u16string> actions = {u"Do nothing", u"Close popup", u"Show history", u"Open message window"};
    // Called for its side effect of building the dialog; the loop then finds each type's page in
    // it by title.
    HWND first = openPage("Listening");
    ASSERT_NE(first, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        HWND page = nullptr;
        for (size_t i = 0; i < dialog->pageCount(); ++i)
            if (dialog->page(i).title == std::string(c.type) + " Change") page = dialog->pageWindow(i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(textOf(GetDlgItem(page, TRACK_CHANGES)), c.changeLabel);
        if (c.removeLabel) {
            EXPECT_EQ(textOf(GetDlgItem(page, TRACK_REMOVES)), c.removeLabel);
        }
        for (int list : {RIGHT_ACTION, LEFT_ACTION}) {
            // Fatal, since the comparison below makes sense only if the list has exactly the four
            // actions.
            ASSERT_EQ(SendDlgItemMessageW(page, list, CB_GETCOUNT, 0, 0), 4) << list;
            for (int i = 0; i < 4; ++i) EXPECT_EQ(comboItem(page, list, i), actions[i]) << list;
        }
        // The stored defaults select by index, which needs the items in place first.
        EXPECT_EQ(SendDlgItemMessageW(page, RIGHT_ACTION, CB_GETCURSEL, 0, 0), 1) << "Close popup";
        EXPECT_EQ(SendDlgItemMessageW(page, LEFT_ACTION, CB_GETCURSEL, 0, 0), 2) << "Show history";
    }
}

TEST_F(PopupPage, PreviewShowsThePagesValuesWithTheTemplateUnexpanded)
{
    struct Case {
        const char* name;
        int delayButton;
        const wchar_t* timeout;
        bool windowsColours, defaultColours;
        const char* delay;
        COLORREF background, text;  // the pickers hold 0x123456 and 0x654321
    };
    // Read from the system at run time, because these colours depend on the user's theme.
    const COLORREF face = GetSysColor(COLOR_BTNFACE), ink = GetSysColor(COLOR_WINDOWTEXT);
    // The timeout text counts only with the custom delay; otherwise the 7 is ignored and the popup
    // gets 0 for the popup plug-in's own delay or -1 for a permanent one. When both colour boxes
    // are marked, default colours win and both values are 0.
    const Case cases[] = {
        {"custom-seven-seconds", DELAY_CUSTOM, L"7", false, false, "7", 0x123456, 0x654321},
        {"from-popup-plugin", DELAY_FROM_POPUP, L"7", false, false, "0", 0x123456, 0x654321},
        {"permanent", DELAY_PERMANENT, L"7", false, false, "-1", 0x123456, 0x654321},
        {"windows-colours", DELAY_CUSTOM, L"12", true, false, "12", face, ink},
        {"default-colours-win-over-windows", DELAY_CUSTOM, L"12", true, true, "12", 0, 0},
    };
    HWND page = openPage("Listening");
    ASSERT_NE(page, nullptr);
    SetDlgItemTextW(page, TEMPLATE_CHANGED, L"is now listening to %new%");
    // Differs from the changed template, so a preview that took the wrong box would show in the
    // text check.
    SetDlgItemTextW(page, TEMPLATE_REMOVED, L"removal text");
    SendDlgItemMessageW(page, BG_COLOUR, COLOUR_PICKER_SET, 0, 0x123456);
    SendDlgItemMessageW(page, TEXT_COLOUR, COLOUR_PICKER_SET, 0, 0x654321);
    // Writes a colour the way the transcript does, padded to six digits: 0 becomes "0x000000".
    auto hex = [](COLORREF colour) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%06x", static_cast<unsigned>(colour));
        return std::string(text);
    };
    // The transcript keeps the popups of earlier cases, so the total must grow by one per click
    // and the newest entry is last.
    size_t raised = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickRadio(page, c.delayButton);
        SetDlgItemTextW(page, TIMEOUT, c.timeout);
        clickButton(page, WIN_COLOURS, c.windowsColours);
        clickButton(page, DEFAULT_COLOURS, c.defaultColours);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(PREVIEW, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, PREVIEW)));
        std::vector<TranscriptEntry> popups = host.transcript.entriesOfKind("popup");
        ASSERT_EQ(popups.size(), ++raised);
        const TranscriptEntry& popup = popups.back();
        EXPECT_EQ(*popup.field("title"), "Contact Name");
        EXPECT_EQ(*popup.field("text"), "is now listening to %new%");
        // The preview belongs to no contact and carries no data; the transcript spells these as
        // "null" and "no".
        EXPECT_EQ(*popup.field("contact"), "null");
        EXPECT_EQ(*popup.field("data"), "no");
        EXPECT_EQ(*popup.field("delay"), c.delay);
        EXPECT_EQ(*popup.field("background"), hex(c.background));
        EXPECT_EQ(*popup.field("text-colour"), hex(c.text));
    }
    StoredValue unused;
    // Reads with a null contact, where the page's own settings live. The timeout was set in every
    // case, so it would be there if a preview saved anything.
    EXPECT_FALSE(host.database.read(nullptr, "Kestrine", "ListenHistory_PopupsTimeout", unused))
        << "a preview saves nothing";
}

TEST_F(PopupPage, PreviewWithoutThePopupCompanionRaisesNothing)
{
    HWND page = openPage("Listening");
    ASSERT_NE(page, nullptr);
    // Removed only after the page is open, so the preview has to cope with the service being gone
    // at the moment of the click.
    host.services.remove("PopUp/AddPopUpW");
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(PREVIEW, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, PREVIEW)));
    EXPECT_TRUE(host.transcript.entriesOfKind("popup").empty());
}

TEST_F(PopupPage, ApplyStoresWhatThePageShows)
{
    HWND page = openPage("Listening");
    ASSERT_NE(page, nullptr);
    // Checked before the first click, since filling in the controls on opening could itself mark
    // the dialog as changed.
    EXPECT_FALSE(dialog->changed()) << "opening changes nothing";
    clickButton(page, TRACK_CHANGES, false);
    EXPECT_TRUE(dialog->changed()) << "the click reaches the options layer too";
    SetDlgItemTextW(page, TEMPLATE_CHANGED, L"changed: %new%");
    SetDlgItemTextW(page, TEMPLATE_REMOVED, L"gone: %old%");
    SendDlgItemMessageW(page, BG_COLOUR, COLOUR_PICKER_SET, 0, 0x112233);
    SendDlgItemMessageW(page, TEXT_COLOUR, COLOUR_PICKER_SET, 0, 0x445566);
    // Disables the pickers after their colours were set; Apply is still expected to store both
    // colours.
    clickButton(page, WIN_COLOURS, true);
    clickRadio(page, DELAY_CUSTOM);
    // Sets the timeout through the spin control, not the text box; the 42 must still arrive as the
    // stored timeout.
    SendDlgItemMessageW(page, TIMEOUT_SPIN, UDM_SETPOS32, 0, 42);
    // CB_SETCURSEL sends no notification to the page, so Apply has to read the selection from the
    // list itself.
    SendDlgItemMessageW(page, RIGHT_ACTION, CB_SETCURSEL, 3, 0);
    SendDlgItemMessageW(page, LEFT_ACTION, CB_SETCURSEL, 0, 0);
    ASSERT_TRUE(dialog->apply());

    struct Want {
        const char* key;
        // Checked as well as the value, because a number stored with another width would otherwise
        // pass.
        uint8_t type;
        uint32_t number;
        std::u16string text;
    };
    // The removal box was not clicked, so its 1 is the default made explicit, just as the default
    // colours get an explicit 0.
    const Want wants[] = {
        {"ListenHistory_PopupsTrackChanges", SETTING_BYTE, 0, u""},
        {"ListenHistory_PopupsTrackRemoves", SETTING_BYTE, 1, u""},
        {"ListenHistory_PopupsTemplateChanged", SETTING_WIDE, 0, u"changed: %new%"},
        {"ListenHistory_PopupsTemplateRemoved", SETTING_WIDE, 0, u"gone: %old%"},
        {"ListenHistory_PopupsBgColor", SETTING_DWORD, 0x112233, u""},
        {"ListenHistory_PopupsTextColor", SETTING_DWORD, 0x445566, u""},
        {"ListenHistory_PopupsWinColors", SETTING_BYTE, 1, u""},
        {"ListenHistory_PopupsDefaultColors", SETTING_BYTE, 0, u""},
        {"ListenHistory_PopupsDelayType", SETTING_WORD, 1, u""},
        {"ListenHistory_PopupsTimeout", SETTING_WORD, 42, u""},
        {"ListenHistory_PopupsRightClick", SETTING_WORD, 3, u""},
        {"ListenHistory_PopupsLeftClick", SETTING_WORD, 0, u""},
    };
    for (const Want& want : wants) {
        SCOPED_TRACE(want.key);
        StoredValue value;
        ASSERT_TRUE(host.database.read(nullptr, "Kestrine", want.key, value));
        EXPECT_EQ(value.type, want.type);
        // Only one of the two expected values applies to a key; the number 0 given for the text
        // entries is not compared.
        if (want.type == SETTING_WIDE) EXPECT_EQ(value.wide, want.text);
        else EXPECT_EQ(value.number, want.number);
    }
}

TEST_F(PopupPage, ApplyOnATypeThatCannotBeRemovedLeavesItsRemovalSettingsAlone)
{
    // Stored as 0 because the Listening page shows that this setting is on by default: were it
    // reset to that default, the check below would see a 1.
    store("StatusHistory_PopupsTrackRemoves", StoredValue::byte(0));
    HWND page = openPage("Status");
    ASSERT_NE(page, nullptr);
    clickButton(page, TRACK_CHANGES, false);
    ASSERT_TRUE(dialog->apply());
    StoredValue value;
    // Shows that Apply did write this page's settings, so the untouched removal settings are not
    // just the result of an Apply that did nothing.
    ASSERT_TRUE(host.database.read(nullptr, "Kestrine", "StatusHistory_PopupsTrackChanges", value));
    EXPECT_EQ(value.number, 0u);
    ASSERT_TRUE(host.database.read(nullptr, "Kestrine", "StatusHistory_PopupsTrackRemoves", value));
    EXPECT_EQ(value.number, 0u) << "kept as stored";
    // This key was never stored, and Apply must not create it, not even with an empty text.
    EXPECT_FALSE(host.database.read(nullptr, "Kestrine", "StatusHistory_PopupsTemplateRemoved", value));
}

}  // namespace
