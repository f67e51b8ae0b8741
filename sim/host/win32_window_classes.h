// The simulator's implementation of the host's window classes (the colour
// picker and the contact-list control, declared in host/window_classes.h),
// with its inspection helpers for tests and screenshots.
#pragma once

#include "host/window_classes.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

// Registers both classes as global classes, so that dialogs of any module
// find them; a class of that name that exists already is left as it is.
void registerHostWindowClasses();
void registerColourPickerClass();  // win32_colour_picker.cpp
void registerContactListClass();   // win32_contact_list_control.cpp

// The simulator's inspection of a contact-list control.
struct SimListRow {
    HANDLE item;
    int type;  // ListItemType
    int depth;  // 0 at the top level
    std::u16string text;
    bool expanded;  // groups
    std::vector<uint8_t> images;  // one per cell column
    RECT bounds;  // client coordinates, scrolling included
};
struct SimListLook {
    COLORREF background;
    HBITMAP backgroundBitmap;
    DWORD greyOutFlags;
    int leftMargin;
    int indent;
    bool hideEmptyGroups;
    int cellColumns;
    HIMAGELIST images;
    COLORREF textColours[LIST_FONT_COUNT];
    int rowHeight;
    int cellWidth;  // the cells are the last cellColumns * cellWidth pixels of the client width
};
// The rows shown, in order: closed groups hide what is below them, and with
// empty groups hidden those groups are left out.
std::vector<SimListRow> simContactListRows(HWND list);
SimListLook simContactListLook(HWND list);
// What the host does when the user changes its contact-list options: every
// control returns to the host's look and tells its parent (code -106).
void simContactListOptionsChanged();
// The database watcher of the controls ("DB/Contact/Added" and the contacts'
// "CList"/"Group" and "Hidden" settings); any thread.
void simContactListDatabaseEvent(const char* event, WPARAM wParam, LPARAM lParam);
