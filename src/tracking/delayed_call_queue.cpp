// The delayed call queue: a due-ordered host list of QueuedCall records, one
// re-entrant lock, and a worker thread that sleeps on an auto-reset event
// until the head is due.
//
// DESIGN. Everything the worker touches lives in DelayedCallQueueShared, not
// in the DelayedCallQueue object, and that block has two owners: teardown and
// the worker. Each drops its share when it is done (teardown after freeing the
// records still queued, the worker after its last handler call and after
// writing stop state 2); whoever drops the count to 0 destroys the list, the
// event and the lock. So a worker still inside a handler when teardown stops
// waiting for it finishes against live storage, and nothing waits on it.
// Beside the list, a per-contact index (each contact's calls in the same due
// order) lets findLast, remove and addUnlessQueued look at one contact's calls
// instead of walking all of them; the list stays the one place that decides
// order, the index only shortcuts searches, and both change together under
// the lock.
//
// A queue that cannot get its list, memory manager, event or thread is inert:
// isRunning() is false and every operation does nothing. An add that queues
// nothing (inert queue, or no memory for the record) leaves `param` with the
// caller, who checks isRunning() and keeps ownership.
#include "tracking/delayed_call_queue.h"

#include "plugin/host.h"
#include "plugin/host_names.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

constexpr int GROWTH_STEP = 30;
constexpr int MAX_TEARDOWN_SLEEPS = 49;
constexpr uint32_t TEARDOWN_SLEEP_MS = 10;
// What the host's thread service answers when it could not start a thread:
// 0 (no link), -1 (the runtime refused), or the host's "no such service".
constexpr intptr_t FORK_FAILED = -1;

// Due order: by the sign of the 32-bit difference of the due ticks, so the
// order holds across the tick counter's wrap; then by adding order.
int compareCalls(const QueuedCall* a, const QueuedCall* b)
{
    int32_t diff = static_cast<int32_t>(a->dueTick - b->dueTick);
    if (diff != 0) return diff < 0 ? -1 : 1;
    if (a->sequence != b->sequence) return a->sequence < b->sequence ? -1 : 1;
    return 0;
}

int HOSTAPI compareListItems(const void* a, const void* b)
{
    return compareCalls(static_cast<const QueuedCall*>(a), static_cast<const QueuedCall*>(b));
}

bool callBefore(const QueuedCall* a, const QueuedCall* b) { return compareCalls(a, b) < 0; }

}  // namespace

struct DelayedCallQueueShared {
    SortedList* calls = nullptr;
    ReentrantLock* lock = nullptr;
    QueuedCallHandler handler = nullptr;
    AutoResetEvent* wakeUp = nullptr;
    std::atomic<int> stopState{QUEUE_RUNNING};
    // Teardown and the worker; the one that drops it to 0 destroys the block.
    std::atomic<int> owners{2};
    uint64_t nextSequence = 0;  // under the lock
    // Each contact's queued calls in due order; under the lock.
    std::unordered_map<ContactHandle, std::vector<QueuedCall*>> byContact;

    ~DelayedCallQueueShared()
    {
        if (calls) listInterface.destroy(calls);
        delete wakeUp;
        delete lock;
    }

    void release()
    {
        if (owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    // Index upkeep. `index` may throw on allocation; callers undo.
    void index(QueuedCall* call)
    {
        std::vector<QueuedCall*>& own = byContact[call->contact];
        own.insert(std::upper_bound(own.begin(), own.end(), call, callBefore), call);
    }

    void unindex(QueuedCall* call)
    {
        auto found = byContact.find(call->contact);
        if (found == byContact.end()) return;
        std::vector<QueuedCall*>& own = found->second;
        auto at = std::lower_bound(own.begin(), own.end(), call, callBefore);
        // Due ticks more than 2^31 ms apart have no order; find it anyway.
        if (at == own.end() || *at != call) at = std::find(own.begin(), own.end(), call);
        if (at != own.end()) own.erase(at);
        if (own.empty()) byContact.erase(found);
    }

    // The array index of a queued call, by binary search in due order.
    int indexOfCall(QueuedCall* call) const
    {
        int at = -1;
        if (listInterface.getIndex(calls, call, &at) && at >= 0 && at < calls->realCount && calls->items[at] == call)
            return at;
        return listInterface.indexOf(calls, call);
    }

    void add(uint32_t delayMs, ContactHandle contact, void* param)
    {
        auto* call = static_cast<QueuedCall*>(mmi.alloc(sizeof(QueuedCall)));
        if (!call) return;  // nothing queued; param stays with the caller
        call->dueTick = platformTickCount() + delayMs;
        call->contact = contact;
        call->param = param;
        call->sequence = nextSequence++;
        try {
            index(call);
        } catch (...) {
            unindex(call);  // also drops an entry left empty
            mmi.free(call);
            return;
        }
        if (listInterface.insertSorted(calls, call) < 0) {
            unindex(call);
            mmi.free(call);
            return;
        }
        wakeUp->signal();
    }

    // Every queued call of the contact, or only those carrying `param`; the
    // latest first, as a walk from the last index down would meet them.
    void removeCalls(ContactHandle contact, bool exact, void* param)
    {
        auto found = byContact.find(contact);
        if (found == byContact.end()) return;
        std::vector<QueuedCall*>& own = found->second;
        for (size_t i = own.size(); i-- > 0;) {
            QueuedCall* call = own[i];
            if (exact && call->param != param) continue;
            int at = indexOfCall(call);
            if (at >= 0) listInterface.removeAt(calls, at);
            own.erase(own.begin() + static_cast<std::ptrdiff_t>(i));
            mmi.free(call);
        }
        if (own.empty()) byContact.erase(found);
    }
};

namespace {

// Worker loop. Reads stopState under the lock before it takes a call, so once
// teardown asked for a stop no new handler call starts; a handler already
// running finishes, and then the worker ends.
void HOSTAPI runQueueWorker(void* arg)
{
    auto* shared = static_cast<DelayedCallQueueShared*>(arg);
    while (shared->stopState.load() == QUEUE_RUNNING) {
        QueuedCall* due = nullptr;
        bool wait = false;
        uint32_t waitMs = WAIT_FOREVER_MS;
        shared->lock->enter();
        if (shared->stopState.load() == QUEUE_RUNNING) {
            if (shared->calls->realCount == 0) {
                wait = true;
            } else {
                QueuedCall* head = static_cast<QueuedCall*>(shared->calls->items[0]);
                int32_t remaining = static_cast<int32_t>(head->dueTick - platformTickCount());
                if (remaining > 0) {
                    wait = true;
                    waitMs = static_cast<uint32_t>(remaining);
                } else {
                    listInterface.removeAt(shared->calls, 0);
                    shared->unindex(head);
                    due = head;
                }
            }
        }
        shared->lock->leave();
        if (due) {
            shared->handler(due->contact, due->param);
            mmi.free(due);
        } else if (wait) {
            // Event or time-out alike: the head is looked at again. An add or
            // a stop between leaving the lock and here left its signal behind.
            shared->wakeUp->wait(waitMs);
        }
    }
    shared->stopState.store(QUEUE_WORKER_ENDED);
    shared->release();
}

// True when the host took the thread.
bool startWorker(DelayedCallQueueShared* shared)
{
    ThreadFn worker = runQueueWorker;
    intptr_t result =
        callService(hostnames::THREAD_FORK, reinterpret_cast<WParam>(worker), reinterpret_cast<LParam>(shared));
    return result != 0 && result != FORK_FAILED && result != HOST_SERVICE_NOT_FOUND;
}

// An event that cannot be signalled and waited on would make the worker spin;
// a signal followed by a zero wait proves it works and leaves it unsignalled.
bool eventWorks(AutoResetEvent& event)
{
    event.signal();
    return event.wait(0);
}

}  // namespace

DelayedCallQueue::DelayedCallQueue(QueuedCallHandler handler) : shared_(nullptr)
{
    if (!handler || !mmi.alloc || !mmi.free || !listInterface.create || !listInterface.destroy ||
        !listInterface.insertSorted || !listInterface.getIndex || !listInterface.removeAt || !listInterface.indexOf)
        return;
    auto* shared = new (std::nothrow) DelayedCallQueueShared;
    if (!shared) return;
    shared->calls = listInterface.create(GROWTH_STEP, compareListItems);
    shared->wakeUp = new (std::nothrow) AutoResetEvent;
    shared->handler = handler;
    shared->lock = new (std::nothrow) ReentrantLock;
    if (!shared->calls || !shared->wakeUp || !eventWorks(*shared->wakeUp) || !shared->lock ||
        !startWorker(shared)) {
        delete shared;
        return;
    }
    shared_ = shared;
}

DelayedCallQueue::~DelayedCallQueue()
{
    DelayedCallQueueShared* shared = shared_;
    if (!shared) return;
    int running = QUEUE_RUNNING;
    shared->stopState.compare_exchange_strong(running, QUEUE_STOP_ASKED);
    shared->wakeUp->signal();
    for (int sleeps = 0; sleeps < MAX_TEARDOWN_SLEEPS && shared->stopState.load() != QUEUE_WORKER_ENDED; ++sleeps)
        platformSleep(TEARDOWN_SLEEP_MS);
    // Dropped unrun, from index 0 up; their params stay with whoever added them.
    shared->lock->enter();
    int left = shared->calls->realCount;
    for (int i = 0; i < left; ++i) mmi.free(shared->calls->items[i]);
    while (left > 0) listInterface.removeAt(shared->calls, --left);
    shared->byContact.clear();
    shared->lock->leave();
    shared_ = nullptr;
    shared->release();
}

bool DelayedCallQueue::isRunning() const { return shared_ != nullptr; }

void DelayedCallQueue::add(uint32_t delayMs, ContactHandle contact, void* param)
{
    if (!shared_) return;
    shared_->lock->enter();
    shared_->add(delayMs, contact, param);
    shared_->lock->leave();
}

void DelayedCallQueue::addUnlessQueued(uint32_t delayMs, ContactHandle contact, void* param)
{
    if (!shared_) return;
    shared_->lock->enter();
    if (shared_->byContact.find(contact) == shared_->byContact.end()) shared_->add(delayMs, contact, param);
    shared_->lock->leave();
}

void DelayedCallQueue::remove(ContactHandle contact)
{
    if (!shared_) return;
    shared_->lock->enter();
    shared_->removeCalls(contact, false, nullptr);
    shared_->lock->leave();
}

void DelayedCallQueue::removeExact(ContactHandle contact, void* param)
{
    if (!shared_) return;
    shared_->lock->enter();
    shared_->removeCalls(contact, true, param);
    shared_->lock->leave();
}

void DelayedCallQueue::replace(uint32_t delayMs, ContactHandle contact, void* param)
{
    if (!shared_) return;
    shared_->lock->enter();
    shared_->removeCalls(contact, false, nullptr);
    shared_->add(delayMs, contact, param);
    shared_->lock->leave();
}

void DelayedCallQueue::replaceExact(uint32_t delayMs, ContactHandle contact, void* param)
{
    if (!shared_) return;
    shared_->lock->enter();
    shared_->removeCalls(contact, true, param);
    shared_->add(delayMs, contact, param);
    shared_->lock->leave();
}

void DelayedCallQueue::lock()
{
    if (shared_) shared_->lock->enter();
}

void DelayedCallQueue::unlock()
{
    if (shared_) shared_->lock->leave();
}

int DelayedCallQueue::count() const { return shared_ ? shared_->calls->realCount : 0; }

QueuedCall* DelayedCallQueue::itemAt(int index) const
{
    if (!shared_ || index < 0 || index >= shared_->calls->realCount) return nullptr;
    return static_cast<QueuedCall*>(shared_->calls->items[index]);
}

void DelayedCallQueue::removeAt(int index)
{
    QueuedCall* call = itemAt(index);
    if (!call) return;
    listInterface.removeAt(shared_->calls, index);
    shared_->unindex(call);
    mmi.free(call);
}

int DelayedCallQueue::findLast(ContactHandle contact, bool (*matches)(const QueuedCall* call, void* context),
                               void* context) const
{
    if (!shared_ || !matches) return -1;
    auto found = shared_->byContact.find(contact);
    if (found == shared_->byContact.end()) return -1;
    // The contact's calls in due order, walked from the latest like the whole
    // array would be; the first match is the one at the highest index.
    const std::vector<QueuedCall*>& own = found->second;
    for (auto it = own.rbegin(); it != own.rend(); ++it)
        if (matches(*it, context)) return shared_->indexOfCall(*it);
    return -1;
}

int queueStopState(const DelayedCallQueue& queue)
{
    // A queue that never got its worker has none running.
    DelayedCallQueueShared* shared = queue.shared();
    return shared ? shared->stopState.load() : QUEUE_WORKER_ENDED;
}
