// The per-type options records, loaded once all modules are loaded.
#include "plugin/seams.h"

// The records arrive with change tracking, the pages after them.
void InitOptions() {}
void DeInitOptions() {}
