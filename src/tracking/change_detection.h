// Turns writes of watched settings into examinations, and examinations into
// reports of real changes and removals.
#pragma once

#include "host/host_api.h"

// A queued examination; owned by its queued call until it runs or is superseded.
struct PendingChange {
    int type;        // TypeIndex to examine
    int linkedType;  // examined right after it as a secondary report, or NO_TYPE
};

// Load: tracking is off, and setting changes are ignored. Modules loaded, as
// its very last step, once the queue runs: tracking starts, and stays on
// until the library is unloaded (after pre-shutdown the queue's gate turns
// every write away). Main thread.
void startChangeDetection();
void startTracking();
bool trackingHasStarted();

// Handler of the setting-changed event; runs on the writer's thread.
int HOSTAPI onSettingChanged(WParam contact, LParam write);
// The queue's calls of kind CALL_EXAMINATION: run on the worker thread
// (examines and deletes the change), or dropped unrun at teardown.
void runPendingChange(ContactHandle contact, void* pendingChange);
void dropPendingChange(void* pendingChange);
void examineChange(int typeIndex, ContactHandle contact, bool isMain);
