// Native build: the UTC calendar by gmtime_r.
#include "host/utc_calendar.h"

void utcCalendar(std::time_t when, std::tm& parts) { gmtime_r(&when, &parts); }
