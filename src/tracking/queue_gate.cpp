// Creation and teardown of the plug-in's delayed call queue.
#include "tracking/queue_gate.h"

#include "calm/calm_rules.h"
#include "platform/platform.h"
#include "plugin/plugin_state.h"
#include "tracking/change_detection.h"
#include "tracking/delayed_call_queue.h"

#include <atomic>


QueueUse::QueueUse() : queue_(nullptr)
{
    plugin.queueUsers.fetch_add(1);
    if (!plugin.queueClosing.load()) queue_ = plugin.pendingQueue.load();
}

QueueUse::~QueueUse() { plugin.queueUsers.fetch_sub(1); }

namespace {

// The queue's one handler: each call to the job of its kind.
void runQueuedCall(ContactHandle contact, void* param)
{
    if (contact == calmCallContact()) runCalmCall(param);
    else runPendingChange(contact, param);
}

}  // namespace

void createPendingQueue()
{
    auto* queue = new DelayedCallQueue(runQueuedCall);
    if (!queue->isRunning()) {
        // Without a worker nothing would ever run: tracking stays off.
        delete queue;
        queue = nullptr;
    }
    plugin.pendingQueue.store(queue);
    plugin.queueClosing.store(false);
}

void destroyPendingQueue()
{
    plugin.queueClosing.store(true);
    while (plugin.queueUsers.load() > 0) platformSleep(1);
    DelayedCallQueue* queue = plugin.pendingQueue.exchange(nullptr);
    if (queue) {
        // Examinations still waiting will never run: their changes are ours
        // to free, as the queue drops only its own records. The worker takes a
        // call out before running it, so nothing here is in use.
        queue->lock();
        for (int i = queue->count() - 1; i >= 0; --i) {
            const QueuedCall* call = queue->itemAt(i);
            if (call->contact == calmCallContact()) dropCalmCall(call->param);
            else delete static_cast<PendingChange*>(call->param);
            queue->removeAt(i);
        }
        queue->unlock();
    }
    delete queue;
}
