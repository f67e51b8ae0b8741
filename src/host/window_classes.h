// The host's window classes that plug-ins place on their options pages: the
// colour picker "ColourPicker" and the contact-list control "CListControl".
// Their names, message numbers, records and notification codes are the
// host's, declared once for the plug-in's pages and the simulator's classes.
// Win32 code only.
#pragma once

#include "host/host_api.h"

#include <windows.h>

#include <cstdint>

constexpr wchar_t COLOUR_PICKER_CLASS[] = L"ColourPicker";
constexpr wchar_t CONTACT_LIST_CLASS[] = L"CListControl";

// "ColourPicker": holds one COLORREF, black at creation.
enum : UINT {
    COLOUR_PICKER_SET = 0x1000,  // lParam: the colour; returns 0
    COLOUR_PICKER_GET = 0x1001,  // returns the colour
};

// "CListControl" messages. Items are opaque handles of the control; 0 is no item.
enum : UINT {
    LIST_DELETE_ITEM = 0x1003,            // wParam item (a group goes with everything below it)
    LIST_FIND_CONTACT = 0x1008,           // wParam contact; returns its item or 0
    LIST_GET_CELL_IMAGE = 0x1010,         // wParam item, lParam column (low word); returns the image, 0xFF blank
    LIST_GET_CELL_IMAGE_LIST = 0x1011,    // returns the HIMAGELIST set last
    LIST_HIT_TEST = 0x1019,               // wParam DWORD* flags (may be null), lParam x low / y high word
    LIST_SET_BACKGROUND_BITMAP = 0x101B,  // lParam HBITMAP or null; kept, not drawn
    LIST_SET_BACKGROUND_COLOUR = 0x101C,  // wParam colour
    LIST_SET_CELL_COLUMNS = 0x101E,       // wParam number of cell columns, 0 to 16
    LIST_SET_CELL_IMAGE = 0x101F,         // wParam item, lParam column low word, image high word (0xFF blank)
    LIST_SET_CELL_IMAGE_LIST = 0x1020,    // lParam HIMAGELIST; the control never destroys it
    LIST_SET_INDENT = 0x1022,             // wParam pixels per group level
    LIST_SET_HIDE_EMPTY_GROUPS = 0x1026,  // wParam nonzero: groups without a contact below are not shown
    LIST_SET_GREY_OUT_FLAGS = 0x1027,     // wParam flags; kept
    LIST_SET_LEFT_MARGIN = 0x102F,        // wParam pixels
    LIST_GET_ITEM_TYPE = 0x1031,          // wParam item; returns a ListItemType
    LIST_GET_NEXT_ITEM = 0x1032,          // wParam a ListNavigation code, lParam item; returns the item or 0
    LIST_SET_TEXT_COLOUR = 0x1034,        // wParam font number below LIST_FONT_COUNT, lParam colour
    LIST_ADD_INFO_ROW = 0x1035,           // lParam ListInfoRowRecord*; returns the new row's item
};

// The control's fonts, each with a text colour of its own.
constexpr int LIST_FONT_COUNT = 19;

enum ListItemType : int {
    LIST_ITEM_INVALID = -1,
    LIST_ITEM_GROUP = 0,
    LIST_ITEM_CONTACT = 1,
    LIST_ITEM_INFO = 3,
};

// LIST_GET_NEXT_ITEM codes. Apart from the root, each moves from the given
// item: down into a group, up to its group, or along the item's own level.
enum ListNavigation : WPARAM {
    LIST_NEXT_ROOT = 0,      // the first item of the top level
    LIST_NEXT_CHILD = 1,     // a group's first item
    LIST_NEXT_PARENT = 2,    // the group holding the item; 0 at the top level
    LIST_NEXT_SIBLING = 3,   // the next item of the same level, of any type
    LIST_NEXT_PREVIOUS = 4,  // the previous item of the same level
    LIST_NEXT_CONTACT = 5,   // the next contact of the same level
    LIST_NEXT_PREVIOUS_CONTACT = 6,
    LIST_NEXT_GROUP = 7,  // the next group of the same level
    LIST_NEXT_PREVIOUS_GROUP = 8,
};

// LIST_HIT_TEST flags. Outside the client area the result is 0 and only the
// side flags are set; in the list, the flags say which part of the row it is.
enum : DWORD {
    LIST_HIT_ABOVE = 0x0001,
    LIST_HIT_BELOW = 0x0002,
    LIST_HIT_TO_LEFT = 0x0004,
    LIST_HIT_TO_RIGHT = 0x0008,
    LIST_HIT_NOWHERE = 0x0010,   // inside the client area, under the last row
    LIST_HIT_INDENT = 0x0020,    // left of the row's glyph
    LIST_HIT_GLYPH = 0x0080,     // a group's expand box, or the place of the glyph
    LIST_HIT_LABEL = 0x0100,     // on the row's text
    LIST_HIT_CELL = 0x0200,      // on a cell of the image columns; its column is in the top byte
    LIST_HIT_SPACE = 0x0400,     // between the text and the cells
};
constexpr int listHitColumn(DWORD flags) { return static_cast<int>(flags >> 24); }

// The window style bit that lists contacts whose "CList"/"Hidden" byte is set.
// Changing it rebuilds the list.
enum : DWORD { LIST_STYLE_SHOW_HIDDEN = 0x0002 };
// ListInfoRowRecord flag: the row is drawn in the group font.
enum : DWORD { LIST_INFO_GROUP_FONT = 0x0080 };

// Notification codes, sent to the parent as WM_NOTIFY with a ListNotifyRecord.
enum : int {
    LIST_NOTIFY_CLICK = -2,             // NM_CLICK: a left button press in the control
    LIST_NOTIFY_EXPANDED = -100,        // a group was opened or closed; `item` the group
    LIST_NOTIFY_REBUILT = -101,         // the list was refilled from the database
    LIST_NOTIFY_OPTIONS_CHANGED = -106, // the host's list options were reset; set the look again
    LIST_NOTIFY_NEW_CONTACT = -108,     // a contact joined the list; `item` its row
    LIST_NOTIFY_CONTACT_MOVED = -109,   // a contact went to another group; `item` its row
};

// LIST_ADD_INFO_ROW record; the text is copied.
struct ListInfoRowRecord {
    int cbSize;  // 20
    const wchar_t* text;
    HANDLE parentGroup;  // a group's item; null: the top level
    DWORD flags;         // LIST_INFO_GROUP_FONT
    HICON icon;          // not drawn
};
HOST_RECORD_SIZE(ListInfoRowRecord, 20);

// What a notification carries. For a click: the item under the point (or
// null), the cell column (-1 when the point is not on one), the hit-test
// flags and the point in client coordinates.
struct ListNotifyRecord {
    NMHDR header;
    HANDLE item;
    int action;  // 0
    int column;
    DWORD hitFlags;
    POINT point;
};
HOST_RECORD_SIZE(ListNotifyRecord, 36);
