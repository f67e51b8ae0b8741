// The one delayed call queue of the plug-in.
#include "plugin/plugin_state.h"
#include "plugin/seams.h"

// The queue arrives with change tracking; until then nothing is queued.
void createPendingQueue() { plugin.pendingQueue = nullptr; }
void destroyPendingQueue() { plugin.pendingQueue = nullptr; }
