// Resident stored copies: the last value seen of a type whose copy must not
// outlive one run of the host.
#include "plugin/seams.h"

// Both need the tracked-type rows, which arrive with change tracking.
void markFixedModuleResidentCopy(int) {}
void markProtocolResidentCopies(const char*) {}
