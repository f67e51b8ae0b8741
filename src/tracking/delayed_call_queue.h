// The delayed call queue: calls to run a given number of milliseconds from
// now, earliest first, on one worker thread of its own.
#pragma once

#include "host/host_api.h"
#include "platform/platform.h"

#include <atomic>
#include <cstdint>

// One queued call. Allocated and freed by the queue through the host's
// memory manager; `param` belongs to whoever added the call until it runs.
struct QueuedCall {
    uint32_t dueTick;        // tick count at which the call is due; wraps with the counter
    uint32_t sequence : 24;  // order of adding, modulo 2^24, so calls due at the same tick keep it
    uint32_t kind : 8;       // what the call is, for its owner (tracking/queue_gate.h); the queue only keeps it
    ContactHandle contact;
    void* param;
    // The queue's: the other calls of the same contact, in a ring.
    QueuedCall* previousOfContact;
    QueuedCall* nextOfContact;
};

// Runs one call that fell due, on the worker thread; the record is the
// queue's and is freed after the handler returns.
typedef void (*QueuedCallHandler)(const QueuedCall& call);

struct DelayedCallQueueShared;

class DelayedCallQueue {
public:
    // Starts the worker through the host's thread service.
    explicit DelayedCallQueue(QueuedCallHandler handler);
    // Teardown: stops the worker (waiting at most about half a second) and
    // drops the calls still queued without running them.
    ~DelayedCallQueue();
    DelayedCallQueue(const DelayedCallQueue&) = delete;
    DelayedCallQueue& operator=(const DelayedCallQueue&) = delete;

    // False when the queue could not be set up (no list, no event, no lock, no thread).
    bool isRunning() const;

    // These take the lock for their whole length; the lock is re-entrant.
    // Each costs the same however many calls are queued: a search by contact
    // looks only at that contact's calls.
    // The adding ones answer whether a call was queued: when not (no memory
    // for the record, or an inert queue), `param` stays with the caller.
    bool add(uint32_t delayMs, ContactHandle contact, void* param, uint8_t kind = 0);
    bool addUnlessQueued(uint32_t delayMs, ContactHandle contact, void* param);
    void remove(ContactHandle contact);
    void removeExact(ContactHandle contact, void* param);
    bool replace(uint32_t delayMs, ContactHandle contact, void* param);
    bool replaceExact(uint32_t delayMs, ContactHandle contact, void* param);

    void lock();
    void unlock();

    // The caller holds the lock around these.
    int count() const;
    // By due-order index: at either end of the queue at once, elsewhere after
    // a walk over the chunks (about one per 200 calls); for walks and tests.
    QueuedCall* itemAt(int index) const;  // null out of range
    void removeAt(int index);             // frees the call's record, not its param
    // The index the walk from the last index down to 0 would stop at: the
    // highest index holding a call of `contact` that `matches` accepts, or
    // -1. Only the contact's own calls are looked at; the index is counted
    // as itemAt's is.
    int findLast(ContactHandle contact, bool (*matches)(const QueuedCall* call, void* context), void* context) const;
    // The same call by its record, or null, at the cost of the contact's own
    // calls alone: what a writer uses.
    QueuedCall* findLastCall(ContactHandle contact, bool (*matches)(const QueuedCall* call, void* context),
                             void* context) const;
    // Takes one queued call out and frees its record, not its param.
    void removeCall(QueuedCall* call);

    // What the worker and teardown share (stop state, storage), exposed for tests.
    DelayedCallQueueShared* shared() const { return shared_; }

private:
    DelayedCallQueueShared* shared_;
};

// 0 running, 1 stop asked, 2 worker ended.
enum QueueStopState : int { QUEUE_RUNNING = 0, QUEUE_STOP_ASKED = 1, QUEUE_WORKER_ENDED = 2 };
int queueStopState(const DelayedCallQueue& queue);
