// Resident stored copies: the last value seen of a type whose copy must not
// outlive one run of the host (Status, whose first value after a start is
// compared with offline).
#include "plugin/host.h"
#include "plugin/lifecycle_steps.h"
#include "tracking/tracked_types.h"

#include <cstdio>

namespace {
constexpr size_t KEY_SIZE = 256;

void markCopy(const char* module, const char* setting)
{
    char key[KEY_SIZE];
    int written = std::snprintf(key, sizeof key, "Kestrine/%s_%s_Current", module, setting);
    if (written > 0 && static_cast<size_t>(written) < sizeof key) markSettingResident(key);
}
}  // namespace

void markFixedModuleResidentCopy(int typeIndex)
{
    const TrackedType& type = trackedTypes[typeIndex];
    if (type.residentCopy && type.module != PROTOCOL_MODULE && type.module && type.setting)
        markCopy(type.module, type.setting);
}

void markProtocolResidentCopies(const char* protocol)
{
    for (const TrackedType& type : trackedTypes)
        if (type.residentCopy && type.module == PROTOCOL_MODULE && type.setting) markCopy(protocol, type.setting);
}
