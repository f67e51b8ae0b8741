// The test API of seams.h over the platform file's table of system calls,
// the same for both platforms.
#include "platform/system_calls.h"

#include <cstring>

namespace {

// Compares names exactly, row by row. A null name stops the loop before strcmp sees it, so null
// and unknown names both come back as null.
SystemCall* findSystemCall(const char* name)
{
    size_t count = 0;
    SystemCall* table = platformSystemCallTable(count);
    for (size_t i = 0; name && i < count; ++i)
        if (std::strcmp(table[i].name, name) == 0) return &table[i];
    return nullptr;
}

}  // namespace

bool platformSetSystemCall(const char* name, PlatformSystemCall replacement)
{
    SystemCall* call = findSystemCall(name);
    if (!call) return false;
    call->current.store(replacement ? replacement : call->original, std::memory_order_release);
    return true;
}

PlatformSystemCall platformOriginalSystemCall(const char* name)
{
    SystemCall* call = findSystemCall(name);
    return call ? call->original : nullptr;
}

const char* platformNextSystemCall(const char* name)
{
    size_t count = 0;
    SystemCall* table = platformSystemCallTable(count);
    if (!name) return count ? table[0].name : nullptr;
    SystemCall* call = findSystemCall(name);
    // For the last row, call + 1 equals table + count and the walk ends. An unknown name ends it
    // too.
    return call && call + 1 < table + count ? call[1].name : nullptr;
}

void platformRestoreSystemCalls()
{
    size_t count = 0;
    SystemCall* table = platformSystemCallTable(count);
    for (size_t i = 0; i < count; ++i) table[i].current.store(table[i].original, std::memory_order_release);
}
