// The per-type log file: one line per change or removal, appended to the
// file the type's options name (docs/log_file.md).
#pragma once

#include "host/host_api.h"

struct TypeOptions;

// Whether the type's options log a change (or a removal) to its file.
bool logFileTakes(const TypeOptions& options, bool isRemoval);

// Modules loaded and pre-shutdown, main thread: from then on no file is
// known to end in a line left cut short.
void startLogFile();
void stopLogFile();

// Worker thread: appends the line of the type's file template when the type
// logs changes (or removals) to its file. A line lands whole or not at all;
// a failed write is not retried, the next line tries the file again.
void writeLogLine(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count);
