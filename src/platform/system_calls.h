// The rows of the table through which each platform file reaches the
// system for its file, folder, lock and event primitives (posix.cpp and
// win32.cpp list theirs), and the one place that reads a row. A test puts a
// stand-in of the same signature in a row's place through seams.h; the
// primitives only ever call `current`: one load and one indirect call more
// than calling the system itself. Inside the platform layer only.
#pragma once

#include "platform/seams.h"

#include <atomic>
#include <cstddef>

struct SystemCall {
    const char* name;
    PlatformSystemCall original;               // the system's own
    std::atomic<PlatformSystemCall> current;  // the one in use
};

template <typename Function>
PlatformSystemCall erased(Function function)
{
    return reinterpret_cast<PlatformSystemCall>(function);
}

template <typename Function>
Function currentSystemCall(const SystemCall& row)
{
    return reinterpret_cast<Function>(row.current.load(std::memory_order_acquire));
}

// The platform file's table and its length (posix.cpp, win32.cpp).
SystemCall* platformSystemCallTable(size_t& count);
