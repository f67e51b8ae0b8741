// The calendar date and time of a moment in UTC, by the system's own
// thread-safe call: each build has its own (utc_calendar_posix.cpp,
// utc_calendar_win32.cpp).
#pragma once

#include <ctime>

// Fills `parts` with `when` in UTC.
void utcCalendar(std::time_t when, std::tm& parts);
