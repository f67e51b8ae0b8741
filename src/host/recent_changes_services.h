// Kestrine's services of its recent-changes window, which its menu items
// call and which other plug-ins and the simulated host may call too; with
// the record the second one fills. Both run on the host's main thread, like
// the menus that call the first.
#pragma once

#include "host/host_api.h"

namespace kestrinenames {

// wParam: the contact whose changes to show, 0 for every contact; lParam 0.
// Opens the window so filtered, or filters the open one so and brings it
// forward. Returns 0.
constexpr const char RECENT_CHANGES_OPEN[] = "Kestrine/RecentChanges";
// lParam: a RecentChangesShown record with its size and `row` filled in.
// Returns 0 and fills the record when the window is open, else 1 and leaves
// it alone. The texts belong to the window and stay valid until it next
// changes: copy them before anything else runs on the main thread.
constexpr const char RECENT_CHANGES_SHOWN[] = "Kestrine/RecentChanges/Shown";

}  // namespace kestrinenames

// Of RecentChangesShown::columns, in the window's order.
enum : int {
    RECENT_CHANGES_SHOWN_TIME,
    RECENT_CHANGES_SHOWN_CONTACT,
    RECENT_CHANGES_SHOWN_TYPE,
    RECENT_CHANGES_SHOWN_OLD,
    RECENT_CHANGES_SHOWN_NEW,
    RECENT_CHANGES_SHOWN_COLUMNS
};

struct RecentChangesShown {
    int cbSize;                  // 48
    int row;                     // in: the row to describe, 0 the top (newest) one; -1 none
    ContactHandle contact;       // out: the contact the window is filtered to, null for every contact
    int shownRows;               // out: rows the window shows
    int keptRows;                // out: reports it holds, shown or not
    const char16_t* title;       // out: the window's title
    const char16_t* countText;   // out: the count as the window shows it
    const char16_t* columns[RECENT_CHANGES_SHOWN_COLUMNS];  // out: the row's texts; all null without a row
};
HOST_RECORD_SIZE(RecentChangesShown, 48);
