// The pause: for a while, or until the user resumes, popups, sounds and
// speech are held for the digest (when it is on; else they are not raised),
// while history and the log file go on. Kept in "CalmPausedUntil" so a pause
// outlasts a restart of the host: a timed one still ends at its time.
#pragma once

#include <cstdint>

constexpr uint32_t PAUSE_UNTIL_RESUMED = 0xFFFFFFFFu;  // "CalmPausedUntil" of a pause without an end
constexpr uint32_t PAUSE_LONGEST_MINUTES = 60;          // the longest timed pause the menu offers
constexpr const char PAUSED_UNTIL_KEY[] = "CalmPausedUntil";

// Whether notifications are paused now. Any thread.
bool calmPaused();
// When a timed pause ends, as the system's time (seconds since 1970);
// PAUSE_UNTIL_RESUMED for one without an end, 0 when not paused.
uint32_t calmPausedUntil();

// The menu's choices, on the main thread: a pause of `minutes`, one until
// resumed, or the end of either (which lets the digest come).
void pauseCalmFor(uint32_t minutes);
void pauseCalmUntilResumed();
void resumeCalm();

// Modules loaded, once the queue runs: a pause stored by the last run goes
// on (until its end, if that has not come yet). Pre-shutdown: forgotten in
// memory, kept in the database. Main thread.
void restoreCalmPause();
void stopCalmPause();

// The queued end of a timed pause (calm_rules.cpp runs it on the worker):
// ends the pause it was queued for, none that came after it.
void calmPauseEnds(uint32_t generation);
