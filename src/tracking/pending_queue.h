// The plug-in's one delayed call queue, and the gate that keeps the
// setting-changed handler off it while shutdown tears it down.
#pragma once

class DelayedCallQueue;

// Modules loaded: the one queue, with change detection's examination as its
// handler; plugin.pendingQueue stays null when it could not start, and
// tracking then stays off. Pre-shutdown: closes the gate below, then tears
// the queue down.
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
