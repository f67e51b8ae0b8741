// The session's reports for the recent-changes window: dispatch hands each
// one over on the worker thread, the host's main thread copies them out.
// Recording needs no window: the last N reports are kept from modules-loaded
// to pre-shutdown, whether or not the window is ever opened.
#pragma once

#include "host/host_api.h"
#include "outputs/output_table.h"
#include "recent_changes/recent_changes_ring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// "RecentChangesLimit" (module "Kestrine", double word): how many reports
// are kept; 0 keeps none. Larger stored values are taken as the maximum.
constexpr char RECENT_CHANGES_LIMIT_KEY[] = "RecentChangesLimit";
constexpr size_t RECENT_CHANGES_DEFAULT_LIMIT = 1000;
constexpr size_t RECENT_CHANGES_MAX_LIMIT = 100000;
// "RecentChangesBudget" (double word): the bytes the kept reports may take
// beside their count; the oldest go first when they would take more. A
// value longer than RECENT_CHANGES_VALUE_CHARS is cut for the list (with
// "..." at its end); the journal and the history get it whole.
constexpr char RECENT_CHANGES_BUDGET_KEY[] = "RecentChangesBudget";
constexpr size_t RECENT_CHANGES_DEFAULT_BUDGET = 8u * 1024 * 1024;
constexpr size_t RECENT_CHANGES_LEAST_BUDGET = 64u * 1024;
constexpr size_t RECENT_CHANGES_VALUE_CHARS = 2048;

// A session's start, as the window marks it: the first report of the
// session is `firstSequence` (it may not have come yet).
struct RecentChangesSession {
    uint64_t firstSequence;
    int64_t time;  // seconds since 1970, UTC
};

// Modules loaded and pre-shutdown, main thread. Opening reads the limit from
// the settings and starts an empty list; closing frees every report and
// takes no more, until the next opening.
void openRecentChanges();
void closeRecentChanges();
bool recentChangesAreOpen();

// The window's menu: keeps the newest `limit` reports (cut to the maximum)
// and stores the choice. Main thread.
void setRecentChangesLimit(size_t limit);
size_t recentChangesLimit();

// Dispatch, on the worker thread: keeps the report of one change or removal,
// its texts copied out of the variable list ("old", "new" and, where the type
// has one, "msg"). Never calls the host and never waits for the window. A
// report that finds no memory is dropped: the window is a convenience, the
// other outputs do not depend on it.
void noteRecentChange(const Notification& report);

// Main thread: appends to `out`, newest first, the reports kept whose
// sequence number is above `after`, and re-arms the wake-up. `oldestKept`,
// when given, receives the sequence number of the oldest report kept (the
// next one to come when none is), so a reader can let go of what the list
// no longer holds.
void copyRecentChanges(uint64_t after, std::vector<RecentChangePtr>& out, uint64_t* oldestKept = nullptr);

// Main thread. The reports since modules-loaded (or the last "Clear"),
// those read back included, whether kept or not; and the starts of the sessions the kept reports
// belong to, oldest first (none when every report is of this session).
uint64_t recentChangesReported();
std::vector<RecentChangesSession> recentChangesSessions();

// The window's "Clear", main thread: every report kept goes, and the
// journal starts afresh (the log file is left as it is).
void clearRecentChanges();

// The newest report the window showed when it was last closed (0: none):
// what came after it is new to the user. Kept across restarts, while the
// journal is on, as the time of that report ("RecentChangesSeenTime").
uint64_t recentChangesSeen();
void setRecentChangesSeen(uint64_t sequence);

// A reader that wants to hear of new reports (the window) installs a
// wake-up. It is called on the worker thread with the sink's lock held, once
// after the reader's last copy however many reports follow, so it must only
// post and return. Once setRecentChangesWake(null, null) has returned it is
// never called again: that is what makes it safe to destroy the window then.
typedef void (*RecentChangesWake)(void* context);
void setRecentChangesWake(RecentChangesWake wake, void* context);
