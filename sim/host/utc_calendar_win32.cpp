// Windows build: the UTC calendar by gmtime_s.
#include "host/utc_calendar.h"

void utcCalendar(std::time_t when, std::tm& parts) { gmtime_s(&parts, &when); }
