// The delayed call queue: QueuedCall records in due order across a few host
// lists, one re-entrant lock, and a worker thread that sleeps on an
// auto-reset event until the head is due.
//
// DESIGN. Everything the worker touches lives in DelayedCallQueueShared, not
// in the DelayedCallQueue object, and that block has two owners: teardown and
// the worker. Each drops its share when it is done (teardown after freeing the
// records still queued, the worker after its last handler call and after
// writing stop state 2); whoever drops the count to 0 destroys the lists, the
// event and the lock. So a worker still inside a handler when teardown stops
// waiting for it finishes against live storage, and nothing waits on it.
// The calls are kept in chunks: host lists of at most 256 calls each, every
// call of one chunk due before every call of the next, with each chunk's
// first due-order index beside it. Taking a call out of the front or middle
// of one flat array moves the whole tail, which at tens of thousands of calls
// is most of a write's cost; within a chunk it moves at most 255 pointers. A
// full chunk is split in two, an empty one dropped, a small one merged into a
// neighbour so that many near-empty chunks do not pile up.
// Beside the chunks, a per-contact index (each contact's calls in the same due
// order) lets findLast, remove and addUnlessQueued look at one contact's calls
// instead of walking all of them; the chunks stay the one place that decides
// order, the index only shortcuts searches, and both change together under
// the lock.
//
// A queue that cannot get its list, memory manager, event, lock or thread is inert:
// isRunning() is false and every operation does nothing. An add that queues
// nothing (inert queue, or no memory for the record) answers false and leaves
// `param` with the caller.
#include "tracking/delayed_call_queue.h"

#include "host/bindings.h"
#include "host/host_names.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

constexpr int GROWTH_STEP = 30;
// Chunk sizes: split above CHUNK_LIMIT; below MERGE_BELOW a chunk joins a
// neighbour when the two together stay within MERGED_LIMIT, which leaves room
// for 64 adds before the merged chunk splits again.
constexpr int CHUNK_LIMIT = 256;
constexpr int MERGE_BELOW = 64;
constexpr int MERGED_LIMIT = 192;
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

// One host list of consecutive calls and the due-order index of its first.
struct Chunk {
    SortedList* list;
    int start;
};

}  // namespace

struct DelayedCallQueueShared {
    // Under the lock. Never empty: the first chunk stays, empty, when nothing
    // is queued; any other chunk holds at least one call.
    std::vector<Chunk> chunks;
    int total = 0;  // calls in all chunks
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
        for (Chunk& chunk : chunks) listInterface.destroy(chunk.list);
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

    // ---- Chunks ----

    int sizeOf(size_t k) const { return chunks[k].list->realCount; }

    QueuedCall* lastOf(size_t k) const  // chunk k holds a call
    {
        const SortedList* list = chunks[k].list;
        return static_cast<QueuedCall*>(list->items[list->realCount - 1]);
    }

    // The chunk holding due-order index `at`, 0 <= at < total. Chunk starts
    // rise strictly, as only a lone first chunk is ever empty.
    size_t chunkHolding(int at) const
    {
        size_t low = 0, high = chunks.size() - 1;
        while (low < high) {
            size_t middle = low + (high - low + 1) / 2;
            if (chunks[middle].start <= at) low = middle;
            else high = middle - 1;
        }
        return low;
    }

    QueuedCall* callAt(int at) const
    {
        if (at < 0 || at >= total) return nullptr;
        const Chunk& chunk = chunks[chunkHolding(at)];
        return static_cast<QueuedCall*>(chunk.list->items[at - chunk.start]);
    }

    void shiftStartsAfter(size_t k, int by)
    {
        for (size_t j = k + 1; j < chunks.size(); ++j) chunks[j].start += by;
    }

    // The first chunk whose last call sorts after `call` (or, with `orEqual`,
    // does not sort before it); the last chunk when there is none.
    size_t chunkFor(const QueuedCall* call, bool orEqual) const
    {
        size_t low = 0, high = chunks.size() - 1;
        while (low < high) {
            size_t middle = low + (high - low) / 2;
            int order = compareCalls(lastOf(middle), call);
            if (order > 0 || (orEqual && order == 0)) high = middle;
            else low = middle + 1;
        }
        return low;
    }

    // Moves the upper half of chunk k into a new chunk after it. False, with
    // nothing changed, when the host or the heap has no room for it.
    bool split(size_t k)
    {
        SortedList* lower = chunks[k].list;
        SortedList* upper = listInterface.create(GROWTH_STEP, compareListItems);
        if (!upper) return false;
        const int keep = lower->realCount / 2;
        for (int i = keep; i < lower->realCount; ++i)
            if (!listInterface.insertAt(upper, lower->items[i], i - keep)) {
                listInterface.destroy(upper);
                return false;
            }
        const Chunk added = {upper, chunks[k].start + keep};
        try {
            chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(k) + 1, added);
        } catch (...) {
            listInterface.destroy(upper);
            return false;
        }
        while (lower->realCount > keep) listInterface.removeAt(lower, lower->realCount - 1);
        return true;
    }

    // Appends chunk k's calls to chunk k - 1 and drops chunk k; left as it
    // was when the host cannot grow the list.
    void mergeIntoPrevious(size_t k)
    {
        SortedList* into = chunks[k - 1].list;
        SortedList* from = chunks[k].list;
        const int base = into->realCount;
        for (int i = 0; i < from->realCount; ++i)
            if (!listInterface.insertAt(into, from->items[i], base + i)) {
                while (into->realCount > base) listInterface.removeAt(into, into->realCount - 1);
                return;
            }
        listInterface.destroy(from);  // the calls now live in `into`
        chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(k));
    }

    // Puts a call at its place in due order, after every call that does not
    // sort after it; its due-order index, or -1 when it could not be stored.
    int insertCall(QueuedCall* call)
    {
        size_t k = chunkFor(call, false);
        // A failed split only leaves one chunk longer than the others.
        if (sizeOf(k) >= CHUNK_LIMIT && split(k) && compareCalls(lastOf(k), call) <= 0) ++k;
        int at = listInterface.insertSorted(chunks[k].list, call);
        if (at < 0) return -1;
        ++total;
        shiftStartsAfter(k, 1);
        return chunks[k].start + at;
    }

    // Takes the call at due-order index `at` (0 <= at < total) out of its chunk.
    void removeIndex(int at)
    {
        size_t k = chunkHolding(at);
        listInterface.removeAt(chunks[k].list, at - chunks[k].start);
        --total;
        shiftStartsAfter(k, -1);
        if (chunks.size() == 1) return;
        const int left = sizeOf(k);
        if (left == 0) {
            listInterface.destroy(chunks[k].list);
            chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(k));
        } else if (left < MERGE_BELOW) {
            if (k + 1 < chunks.size() && left + sizeOf(k + 1) <= MERGED_LIMIT) mergeIntoPrevious(k + 1);
            else if (k > 0 && sizeOf(k - 1) + left <= MERGED_LIMIT) mergeIntoPrevious(k);
        }
    }

    // The due-order index of a queued call: binary search for its chunk, then
    // within it.
    int indexOfCall(QueuedCall* call) const
    {
        const Chunk& chunk = chunks[chunkFor(call, true)];
        int at = -1;
        if (listInterface.getIndex(chunk.list, call, &at) && at >= 0 && at < chunk.list->realCount &&
            chunk.list->items[at] == call)
            return chunk.start + at;
        // Due ticks more than 2^31 ms apart have no order; find it anyway.
        for (const Chunk& other : chunks) {
            int found = listInterface.indexOf(other.list, call);
            if (found >= 0) return other.start + found;
        }
        return -1;
    }

    // Teardown: frees every queued record, from index 0 up, and leaves the
    // first chunk alone and empty.
    void dropAll()
    {
        for (const Chunk& chunk : chunks)
            for (int i = 0; i < chunk.list->realCount; ++i) mmi.free(chunk.list->items[i]);
        for (size_t k = chunks.size(); k-- > 0;) {
            SortedList* list = chunks[k].list;
            while (list->realCount > 0) listInterface.removeAt(list, list->realCount - 1);
            if (k > 0) listInterface.destroy(list);
        }
        chunks.resize(1);
        total = 0;
        byContact.clear();
    }

    // ---- Operations ----

    bool add(uint32_t delayMs, ContactHandle contact, void* param, uint8_t kind = 0)
    {
        auto* call = static_cast<QueuedCall*>(mmi.alloc(sizeof(QueuedCall)));
        if (!call) return false;  // nothing queued; param stays with the caller
        call->dueTick = platformTickCount() + delayMs;
        call->kind = kind;
        call->contact = contact;
        call->param = param;
        call->sequence = nextSequence++;
        try {
            index(call);
        } catch (...) {
            unindex(call);  // also drops an entry left empty
            mmi.free(call);
            return false;
        }
        int at = insertCall(call);
        if (at < 0) {
            unindex(call);
            mmi.free(call);
            return false;
        }
        // Only a new head can fall due before the worker's current wait ends;
        // a call behind it is looked at when the worker wakes for the head.
        if (at == 0) wakeUp->signal();
        return true;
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
            if (at >= 0) removeIndex(at);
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
            if (shared->total == 0) {
                wait = true;
            } else {
                QueuedCall* head = shared->callAt(0);
                int32_t remaining = static_cast<int32_t>(head->dueTick - platformTickCount());
                if (remaining > 0) {
                    wait = true;
                    waitMs = static_cast<uint32_t>(remaining);
                } else {
                    shared->removeIndex(0);
                    shared->unindex(head);
                    due = head;
                }
            }
        }
        shared->lock->leave();
        if (due) {
            shared->handler(*due);
            mmi.free(due);
        } else if (wait) {
            // Event or time-out alike: the head is looked at again. An add of
            // a new head or a stop between leaving the lock and here left its
            // signal behind.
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

// The first, lasting chunk; false when the host or the heap has no room.
bool addFirstChunk(DelayedCallQueueShared& shared)
{
    SortedList* first = listInterface.create(GROWTH_STEP, compareListItems);
    if (!first) return false;
    try {
        shared.chunks.push_back({first, 0});
    } catch (...) {
        listInterface.destroy(first);
        return false;
    }
    return true;
}

}  // namespace

DelayedCallQueue::DelayedCallQueue(QueuedCallHandler handler) : shared_(nullptr)
{
    if (!handler || !mmi.alloc || !mmi.free || !listInterface.create || !listInterface.destroy ||
        !listInterface.insertSorted || !listInterface.insertAt || !listInterface.getIndex ||
        !listInterface.removeAt || !listInterface.indexOf)
        return;
    auto* shared = new (std::nothrow) DelayedCallQueueShared;
    if (!shared) return;
    bool haveList = addFirstChunk(*shared);
    shared->wakeUp = new (std::nothrow) AutoResetEvent;
    shared->handler = handler;
    shared->lock = new (std::nothrow) ReentrantLock;
    if (!haveList || !shared->wakeUp || !eventWorks(*shared->wakeUp) || !shared->lock || !shared->lock->created() ||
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
    // A yield first, not a timed sleep: an idle worker that only has to notice
    // the stop gets to do so before any sleep is counted, so teardown while
    // idle takes no time whichever thread the system runs first.
    platformSleep(0);
    for (int sleeps = 0; sleeps < MAX_TEARDOWN_SLEEPS && shared->stopState.load() != QUEUE_WORKER_ENDED; ++sleeps)
        platformSleep(TEARDOWN_SLEEP_MS);
    // The host's shutdown waits no longer; a worker still inside a handler
    // (a slow companion call) will return into this library's code, so the
    // library must never be unmapped under it.
    if (shared->stopState.load() != QUEUE_WORKER_ENDED) platformPinLibrary();
    // Dropped unrun; their params stay with whoever added them.
    shared->lock->enter();
    shared->dropAll();
    shared->lock->leave();
    shared_ = nullptr;
    shared->release();
}

bool DelayedCallQueue::isRunning() const { return shared_ != nullptr; }

bool DelayedCallQueue::add(uint32_t delayMs, ContactHandle contact, void* param, uint8_t kind)
{
    if (!shared_) return false;
    shared_->lock->enter();
    bool queued = shared_->add(delayMs, contact, param, kind);
    shared_->lock->leave();
    return queued;
}

bool DelayedCallQueue::addUnlessQueued(uint32_t delayMs, ContactHandle contact, void* param)
{
    if (!shared_) return false;
    shared_->lock->enter();
    bool queued = shared_->byContact.find(contact) == shared_->byContact.end() && shared_->add(delayMs, contact, param);
    shared_->lock->leave();
    return queued;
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

bool DelayedCallQueue::replace(uint32_t delayMs, ContactHandle contact, void* param)
{
    if (!shared_) return false;
    shared_->lock->enter();
    shared_->removeCalls(contact, false, nullptr);
    bool queued = shared_->add(delayMs, contact, param);
    shared_->lock->leave();
    return queued;
}

bool DelayedCallQueue::replaceExact(uint32_t delayMs, ContactHandle contact, void* param)
{
    if (!shared_) return false;
    shared_->lock->enter();
    shared_->removeCalls(contact, true, param);
    bool queued = shared_->add(delayMs, contact, param);
    shared_->lock->leave();
    return queued;
}

void DelayedCallQueue::lock()
{
    if (shared_) shared_->lock->enter();
}

void DelayedCallQueue::unlock()
{
    if (shared_) shared_->lock->leave();
}

int DelayedCallQueue::count() const { return shared_ ? shared_->total : 0; }

QueuedCall* DelayedCallQueue::itemAt(int index) const { return shared_ ? shared_->callAt(index) : nullptr; }

void DelayedCallQueue::removeAt(int index)
{
    QueuedCall* call = itemAt(index);
    if (!call) return;
    shared_->removeIndex(index);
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
    // queue would be; the first match is the one at the highest index.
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
