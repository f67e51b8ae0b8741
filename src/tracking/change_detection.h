// Turns writes of watched settings into examinations, and examinations into
// reports of real changes and removals.
#pragma once

#include "host/host_api.h"

// A queued examination; owned by its queued call until it runs or is superseded.
struct PendingChange {
    int type;        // TypeIndex to examine
    int linkedType;  // examined right after it as a secondary report, or NO_TYPE
};

// Handler of the setting-changed event; runs on the writer's thread.
int HOSTAPI onSettingChanged(WParam contact, LParam write);
// The queue's handler, on the worker thread: examines and deletes the change.
void runPendingChange(ContactHandle contact, void* pendingChange);
void examineChange(int typeIndex, ContactHandle contact, bool isMain);
