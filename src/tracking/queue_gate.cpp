// The plug-in's queue: its creation and teardown, and the gate in front of it.
#include "tracking/queue_gate.h"

#include "platform/platform.h"
#include "tracking/delayed_call_queue.h"

#include <atomic>

namespace {

std::atomic<DelayedCallQueue*> openedQueue{nullptr};
std::atomic<bool> closing{false};
std::atomic<int> users{0};  // handlers inside a QueueUse
const QueuedCallKind* callKinds = nullptr;  // set before the worker starts

// The queue's one handler: each call to the job of its kind.
void runQueuedCall(const QueuedCall& call)
{
    if (call.kind < QUEUED_CALL_KIND_COUNT) callKinds[call.kind].run(call.contact, call.param);
}

}  // namespace

QueueUse::QueueUse() : queue_(nullptr)
{
    users.fetch_add(1);
    if (!closing.load()) queue_ = openedQueue.load();
}

QueueUse::~QueueUse() { users.fetch_sub(1); }

bool openQueue(const QueuedCallKinds& kinds)
{
    callKinds = kinds;
    auto* queue = new DelayedCallQueue(runQueuedCall);
    if (!queue->isRunning()) {
        // Without a worker nothing would ever run: tracking stays off.
        delete queue;
        queue = nullptr;
    }
    openedQueue.store(queue);
    closing.store(false);
    return queue != nullptr;
}

void closeQueue()
{
    closing.store(true);
    while (users.load() > 0) platformSleep(1);
    DelayedCallQueue* queue = openedQueue.exchange(nullptr);
    if (queue) {
        // Calls still waiting will never run: their params are their kinds'
        // to free, as the queue drops only its own records. The worker takes a
        // call out before running it, so nothing here is in use.
        queue->lock();
        for (int i = queue->count() - 1; i >= 0; --i) {
            const QueuedCall* call = queue->itemAt(i);
            if (call->kind < QUEUED_CALL_KIND_COUNT) callKinds[call->kind].drop(call->param);
            queue->removeAt(i);
        }
        queue->unlock();
    }
    delete queue;
}
