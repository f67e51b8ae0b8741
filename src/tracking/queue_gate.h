// The plug-in's one delayed call queue, its kinds of call, and the gate that
// keeps the setting-changed handler off it while shutdown tears it down.
#pragma once

#include "host/host_api.h"

#include <cstdint>

class DelayedCallQueue;

// Every kind of call the queue carries; a call's kind says who runs it and
// who frees its param when it is dropped unrun.
enum QueuedCallKindIndex : uint8_t {
    CALL_EXAMINATION,  // change detection: a real contact, a PendingChange as its param
    CALL_CALM_RULES,   // the calm rules: no contact, a param of their own
    CALL_JOURNAL,      // the journal's lines waiting to be written: no contact, no param
    QUEUED_CALL_KIND_COUNT
};

struct QueuedCallKind {
    void (*run)(ContactHandle contact, void* param);  // on the worker; frees the param
    void (*drop)(void* param);                        // at teardown, for a call that never ran
};
using QueuedCallKinds = QueuedCallKind[QUEUED_CALL_KIND_COUNT];

// Modules loaded, main thread: the one queue, running each call by its kind
// (the table must outlive the queue). False when it could not start: no
// queue then, and tracking stays off.
bool openQueue(const QueuedCallKinds& kinds);
// Pre-shutdown, main thread: closes the gate below, waits until no handler
// holds it, drops every call still queued (through its kind's drop) and
// tears the queue down.
void closeQueue();

// Held by a handler for as long as it uses the queue. DESIGN: shutdown first
// closes the gate, then waits until no handler holds it, and only then
// destroys the queue; a handler that comes later finds no queue. Both sides
// use sequentially consistent atomics, so neither can miss the other.
class QueueUse {
public:
    QueueUse();
    ~QueueUse();
    QueueUse(const QueueUse&) = delete;
    QueueUse& operator=(const QueueUse&) = delete;
    DelayedCallQueue* queue() const { return queue_; }  // null: none, or closing

private:
    DelayedCallQueue* queue_;
};
