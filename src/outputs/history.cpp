// History-event types and the entries written into a contact's history.
#include "plugin/seams.h"

// Registrations need the tracked-type rows, which arrive with change tracking.
void registerHistoryEvent(int) {}
void* fetchHistoryEventIcon(int) { return nullptr; }
