// The calm rules: what holds a popup, sound or speech back after the
// suppression gate let it through, and what is raised later in its place.
// Each rule is off by default (calm/calm_options.h); in this order:
//   1. flapping: at most one notification per contact and type every N
//      minutes. What comes inside the window is held; when it ends with
//      changes held and a value other than the one last notified, one
//      summary says how often it changed (a single change held is shown as
//      itself), and opens the next window;
//   2. bursts: once more than K notifications of one type come within W
//      seconds, the rest of them are held until W seconds later, when one
//      summary names the contacts (when all were one contact's, they are
//      shown as that change, or summed up as a flapping window is);
//   3. quiet: while the user's own status on the contact's protocol is in an
//      output's set, that output is held.
// What is held while that own status is neither online nor offline is
// counted per protocol, and when the protocol comes back to online a digest
// popup says what was held (if the digest is on). History and the log file
// never come here.
//
// Threads: everything runs on the queue's worker thread, except
// calmOwnStatusChanged (the acknowledgement's thread) and the start and stop
// steps (main thread). The held state has a lock of its own, never held
// while an output or a summary is raised; the later ends of windows are
// calls of the one delayed call queue (see tracking/queue_gate.h).
#pragma once

#include "host/host_api.h"

// One notification on its way to the noisy outputs.
struct CalmNotice {
    ContactHandle contact;  // the target: a metacontact for a forwarded report
    int typeIndex;
    bool isRemoval;
    const char16_t* const* variables;  // dispatch's list: "old", "new", then the type's extras
    int count;                         // entries in it
    unsigned outputs;                  // noisy outputs on for the target, as 1 << NotificationKind bits
};

// The noisy outputs on for (type, target) in the enable rules, as bits.
unsigned calmOutputsOn(int typeIndex, ContactHandle target);

// Of `notice.outputs`, the ones to raise now; the others are held. Only
// asked when CalmRulesOn() (calm/calm_options.h), on the worker thread.
unsigned calmOutputsFor(const CalmNotice& notice);

// The user's own status on `protocol` went from `lastStatus` to `newStatus`
// (from "Proto/Ack", on its thread): back to online queues the digest.
void calmOwnStatusChanged(const char* protocol, int lastStatus, int newStatus);

// The calm rules' queued calls. They are queued under calmCallContact(), an
// address that is no contact, and carry a CalmCall (calm_rules.cpp) as their
// param. runCalmCall runs one on the worker thread; dropCalmCall frees one
// that teardown drops unrun. Both free the call.
ContactHandle calmCallContact();
void runCalmCall(void* call);
void dropCalmCall(void* call);

// Modules loaded, before the queue starts: held state from empty. Pre-
// shutdown, once the queue is gone: frees everything held, and from then on
// nothing is held or raised. Main thread.
void startCalmRules();
void stopCalmRules();

// For tests: open flapping windows, bursts being held, and protocols with a
// digest pending.
size_t calmHeldStateCount();
