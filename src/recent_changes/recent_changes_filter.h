// Which reports the recent-changes window shows: one contact or all, the
// types switched on, and a search of the contact's name and the values that
// ignores letter case in every script (Unicode's case folding).
#pragma once

#include "recent_changes/recent_changes_ring.h"
#include "tracking/tracked_types.h"

#include <cstdint>
#include <string>

constexpr uint32_t ALL_RECENT_CHANGE_TYPES = (1u << TRACKED_TYPE_COUNT) - 1;

struct RecentChangesFilter {
    ContactHandle contact = nullptr;          // null: every contact
    uint32_t types = ALL_RECENT_CHANGE_TYPES;  // bit typeIndex set: the type is shown
    std::u16string search;                    // as typed; empty: no search
    std::u32string foldedSearch;              // `search` case-folded: what is looked for
};

// Sets the search and what is looked for, in one step.
void setFilterSearch(RecentChangesFilter& filter, const std::u16string& search);

// True when `change` passes the filter. The search is found in the contact's
// name, the old value, the new value or the message beside it, without regard
// to letter case.
bool recentChangeMatches(const RecentChangesFilter& filter, const RecentChange& change,
                         const std::u16string& contactName);

// True when the case-folded `needle` occurs in `text` once that is folded
// too; an empty needle occurs everywhere.
bool containsFolded(const std::u16string& text, const std::u32string& needle);
// The same with a needle as typed.
bool containsIgnoringCase(const std::u16string& text, const std::u16string& needle);
