// Whether every text fits its control and no two controls overlap, on each
// options page and window of the real kestrineW.dll, in English and with a
// pseudo-translation 40 % longer fed through the host's translation as a
// language pack: the check of tests/support/dialog_fit.h, first on small
// windows of the test's own whose faults are known to the pixel.
#include "host/host_names.h"
#include "host/statuses.h"
#include "resources/resource.h"
#include "support/dialog_fit.h"
#include "support/dll_page_fixture.h"
#include "support/pseudo_translation.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace {

using dialogfit::Fault;
using dialogfit::Misfit;

// ---------------------------------------------------------------------------
// The check itself, on controls placed to the pixel in a window of 400 x 300.

constexpr int CLIENT_WIDTH = 400, CLIENT_HEIGHT = 300;

// The created width is `width`, or the measured width of the text when `width` is 0, plus
// `beyondText`; the height is `lines` times the line height of the font. A negative `beyondText`
// makes the control that many pixels narrower than its text.
struct Placed {
    const wchar_t* className;
    DWORD style;
    const wchar_t* text;
    int id;
    int x, y;
    int width;       // pixels; 0: the text's own width on one line ...
    int beyondText;  // ... and this many more
    int lines;       // height in lines of the font
    bool hidden = false;
};

// One fault the check must report. An overlap is reported once for a pair, and in the cases below
// `control` is then the one listed first.
struct Expected {
    int control;
    Misfit misfit;
    int pixels;  // lines of the font when `inLines` is set
    bool inLines = false;
};
// Zero can serve as the mark because no case expects a fault of zero pixels; the test then asks
// only for more than 0.
constexpr int ANY_PIXELS = 0;

// `faults` stands in the order in which the check returns its faults, since the test compares the
// two lists by index. An empty list means that everything must fit.
struct CheckCase {
    const char* name;
    std::vector<Placed> controls;
    std::vector<Expected> faults;
};

// A SS_LEFT label breaks its text at words, so one style serves both the one-line and the wrapped
// cases; the width and the height in lines decide between them.
constexpr DWORD LABEL = SS_LEFT;
constexpr DWORD CHECK = BS_AUTOCHECKBOX;
const wchar_t HOLD[] = L"Hold back while my status is:";
const wchar_t WORDS[] = L"Wwww Wwww Wwww";

// The widths try a limit from both sides: a check box fits at 17 pixels beyond its text, so 16 is
// 1 pixel too wide and a radio button at 15 is 2. The multi-line check box of 57 leaves 57 - 17 =
// 40 pixels for its words, the width of the wrapped label. Labels from 10 to 60 and from 57
// onwards share 3 pixels, and a control from 390 to 404 stands 4 outside the 400. A case that
// pairs an up-down control with an edit box must list the edit box first.
const CheckCase CHECK_CASES[] = {
    {"a_label_as_wide_as_its_text_fits", {{L"Static", LABEL, HOLD, 1, 10, 10, 0, 0, 1}}, {}},
    {"a_label_a_pixel_short_is_a_pixel_too_wide",
     {{L"Static", LABEL, HOLD, 1, 10, 10, 0, -1, 1}},
     {{1, Misfit::TooWide, 1}}},
    {"a_right_aligned_label_too", {{L"Static", SS_RIGHT, HOLD, 1, 10, 10, 0, -3, 1}}, {{1, Misfit::TooWide, 3}}},
    {"a_check_box_leaves_its_text_what_its_box_does_not_take",
     {{L"Button", CHECK, HOLD, 1, 10, 10, 0, 17, 1}},
     {}},
    {"a_check_box_a_pixel_short", {{L"Button", CHECK, HOLD, 1, 10, 10, 0, 16, 1}}, {{1, Misfit::TooWide, 1}}},
    {"a_radio_button_as_a_check_box",
     {{L"Button", BS_AUTORADIOBUTTON, HOLD, 1, 10, 10, 0, 15, 1}},
     {{1, Misfit::TooWide, 2}}},
    {"a_push_button_keeps_its_edges",
     {{L"Button", BS_PUSHBUTTON, L"Preview", 1, 10, 10, 0, 6, 2}, {L"Button", BS_PUSHBUTTON, L"Preview", 2, 10, 60, 0, 5, 2}},
     {{2, Misfit::TooWide, 1}}},
    {"a_group_label_stays_inside_its_frame",
     {{L"Button", BS_GROUPBOX, L" Quiet while busy ", 1, 10, 10, 0, 14, 3},
      {L"Button", BS_GROUPBOX, L" Quiet while busy ", 2, 10, 100, 0, 13, 3}},
     {{2, Misfit::TooWide, 1}}},
    {"a_wrapped_label_a_line_short",
     {{L"Static", LABEL, WORDS, 1, 10, 10, 40, 0, 2}},  // each word a line of its own
     {{1, Misfit::TooHigh, 1, true}}},
    {"a_wrapped_label_with_room_for_its_lines", {{L"Static", LABEL, WORDS, 1, 10, 10, 40, 0, 3}}, {}},
    {"a_multi_line_check_box_a_line_short",
     {{L"Button", CHECK | BS_MULTILINE, WORDS, 1, 10, 10, 57, 0, 2}},
     {{1, Misfit::TooHigh, 1, true}}},
    {"a_word_too_long_for_any_line",
     {{L"Static", LABEL, L"Wwwwwwwwwwww", 1, 10, 10, 0, -20, 3}},
     {{1, Misfit::TooWide, 20}}},
    {"an_edit_box_scrolls_its_text", {{L"Edit", ES_AUTOHSCROLL, HOLD, 1, 10, 10, 20, 0, 1}}, {}},
    {"two_labels_overlapping",
     {{L"Static", LABEL, L"", 1, 10, 10, 50, 0, 1}, {L"Static", LABEL, L"", 2, 57, 10, 50, 0, 1}},
     {{1, Misfit::Overlaps, 3}}},
    {"two_labels_side_by_side", {{L"Static", LABEL, L"", 1, 10, 10, 50, 0, 1}, {L"Static", LABEL, L"", 2, 60, 10, 50, 0, 1}}, {}},
    {"a_group_box_holds_its_members",
     {{L"Button", BS_GROUPBOX, L"", 1, 10, 10, 200, 0, 6}, {L"Button", CHECK, L"", 2, 20, 30, 50, 0, 1}},
     {}},
    {"a_member_across_its_group_frame",
     {{L"Button", BS_GROUPBOX, L"", 1, 10, 10, 200, 0, 6}, {L"Button", CHECK, L"", 2, 190, 30, 50, 0, 1}},
     {{1, Misfit::Overlaps, 20}}},
    {"an_up_down_control_on_the_edge_of_its_buddy",
     {{L"Edit", ES_NUMBER | WS_BORDER, L"3", 1, 10, 10, 40, 0, 2},
      {UPDOWN_CLASSW, UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_AUTOBUDDY, L"", 2, 50, 10, 12, 0, 2}},
     {}},
    {"an_up_down_control_on_another_control",
     {{L"Edit", ES_NUMBER | WS_BORDER, L"3", 1, 10, 10, 40, 0, 2},
      {UPDOWN_CLASSW, UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_AUTOBUDDY, L"", 2, 50, 10, 12, 0, 2},
      {L"Static", LABEL, L"", 3, 45, 30, 40, 0, 1}},
     {{2, Misfit::Overlaps, ANY_PIXELS}}},  // by what the up-down's alignment on its buddy leaves
    {"a_control_past_the_right_edge", {{L"Static", LABEL, L"", 1, CLIENT_WIDTH - 10, 10, 14, 0, 1}}, {{1, Misfit::OutsideDialog, 4}}},
    {"a_hidden_control_is_not_seen",
     {{L"Static", LABEL, L"", 1, 10, 10, 50, 0, 1}, {L"Static", LABEL, L"", 2, 20, 10, 50, 0, 1, true}},
     {}},
};

// GoogleTest finds this overload by argument lookup and prints the case by its name; without it a
// failure would show the bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

// Gives each case an empty window and a font of its own. The line height is measured in that same
// font, because the control heights and the TooHigh expectations are both multiples of it.
class LayoutCheck : public ::testing::TestWithParam<CheckCase> {
protected:
    HWND window = nullptr;
    HFONT font = nullptr;
    int lineHeight = 0;

    void SetUp() override
    {
        // The up-down class has to be registered before a control of it is created, or
        // CreateWindowExW fails for it.
        INITCOMMONCONTROLSEX controls{};
        controls.dwSize = sizeof controls;
        controls.dwICC = ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES;
        InitCommonControlsEx(&controls);
        HDC screen = GetDC(nullptr);
        // A negative height asks for the character height instead of the cell height. Eight points
        // at 96 dots per inch are 8 * 96 / 72 = 10.67, which MulDiv rounds to 11 pixels.
        font = CreateFontW(-MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Shell Dlg");
        ReleaseDC(nullptr, screen);
        RECT frame = {0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};
        AdjustWindowRectEx(&frame, WS_POPUP, FALSE, 0);
        // The window is created without WS_VISIBLE and stays unseen, so IsWindowVisible would be
        // false for every child in it. What tells a hidden control from the others here is its own
        // WS_VISIBLE style.
        window = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(font, nullptr);
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, font);
        // tmHeight can only be read while the font is selected; the old font goes back before the
        // device context is released.
        TEXTMETRICW metrics = {};
        GetTextMetricsW(dc, &metrics);
        lineHeight = metrics.tmHeight;
        SelectObject(dc, old);
        ReleaseDC(window, dc);
    }

    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed half way, hence the null tests. The window
        // goes first and takes its children with it, so the font is deleted when no control uses
        // it any more.
        if (window) DestroyWindow(window);
        if (font) DeleteObject(font);
    }

    // The text's width on one line in the font, by another call than the check's.
    int widthOf(const wchar_t* text) const
    {
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size = {};
        // This call counts every character as drawn, an ampersand included, so a text in the table
        // should have none: a button would turn it into an underline and need less room than
        // measured.
        GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        return size.cx;
    }

    void place(const Placed& control)
    {
        // Leaving out WS_VISIBLE is all that makes a control hidden; it still exists, with its
        // place and size.
        const DWORD style = control.style | WS_CHILD | (control.hidden ? 0 : WS_VISIBLE);
        const int width = (control.width ? control.width : widthOf(control.text)) + control.beyondText;
        // For a child window the menu argument carries the control id, by which the faults are
        // matched with the expectations.
        HWND made = CreateWindowExW(0, control.className, control.text, style, control.x, control.y, width,
                                    control.lines * lineHeight, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)),
                                    GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(made, nullptr) << "error " << GetLastError();
        // A control created outside a dialog template draws in the system font until it is given
        // another, and the widths measured by widthOf would then not apply to it.
        SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
};

TEST_P(LayoutCheck, FindsExactlyTheFaultsOfItsControls)
{
    const CheckCase& c = GetParam();
    // The controls are created in the order of the table. UDS_AUTOBUDDY takes the preceding window
    // in the z-order as the buddy, so that order is part of the case.
    for (const Placed& control : c.controls) place(control);
    const std::vector<Fault> found = dialogfit::faultsOf(window);
    std::string seen;
    for (const Fault& fault : found) seen += "\n  " + dialogfit::describe(fault);
    // A fatal check, because the loop below indexes `c.faults` by the position of the found fault;
    // with unequal counts it could read past the end. `seen` lists every fault found, so an
    // unexpected one can be read from the failure.
    ASSERT_EQ(found.size(), c.faults.size()) << seen;
    for (size_t i = 0; i < found.size(); ++i) {
        const Expected& wanted = c.faults[i];
        SCOPED_TRACE(dialogfit::describe(found[i]));
        EXPECT_EQ(found[i].control, wanted.control);
        EXPECT_EQ(static_cast<int>(found[i].misfit), static_cast<int>(wanted.misfit));
        if (wanted.pixels == ANY_PIXELS) {
            EXPECT_GT(found[i].pixels, 0);
        } else {
            // A height that is short by one line is expected as 1 * lineHeight pixels, which keeps
            // the table free of the font's real height.
            EXPECT_EQ(found[i].pixels, wanted.inLines ? wanted.pixels * lineHeight : wanted.pixels);
        }
    }
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Controls, LayoutCheck, ::testing::ValuesIn(CHECK_CASES),
                         [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// A failure names the control, its text and by how many pixels it does not fit.
TEST(LayoutCheckMessages, NameTheControlItsTextAndThePixels)
{
    // The needed 300 pixels less the 288 of the control give the 12 that are too wide. An overlap
    // uses the same two size fields for the width and height of the shared area, 4 by 13.
    Fault wide{1075, "Log when contacts change their status", Misfit::TooWide, 12, 300, 288};
    EXPECT_EQ(dialogfit::describe(wide),
              "control 1075 \"Log when contacts change their status\": 12 px too wide (the text needs 300 px, the "
              "control has 288)");
    Fault overlap{3003, "Sounds", Misfit::Overlaps, 4, 4, 13, 3004, "Speech"};
    EXPECT_EQ(dialogfit::describe(overlap), "control 3003 \"Sounds\": overlaps control 3004 \"Speech\" by 4 x 13 px");
}

// ---------------------------------------------------------------------------
// The plug-in's dialogs.

struct LaidOutDialog {
    // Compared with the template id of each options page; IDD_RECENT_CHANGES is the exception, a
    // window reached through the menu.
    int id;
    // Goes into the test name as well as the messages, hence the underscores.
    const char* name;
    // Whether a fault fails the test. Off only for a dialog whose new layout
    // is on its way: the check still runs on it and prints what it finds.
    bool enforced;
};

// Each entry runs once per language, so nine dialogs give eighteen tests.
const LaidOutDialog LAID_OUT_DIALOGS[] = {
    {119, "General", true},
    {121, "General_removable", true},
    {122, "Popups", true},
    {120, "Popups_removable", true},
    {124, "Speak", true},
    {123, "Speak_removable", true},
    {215, "Notifications", true},
    {300, "Calm", false},
    {400, "RecentChanges", false},
};

enum class Language { English, Pseudo };

using LayoutCase = std::tuple<LaidOutDialog, Language>;

void PrintTo(const LaidOutDialog& laidOut, std::ostream* out) { *out << "dialog " << laidOut.id; }
void PrintTo(Language language, std::ostream* out) { *out << (language == Language::English ? "English" : "pseudo"); }

// An unset variable or an unreadable file gives an empty string and no error here; the caller has
// to notice it, as usePseudoTranslation does by counting the texts.
std::string textFile(const char* variable)
{
    const char* path = std::getenv(variable);
    std::ifstream in(path ? path : "", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// DllPageFixture is already a GoogleTest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class DialogFit : public DllPageFixture, public ::testing::WithParamInterface<LayoutCase> {
protected:
    void SetUp() override
    {
        DllPageFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for before going on.
        if (HasFatalFailure()) return;
        // Comes before the DLL is loaded, so that texts translated during loading are lengthened
        // too.
        if (std::get<Language>(GetParam()) == Language::Pseudo) usePseudoTranslation();
        CompanionSet companions;
        companions.historyEvents = companions.popupsWide = companions.speechSay = companions.speechSayW = true;
        // Companions and protocol are set before the load, as a page whose presence or content
        // depends on them must be there to be measured.
        host.setCompanions(companions);
        SimProtocol icq;
        icq.name = "ICQ";
        icq.status = STATUS_ONLINE;
        icq.caps[1] = 0x80;
        icq.services = {"/GetCaps", "/GetStatus", "/GetName", "/SetListeningTo", "/GetXStatus"};
        host.addProtocol(icq);
        ASSERT_TRUE(host.load(exports));
        host.modulesLoaded();
    }

    // The language pack a translator would write for every text of the
    // template, and the host's own names of its statuses, which the host
    // translates with its language pack as it hands them out.
    void usePseudoTranslation()
    {
        std::vector<std::string> texts = pseudo::englishTexts(textFile("KESTRINE_LANGPACK_TEMPLATE"));
        // With too few texts most of the dialogs would stay English and the pseudo run would pass
        // without testing anything.
        ASSERT_GT(texts.size(), 100u) << "the language-pack template named by KESTRINE_LANGPACK_TEMPLATE";
        for (const HostStatus& status : hostStatuses) texts.push_back(status.name);
        host.translation.loadText(pseudo::languagePack(texts));
        SimHost* h = &host;
        // Puts a translating version of the service in place. It runs long after this function has
        // returned, so it captures a plain pointer to the host by value.
        host.services.create(hostnames::CLIST_GET_STATUS_DESCRIPTION, [h](WParam w, LParam l) -> intptr_t {
            static std::mutex mutex;  // the worker thread may ask too
            // A std::map does not move its entries when others are added, so a pointer into one of
            // these strings stays valid while new statuses are asked for.
            static std::map<int, std::u16string> wideNames;  // the host's texts live as long as the process
            const char* name = hostStatusName(static_cast<int>(w));
            if (!name) name = "Unknown";
            // The narrow answer touches no shared map and needs no lock.
            if (!(l & CLIST_TEXT_WIDE)) return reinterpret_cast<intptr_t>(h->translation.translate(name));
            std::lock_guard<std::mutex> guard(mutex);
            std::u16string& english = wideNames[static_cast<int>(w)];
            if (english.empty()) english = simUtf8ToUtf16(name);
            return reinterpret_cast<intptr_t>(h->translation.translate(english.c_str()));
        });
    }

    // The recent-changes window, opened from the main menu.
    static BOOL CALLBACK isRecentChanges(HWND candidate, LPARAM found)
    {
        // The window is known by two of its controls, not by its title, which changes with the
        // language. TRUE goes on to the next window, FALSE ends the search.
        if (!GetDlgItem(candidate, IDC_RECENT_LIST) || !GetDlgItem(candidate, IDC_RECENT_SAVE)) return TRUE;
        *reinterpret_cast<HWND*>(found) = candidate;
        return FALSE;
    }

    // Every window of the dialog, each with the name a failure gives it.
    std::vector<std::pair<HWND, std::string>> windowsOf(const LaidOutDialog& laidOut)
    {
        // Stays empty when the dialog could not be opened, which the test reports as a failure.
        std::vector<std::pair<HWND, std::string>> windows;
        const std::string prefix = "dialog " + std::to_string(laidOut.id) + " (" + laidOut.name + ")";
        if (laidOut.id == IDD_RECENT_CHANGES) {
            // The plug-in names its menu item in the user's language.
            if (!host.chooseMenuItem(nullptr, host.translation.translate("Recent changes"), true)) return windows;
            HWND found = nullptr;
            // Looks only at windows of the calling thread, so the menu command must have opened
            // the window on this one.
            EnumThreadWindows(GetCurrentThreadId(), isRecentChanges, reinterpret_cast<LPARAM>(&found));
            if (found) windows.push_back({found, prefix});
            return windows;
        }
        // Several pages can share one template, each with other texts put in, so all of them are
        // collected.
        std::vector<SimOptionsPage> pages;
        for (const SimOptionsPage& page : host.openOptions())
            if (page.templateId == static_cast<uintptr_t>(laidOut.id)) pages.push_back(page);
        // Kept in the fixture's member, because the page windows must outlive this function for
        // the caller to measure them.
        dialog = std::make_unique<SimOptionsDialog>(pages);
        for (size_t i = 0; i < pages.size(); ++i)
            if (HWND page = dialog->pageWindow(i)) windows.push_back({page, prefix + " page \"" + pages[i].title + "\""});
        return windows;
    }
};

TEST_P(DialogFit, EveryTextFitsItsControlAndNoControlsOverlap)
{
    const LaidOutDialog& laidOut = std::get<LaidOutDialog>(GetParam());
    const std::vector<std::pair<HWND, std::string>> windows = windowsOf(laidOut);
    // Without this check a dialog that failed to open would pass, as the loop would have nothing
    // to look at.
    ASSERT_FALSE(windows.empty()) << "dialog " << laidOut.id << " was not opened";
    for (const auto& [window, name] : windows) {
        for (const Fault& fault : dialogfit::faultsOf(window)) {
            const std::string message = name + ", " + dialogfit::describe(fault);
            if (laidOut.enforced) ADD_FAILURE() << message;
            else std::printf("[ NOT YET  ] %s\n", message.c_str());
        }
    }
}

// Gives names such as General_119_English; the id and the language keep them unique.
std::string layoutCaseName(const ::testing::TestParamInfo<LayoutCase>& info)
{
    const LaidOutDialog& laidOut = std::get<LaidOutDialog>(info.param);
    return std::string(laidOut.name) + "_" + std::to_string(laidOut.id) +
           (std::get<Language>(info.param) == Language::English ? "_English" : "_Pseudo");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogFit,
                         ::testing::Combine(::testing::ValuesIn(LAID_OUT_DIALOGS),
                                            ::testing::Values(Language::English, Language::Pseudo)),
                         layoutCaseName);

}  // namespace
