// The generic options page procedure's round over the rows of one control on
// WM_COMMAND, with tables no page of the plug-in has (several rows on one
// control), in real windows: which rows mark the page changed, and that an
// edit's other notifications end the round. Windows build only.
#if defined(_WIN32)

#include "options/options_pages.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <prsht.h>

#include <vector>

namespace {

constexpr int BOX = 100, OTHER_BOX = 101;
// Global because a window procedure is a plain function with no fixture to reach. The test sets it
// back to 0 before each call.
int changedMessages = 0;  // PSM_CHANGED the sheet received

LRESULT CALLBACK sheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PSM_CHANGED) ++changedMessages;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Builds the windows the procedure needs: a sheet that counts, a page as its child, and two edit
// controls on the page. The page is a plain STATIC window, because the test calls OptionsPageProc
// itself instead of letting a dialog do it.
class OptionsPageProcTest : public ::testing::Test {
protected:
    HWND sheet = nullptr, page = nullptr, box = nullptr, otherBox = nullptr;

    void SetUp() override
    {
        WNDCLASSW sheetClass = {};
        sheetClass.lpfnWndProc = sheetProc;
        sheetClass.hInstance = GetModuleHandleW(nullptr);
        sheetClass.lpszClassName = L"KestrineTestSheet";
        RegisterClassW(&sheetClass);  // a second registration fails harmlessly
        sheet = CreateWindowExW(0, L"KestrineTestSheet", L"sheet", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                nullptr, nullptr, sheetClass.hInstance, nullptr);
        page = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 280, 180, sheet, nullptr, nullptr, nullptr);
        // For a child window the menu argument carries the control's id, which is why the number
        // is cast to HMENU.
        box = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, page,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(BOX)), nullptr, nullptr);
        otherBox = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 40, 100, 20, page,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(OTHER_BOX)), nullptr, nullptr);
        // Covers the sheet and the page as well: a WS_CHILD window cannot be created without its
        // parent, so a failure higher up leaves this handle null too.
        ASSERT_NE(otherBox, nullptr);
        SetForegroundWindow(sheet);
    }

    // Destroying the sheet destroys its child windows with it, so the page and both boxes need no
    // call of their own.
    void TearDown() override { DestroyWindow(sheet); }
};

// A row with no field to load or save: the round looks at its kind and its control id, and the key
// and default are fillers.
OptionsControl rowOn(int control, int32_t kind)
{
    return OptionsControl{.target = NO_TARGET, .kind = kind, .controlId = control, .settingKey = "Row",
                          .fallback = NumberDefault(0)};
}

TEST_F(OptionsPageProcTest, EachRowOfTheControlCountsUntilOneEndsTheRound)
{
    constexpr UINT EDIT_UPDATED = EN_UPDATE;
    struct Case {
        const char* name;
        std::vector<OptionsControl> rows;
        UINT notification;
        // True puts the focus in the box the notification names, false in the other box, which is
        // how a change made by code looks.
        bool focused;
        int marked;
    };
    // The same two rows give different counts by order. On EN_UPDATE a text row put first ends the
    // round at 0, while a check box row put first has already counted 1 when the text row ends it.
    const Case cases[] = {
        {"typed: the text row and the check box row after it", {rowOn(BOX, OPT_TEXT), rowOn(BOX, OPT_CHECK)}, EN_CHANGE,
         true, 2},
        {"another notification ends the round before the check box row", {rowOn(BOX, OPT_TEXT), rowOn(BOX, OPT_CHECK)},
         EDIT_UPDATED, true, 0},
        {"set by code ends the round too", {rowOn(BOX, OPT_TEXT), rowOn(BOX, OPT_CHECK)}, EN_CHANGE, false, 0},
        {"a check box row before the text row has counted", {rowOn(BOX, OPT_CHECK), rowOn(BOX, OPT_TEXT)}, EDIT_UPDATED,
         true, 1},
        {"a row of no kind is passed over", {rowOn(BOX, OPTIONS_CONTROL_KIND_COUNT), rowOn(BOX, OPT_CHECK)}, BN_CLICKED,
         false, 1},
        {"rows of other controls are not looked at", {rowOn(OTHER_BOX, OPT_CHECK), rowOn(OTHER_BOX, OPT_PATH)}, EN_CHANGE,
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFocus(c.focused ? box : otherBox);
        // SetFocus can fail, for instance when the window cannot be activated. The case would then
        // test the wrong branch, so the test stops here.
        ASSERT_EQ(GetFocus(), c.focused ? box : otherBox);
        // Reset after the focus has moved, so that nothing sent during the move is counted.
        changedMessages = 0;
        // The table borrows the rows of the case and copies none of them; c.rows outlives the
        // call.
        const OptionsTable table = {c.rows.data(), static_cast<int>(c.rows.size()), "Kestrine", nullptr, "Test",
                                    nullptr, 0, nullptr};
        // Packed as Windows does for WM_COMMAND: control id in the low word, notification in the
        // high word, and the control's window in lParam.
        EXPECT_EQ(OptionsPageProc(table, page, WM_COMMAND, MAKEWPARAM(BOX, c.notification), reinterpret_cast<LPARAM>(box)),
                  0);
        EXPECT_EQ(changedMessages, c.marked);
    }
}

}  // namespace

#endif
