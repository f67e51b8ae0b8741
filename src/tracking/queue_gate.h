// The plug-in's one delayed call queue, and the gate that keeps the
// setting-changed handler off it while shutdown tears it down.
#pragma once

class DelayedCallQueue;

// Modules loaded: the one queue; plugin.pendingQueue stays null when it
// could not start, and tracking then stays off. Pre-shutdown: closes the gate
// below, then tears the queue down, freeing the params of the calls dropped.
//
// Two kinds of call share the queue, told apart by their contact:
//  - an examination: a real contact, and a PendingChange as its param, run
//    by change detection (runPendingChange);
//  - a calm call: calmCallContact(), an address that is no contact, and a
//    param of the calm rules, run by runCalmCall (calm/calm_rules.h).
// Change detection only ever looks at one real contact's calls, so it never
// meets a calm call.
void createPendingQueue();
void destroyPendingQueue();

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
