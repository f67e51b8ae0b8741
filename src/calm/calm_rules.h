// The calm rules: the one path of every notification of a noisy output (a
// change, a removal, a flapping summary, a burst summary, the digest). For
// each one the path raises it now, holds it in a window, or holds it for the
// digest; each rule is off by default (calm/calm_options.h). In this order:
//   1. flapping: at most one notification per contact and type every N
//      minutes. What comes inside the window is held; when it ends with a
//      value other than the one last notified, one summary says how often it
//      changed (a single change held is raised as itself), goes on through
//      the rules below like any notification, and opens the next window;
//   2. bursts: once more than K notifications of one type come within W
//      seconds, the rest are held, and every W seconds while more than K
//      came in them one summary names the contacts (when all were one
//      contact's, they are raised as that change, or summed up as a
//      flapping window is); no single one of the type comes in between;
//   3. quiet: while the user's own status on the account the change came
//      from is in an output's set, that output is held; an output the user
//      was told on, or a pause, decides what is held for the digest.
// A notification none of whose outputs is raised now (all quiet, or paused)
// is held for the digest when it is on: one digest for the user, once the
// status has left the quiet sets on every account that held something and
// no pause is on. What ends where is booked (calm/calm_ledger.h). A contact
// with "Always notify" is held by none of the rules, only by a pause.
// History and the log file never come here.
//
// Threads: everything runs on the queue's worker thread, except
// calmOwnStatusChanged (the acknowledgement's thread), the pause's calls
// (main thread) and the start and stop steps (main thread). The held state
// has a lock of its own, never held while an output or a summary is raised;
// the later ends of windows, the digest and the pause's end are calls of the
// one delayed call queue, of their own kind (CALL_CALM_RULES,
// tracking/queue_gate.h).
#pragma once

#include "calm/calm_ledger.h"
#include "host/host_api.h"
#include "outputs/output_table.h"

// Dispatch's noisy path (outputs/dispatch.h): raises `notification`'s noisy
// outputs now, or holds them. With every rule off and no pause it costs two
// atomic loads. Worker thread.
void calmNoisyPath(const Notification& notification);

// The user's own status on `protocol` went from `lastStatus` to `newStatus`
// (from "Proto/Ack", on its thread): the digest may be due.
void calmOwnStatusChanged(const char* protocol, int lastStatus, int newStatus);

// Queued calls of the pause (calm_pause.h): its end, and a look at whether
// the digest is due. Any thread that may use the queue.
bool queueCalmPauseEnd(uint32_t delayMs, uint32_t generation);
void queueCalmDigestCheck();

// The calm rules' queued calls (kind CALL_CALM_RULES, queued under no
// contact), each carrying a CalmCall (calm_rules.cpp) as its param.
// runCalmCall runs one on the worker thread; dropCalmCall frees one that
// teardown drops unrun. Both free the call.
void runCalmCall(ContactHandle, void* call);
void dropCalmCall(void* call);

// Modules loaded, before the queue starts: held state and books from empty.
// Pre-shutdown, once the queue is gone: books everything held as cut and
// frees it; from then on nothing is held or raised. Main thread.
void startCalmRules();
void stopCalmRules();

// For tests: open flapping windows, bursts being held, and a digest pending;
// and what they hold.
size_t calmHeldStateCount();
Tally calmHeldTally();
