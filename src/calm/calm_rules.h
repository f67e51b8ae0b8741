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
// calls of the one delayed call queue, of their own kind (CALL_CALM_RULES,
// tracking/queue_gate.h).
#pragma once

#include "host/host_api.h"
#include "outputs/output_table.h"

// Dispatch's gate of the noisy outputs (outputs/dispatch.h): of
// `notification.outputs`, the ones to raise now; the others are held. With
// every rule off it costs one atomic load. Worker thread.
unsigned calmNoisyGate(const Notification& notification);
// The same, asked only when CalmRulesOn() (calm/calm_options.h).
unsigned calmOutputsFor(const Notification& notification);

// The user's own status on `protocol` went from `lastStatus` to `newStatus`
// (from "Proto/Ack", on its thread): back to online queues the digest.
void calmOwnStatusChanged(const char* protocol, int lastStatus, int newStatus);

// The calm rules' queued calls (kind CALL_CALM_RULES, queued under no
// contact), each carrying a CalmCall (calm_rules.cpp) as its param.
// runCalmCall runs one on the worker thread; dropCalmCall frees one that
// teardown drops unrun. Both free the call.
void runCalmCall(ContactHandle, void* call);
void dropCalmCall(void* call);

// Modules loaded, before the queue starts: held state from empty. Pre-
// shutdown, once the queue is gone: frees everything held, and from then on
// nothing is held or raised. Main thread.
void startCalmRules();
void stopCalmRules();

// For tests: open flapping windows, bursts being held, and protocols with a
// digest pending.
size_t calmHeldStateCount();
