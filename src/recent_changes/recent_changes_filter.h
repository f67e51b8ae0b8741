// Which reports the recent-changes window shows: one contact or all, the
// types switched on, and a search of the contact's name and the values that
// ignores letter case.
#pragma once

#include "recent_changes/recent_changes_ring.h"
#include "tracking/tracked_types.h"

#include <cstdint>
#include <string>

constexpr uint32_t ALL_RECENT_CHANGE_TYPES = (1u << TRACKED_TYPE_COUNT) - 1;

struct RecentChangesFilter {
    ContactHandle contact = nullptr;          // null: every contact
    uint32_t types = ALL_RECENT_CHANGE_TYPES;  // bit typeIndex set: the type is shown
    std::u16string search;                    // empty: no search
};

// True when `change` passes the filter. The search is found in the contact's
// name, the old value, the new value or the message beside it, without regard
// to letter case.
bool recentChangeMatches(const RecentChangesFilter& filter, const RecentChange& change,
                         const std::u16string& contactName);

// True when `needle` occurs in `text` without regard to letter case (ASCII,
// Latin-1, Latin Extended-A, Greek, Cyrillic and full-width letters); an
// empty needle occurs everywhere.
bool containsIgnoringCase(const std::u16string& text, const std::u16string& needle);

// The lower-case letter of `c` for the search, `c` itself when it has none.
char16_t searchFold(char16_t c);
