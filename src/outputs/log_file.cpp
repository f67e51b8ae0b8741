// The per-type log file: one line per change or removal, appended.
#include "outputs/outputs.h"

// Log lines arrive with the notification outputs.
void writeLogLine(ContactHandle, int, bool, const char16_t* const*, int) {}
