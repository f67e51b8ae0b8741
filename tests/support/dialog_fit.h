// The layout check of a created dialog (Windows build): every text of a
// static text, check box, radio button, push button and group box measured
// with the control's own font against the room its control gives it, and
// every pair of controls that overlap without one containing the other.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace dialogfit {

// In pixels at 96 DPI, as Windows and Wine draw them: a check box or radio
// button's text starts after its 13-pixel box and a gap of 4 (the menu
// check mark's size is not the box's: 11 under Wine); a group box's label
// starts 7 pixels in from its frame's corner and keeps as much from the far
// end; a push button's text stays inside its 2-pixel edge and the focus
// rectangle's pixel.
constexpr int CHECK_BOX_AND_GAP = 13 + 4;
constexpr int GROUP_LABEL_INSET = 7;
constexpr int PUSH_BUTTON_INSET = 3;

enum class Misfit {
    TooWide,        // the text needs more width than the control gives it
    TooHigh,        // the text needs more lines than the control has room for
    Overlaps,       // the control and `other` overlap, neither holding the other
    OutsideDialog,  // the control reaches beyond the dialog's client area
};

struct Fault {
    int control;  // the control's id
    std::string text;  // what it shows, UTF-8
    Misfit misfit;
    int pixels;  // by how much it does not fit (an overlap: the shared width)
    int needed = 0;  // what the text needs and what it has, in pixels; for an
    int room = 0;    // overlap, the shared rectangle's width and height
    int other = 0;           // Overlaps: the other control's id ...
    std::string otherText = {};  // ... and its text
};

inline std::string utf8Of(const std::wstring& text)
{
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

inline std::wstring windowText(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

inline std::wstring classOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

inline bool isClass(HWND window, const wchar_t* name)
{
    return CompareStringOrdinal(classOf(window).c_str(), -1, name, -1, TRUE) == CSTR_EQUAL;
}

// Where and how a control draws its text: the rectangle in its client area
// and the DrawText format. False for a control whose text is not checked
// (edit boxes, lists, icons, owner-drawn and foreign controls).
inline bool textAreaOf(HWND control, RECT& area, UINT& format)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    GetClientRect(control, &area);
    if (isClass(control, L"Static")) {
        switch (style & SS_TYPEMASK) {
        case SS_LEFT:
        case SS_CENTER:
        case SS_RIGHT: format = DT_WORDBREAK | DT_EXPANDTABS; break;
        case SS_LEFTNOWORDWRAP:
        case SS_SIMPLE: format = DT_SINGLELINE | DT_EXPANDTABS; break;
        default: return false;
        }
        if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
        return true;
    }
    if (!isClass(control, L"Button")) return false;
    const UINT lines = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    switch (style & BS_TYPEMASK) {
    case BS_GROUPBOX:
        InflateRect(&area, -GROUP_LABEL_INSET, 0);
        format = DT_SINGLELINE;
        return true;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        HDC dc = GetDC(control);
        const int box = MulDiv(CHECK_BOX_AND_GAP, GetDeviceCaps(dc, LOGPIXELSX), 96);
        ReleaseDC(control, dc);
        if (style & BS_LEFTTEXT) area.right -= box;
        else area.left += box;
        format = lines;
        return true;
    }
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        InflateRect(&area, -PUSH_BUTTON_INSET, -PUSH_BUTTON_INSET);
        format = lines;
        return true;
    default: return false;
    }
}

// Whether the control's text misses the room its control gives it; the
// fault when so. A control with room for one line only is measured on one
// line, so that a text too long for it shows as too wide rather than as a
// second line that would be cut off.
inline bool textMisfit(HWND control, Fault& fault)
{
    RECT area;
    UINT format = 0;
    const std::wstring text = windowText(control);
    if (text.empty() || !textAreaOf(control, area, format)) return false;
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    const int width = area.right - area.left, height = area.bottom - area.top;
    const bool oneLine = (format & DT_SINGLELINE) || height < 2 * metrics.tmHeight;
    // On one line the width is the text's own; wrapped, wider than the room only by a word too long for a line.
    RECT needed = {0, 0, oneLine ? 0 : width, 0};
    DrawTextW(dc, text.c_str(), -1, &needed,
              DT_CALCRECT | DT_EXPANDTABS | (format & DT_NOPREFIX) | (oneLine ? DT_SINGLELINE : DT_WORDBREAK));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    fault = Fault{GetDlgCtrlID(control), utf8Of(text), Misfit::TooWide, needed.right - width, needed.right, width};
    if (needed.right > width) return true;
    fault = Fault{GetDlgCtrlID(control), utf8Of(text), Misfit::TooHigh, needed.bottom - height, needed.bottom, height};
    return needed.bottom > height;
}

// An up-down control set on its buddy covers the buddy's edge on purpose:
// the two are drawn as one control.
inline bool isBuddyPair(HWND a, HWND b)
{
    auto buddyOf = [](HWND window) {
        return isClass(window, L"msctls_updown32") ? reinterpret_cast<HWND>(SendMessageW(window, UDM_GETBUDDY, 0, 0))
                                                   : nullptr;
    };
    return buddyOf(a) == b || buddyOf(b) == a;
}

inline bool contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// Every fault of the dialog's own visible controls, in the dialog's order:
// texts that do not fit, then overlaps (an up-down control and its buddy
// apart) and controls beyond the dialog.
inline std::vector<Fault> faultsOf(HWND dialog)
{
    struct Placed {
        HWND window;
        RECT box;  // in the dialog's client coordinates
    };
    std::vector<Placed> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)) continue;
        RECT box;
        GetWindowRect(child, &box);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
        controls.push_back({child, box});
    }
    std::vector<Fault> faults;
    for (const Placed& control : controls) {
        Fault fault;
        if (textMisfit(control.window, fault)) faults.push_back(fault);
    }
    RECT client;
    GetClientRect(dialog, &client);
    for (size_t i = 0; i < controls.size(); ++i) {
        const Placed& a = controls[i];
        const int beyond = (std::max)({client.left - a.box.left, client.top - a.box.top, a.box.right - client.right,
                                       a.box.bottom - client.bottom});
        if (beyond > 0)
            faults.push_back({GetDlgCtrlID(a.window), utf8Of(windowText(a.window)), Misfit::OutsideDialog, beyond});
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Placed& b = controls[j];
            RECT both;
            if (!IntersectRect(&both, &a.box, &b.box) || contains(a.box, b.box) || contains(b.box, a.box) ||
                isBuddyPair(a.window, b.window))
                continue;
            Fault fault{GetDlgCtrlID(a.window), utf8Of(windowText(a.window)), Misfit::Overlaps,
                        both.right - both.left, both.right - both.left, both.bottom - both.top};
            fault.other = GetDlgCtrlID(b.window);
            fault.otherText = utf8Of(windowText(b.window));
            faults.push_back(fault);
        }
    }
    return faults;
}

// One line for a failure message: the control, its text and by how much.
inline std::string describe(const Fault& fault)
{
    std::string out = "control " + std::to_string(fault.control) + " \"" + fault.text + "\": ";
    switch (fault.misfit) {
    case Misfit::TooWide:
        return out + std::to_string(fault.pixels) + " px too wide (the text needs " + std::to_string(fault.needed) +
               " px, the control has " + std::to_string(fault.room) + ")";
    case Misfit::TooHigh:
        return out + std::to_string(fault.pixels) + " px too high (the text needs " + std::to_string(fault.needed) +
               " px, the control has " + std::to_string(fault.room) + ")";
    case Misfit::Overlaps:
        return out + "overlaps control " + std::to_string(fault.other) + " \"" + fault.otherText + "\" by " +
               std::to_string(fault.needed) + " x " + std::to_string(fault.room) + " px";
    case Misfit::OutsideDialog: return out + "reaches " + std::to_string(fault.pixels) + " px beyond the dialog";
    }
    return out;
}

}  // namespace dialogfit
