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
//
// The calls are kept in chunks: host lists of at most 256 calls each, every
// call of one chunk due before every call of the next, and nothing else
// beside them. A chunk knows no position of its own: a call is found by its
// key (due tick, then adding order), a binary search over the chunks' last
// calls and then within one chunk, so taking a call out of the front or the
// middle moves at most 255 pointers and touches no other chunk. A call that
// would go behind the last call of a full chunk goes into a new chunk and
// leaves that one full (storms append); a full chunk written into in the
// middle is split in two; an empty one is dropped, a small one merged into a
// neighbour so that many near-empty chunks do not pile up. Only a due-order index (itemAt, removeAt, findLast)
// needs the chunks before it counted; at either end of the queue it does not.
//
// Each contact's calls form a ring through the records themselves
// (previousOfContact, nextOfContact), in adding order, and a flat table of
// one pointer per contact, open addressing by a hash of the contact, holds
// any one call of each ring. So findLast, remove and addUnlessQueued look
// at one contact's calls, and taking a call out (the worker's head, or a
// superseded one) unlinks it at once. The chunks stay the one place that
// decides order; the rings and the table only shortcut searches, and all of
// them change together under the lock.
//
// A queue that cannot get its list, memory manager, event, lock or thread is inert:
// isRunning() is false and every operation does nothing. An add that queues
// nothing (inert queue, or no memory for the record or the table) answers
// false and leaves `param` with the caller.
#include "tracking/delayed_call_queue.h"

#include "host/bindings.h"
#include "host/host_names.h"

#include <cstddef>
#include <cstdlib>
#include <new>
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
// The contact table's first size and its fullest: at most three slots in
// four in use, so a search always meets an empty slot soon.
constexpr size_t FIRST_TABLE_SLOTS = 64;
constexpr uint32_t SEQUENCE_MASK = 0xFFFFFF;

// Due order: by the sign of the 32-bit difference of the due ticks, so the
// order holds across the tick counter's wrap; then by adding order, also by
// the sign of the difference, in the sequence's 24 bits. Calls due at the
// same tick were added within their delay of each other, far fewer than
// 2^23 adds apart.
int compareCalls(const QueuedCall* a, const QueuedCall* b)
{
    int32_t diff = static_cast<int32_t>(a->dueTick - b->dueTick);
    if (diff != 0) return diff < 0 ? -1 : 1;
    const int32_t order =
        static_cast<int32_t>((static_cast<uint32_t>(a->sequence) - static_cast<uint32_t>(b->sequence)) << 8);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int HOSTAPI compareListItems(const void* a, const void* b)
{
    return compareCalls(static_cast<const QueuedCall*>(a), static_cast<const QueuedCall*>(b));
}

QueuedCall* itemOf(const SortedList* list, int i) { return static_cast<QueuedCall*>(list->items[i]); }

// A call's place: its chunk and its index within that chunk's list.
struct Place {
    size_t chunk;
    int at;
};

// Each contact with queued calls, by any one of its calls. Open addressing
// with linear probing; a slot is empty when null. Under the queue's lock.
class ContactTable {
public:
    ContactTable() = default;
    ContactTable(const ContactTable&) = delete;
    ContactTable& operator=(const ContactTable&) = delete;
    ~ContactTable() { std::free(slots_); }

    // One call of the contact, or null.
    QueuedCall* find(ContactHandle contact) const
    {
        if (!slots_) return nullptr;
        for (size_t i = home(contact);; i = (i + 1) & mask_) {
            QueuedCall* call = slots_[i];
            if (!call || call->contact == contact) return call;
        }
    }

    // Room for one more contact; false when the heap has none.
    bool reserveOne()
    {
        if (slots_ && (used_ + 1) * 4 <= (mask_ + 1) * 3) return true;
        return resize(slots_ ? (mask_ + 1) * 2 : FIRST_TABLE_SLOTS);
    }

    // A contact the table does not hold yet, after reserveOne.
    void insert(QueuedCall* call)
    {
        size_t i = home(call->contact);
        while (slots_[i]) i = (i + 1) & mask_;
        slots_[i] = call;
        ++used_;
    }

    // The contact's slot now names `call`, another call of its ring.
    void rename(QueuedCall* from, QueuedCall* to) { slots_[slotOf(from)] = to; }

    // The contact's last call left. Backward-shift deletion keeps every
    // other contact reachable from its home slot without tombstones.
    void erase(QueuedCall* call)
    {
        size_t hole = slotOf(call);
        slots_[hole] = nullptr;
        --used_;
        for (size_t i = (hole + 1) & mask_; slots_[i]; i = (i + 1) & mask_) {
            const size_t want = home(slots_[i]->contact);
            // Moves back unless its home lies cyclically in (hole, i].
            if (((i - want) & mask_) >= ((i - hole) & mask_)) {
                slots_[hole] = slots_[i];
                slots_[i] = nullptr;
                hole = i;
            }
        }
    }

    void clear()
    {
        std::free(slots_);
        slots_ = nullptr;
        mask_ = 0;
        used_ = 0;
    }

private:
    size_t home(ContactHandle contact) const
    {
        // Fibonacci hashing: handles are often spaced by a power of two.
        const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(contact)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(mixed >> 32) & mask_;
    }

    size_t slotOf(const QueuedCall* call) const
    {
        size_t i = home(call->contact);
        while (slots_[i]->contact != call->contact) i = (i + 1) & mask_;
        return i;
    }

    bool resize(size_t slots)
    {
        auto* grown = static_cast<QueuedCall**>(std::calloc(slots, sizeof(QueuedCall*)));
        if (!grown) return false;
        QueuedCall** old = slots_;
        const size_t oldSlots = old ? mask_ + 1 : 0;
        slots_ = grown;
        mask_ = slots - 1;
        used_ = 0;
        for (size_t i = 0; i < oldSlots; ++i)
            if (old[i]) insert(old[i]);
        std::free(old);
        return true;
    }

    QueuedCall** slots_ = nullptr;
    size_t mask_ = 0;  // slots - 1; the slot count is a power of two
    size_t used_ = 0;
};

}  // namespace

struct DelayedCallQueueShared {
    // Under the lock. Never empty: the first chunk stays, empty, when nothing
    // is queued; any other chunk holds at least one call.
    std::vector<SortedList*> chunks;
    int total = 0;  // calls in all chunks
    ReentrantLock* lock = nullptr;
    QueuedCallHandler handler = nullptr;
    AutoResetEvent* wakeUp = nullptr;
    std::atomic<int> stopState{QUEUE_RUNNING};
    // Teardown and the worker; the one that drops it to 0 destroys the block.
    std::atomic<int> owners{2};
    uint32_t nextSequence = 0;  // under the lock
    ContactTable contacts;      // under the lock

    ~DelayedCallQueueShared()
    {
        for (SortedList* chunk : chunks) listInterface.destroy(chunk);
        delete wakeUp;
        delete lock;
    }

    void release()
    {
        if (owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    // ---- Rings of each contact's calls ----

    // After contacts.reserveOne(): cannot fail.
    void link(QueuedCall* call)
    {
        QueuedCall* first = contacts.find(call->contact);
        if (!first) {
            call->previousOfContact = call->nextOfContact = call;
            contacts.insert(call);
            return;
        }
        // At the ring's end, before the call the table names.
        call->nextOfContact = first;
        call->previousOfContact = first->previousOfContact;
        first->previousOfContact->nextOfContact = call;
        first->previousOfContact = call;
    }

    void unlink(QueuedCall* call)
    {
        QueuedCall* next = call->nextOfContact;
        if (next == call) {
            contacts.erase(call);
            return;
        }
        next->previousOfContact = call->previousOfContact;
        call->previousOfContact->nextOfContact = next;
        if (contacts.find(call->contact) == call) contacts.rename(call, next);
    }

    // ---- Chunks ----

    int sizeOf(size_t k) const { return chunks[k]->realCount; }

    QueuedCall* lastOf(size_t k) const { return itemOf(chunks[k], chunks[k]->realCount - 1); }  // chunk k holds a call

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

    // Where a queued call is: binary search for its chunk, then within it.
    bool placeOf(const QueuedCall* call, Place& place) const
    {
        const size_t k = chunkFor(call, true);
        int at = -1;
        if (listInterface.getIndex(chunks[k], const_cast<QueuedCall*>(call), &at) && at >= 0 &&
            at < sizeOf(k) && chunks[k]->items[at] == call) {
            place = {k, at};
            return true;
        }
        // Due ticks more than 2^31 ms apart have no order; find it anyway.
        for (size_t j = 0; j < chunks.size(); ++j) {
            at = listInterface.indexOf(chunks[j], const_cast<QueuedCall*>(call));
            if (at >= 0) {
                place = {j, at};
                return true;
            }
        }
        return false;
    }

    // The place of due-order index `at` (0 <= at < total): the ends at once,
    // else counted from the nearer end.
    Place placeAt(int at) const
    {
        const size_t last = chunks.size() - 1;
        if (at < sizeOf(0)) return {0, at};
        const int fromEnd = total - 1 - at;
        if (fromEnd < sizeOf(last)) return {last, sizeOf(last) - 1 - fromEnd};
        if (at <= fromEnd) {
            size_t k = 0;
            while (at >= sizeOf(k)) at -= sizeOf(k++);
            return {k, at};
        }
        size_t k = last;
        int left = fromEnd;
        while (left >= sizeOf(k)) left -= sizeOf(k--);
        return {k, sizeOf(k) - 1 - left};
    }

    int indexOf(const Place& place) const
    {
        int index = place.at;
        if (place.chunk * 2 <= chunks.size()) {
            for (size_t k = 0; k < place.chunk; ++k) index += sizeOf(k);
            return index;
        }
        int after = sizeOf(place.chunk) - place.at;
        for (size_t k = place.chunk + 1; k < chunks.size(); ++k) after += sizeOf(k);
        return total - after;
    }

    // A new chunk at index k of the chunks; null, with nothing changed, when
    // the host or the heap has no room for it.
    SortedList* addChunk(size_t k)
    {
        SortedList* added = listInterface.create(GROWTH_STEP, compareListItems);
        if (!added) return nullptr;
        try {
            chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(k), added);
        } catch (...) {
            listInterface.destroy(added);
            return nullptr;
        }
        return added;
    }

    // Moves the upper half of chunk k into a new chunk after it. False, with
    // nothing changed, when the host or the heap has no room for it.
    bool split(size_t k)
    {
        SortedList* lower = chunks[k];
        SortedList* upper = listInterface.create(GROWTH_STEP, compareListItems);
        if (!upper) return false;
        const int keep = lower->realCount / 2;
        for (int i = keep; i < lower->realCount; ++i)
            if (!listInterface.insertAt(upper, lower->items[i], i - keep)) {
                listInterface.destroy(upper);
                return false;
            }
        try {
            chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(k) + 1, upper);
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
        SortedList* into = chunks[k - 1];
        SortedList* from = chunks[k];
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
    // sort after it. -1 when it could not be stored, else 1 when it is the
    // new head and 0 when not.
    int insertCall(QueuedCall* call)
    {
        size_t k = chunkFor(call, false);
        const bool beforeChunk = sizeOf(k) > 0 && compareCalls(itemOf(chunks[k], 0), call) > 0;
        if (k > 0 && beforeChunk) {
            // Between two chunks: at the end of the one before while it has
            // room, else in a new chunk between them, so that appends fill
            // chunks instead of halving them.
            if (sizeOf(k - 1) < CHUNK_LIMIT) --k;
            else addChunk(k);
        } else if (sizeOf(k) >= CHUNK_LIMIT) {
            if (compareCalls(lastOf(k), call) <= 0) {
                // After the last call of all: the full chunk stays full.
                if (addChunk(k + 1)) ++k;
            } else if (split(k) && compareCalls(itemOf(chunks[k + 1], 0), call) <= 0) {
                ++k;  // in the upper half; one between the halves ends the lower
            }
            // A failed split or a chunk the host could not give only leaves
            // one chunk longer than the others.
        }
        int at = listInterface.insertSorted(chunks[k], call);
        if (at < 0) {
            if (sizeOf(k) == 0 && k > 0) dropChunk(k);
            return -1;
        }
        ++total;
        return k == 0 && at == 0 ? 1 : 0;
    }

    void dropChunk(size_t k)
    {
        listInterface.destroy(chunks[k]);
        chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(k));
    }

    // Takes the call at `place` out of its chunk, not out of its ring.
    void removeFromChunk(const Place& place)
    {
        const size_t k = place.chunk;
        listInterface.removeAt(chunks[k], place.at);
        --total;
        if (chunks.size() == 1) return;
        const int left = sizeOf(k);
        if (left == 0) {
            dropChunk(k);
        } else if (left < MERGE_BELOW) {
            if (k + 1 < chunks.size() && left + sizeOf(k + 1) <= MERGED_LIMIT) mergeIntoPrevious(k + 1);
            else if (k > 0 && sizeOf(k - 1) + left <= MERGED_LIMIT) mergeIntoPrevious(k);
        }
    }

    // Takes a queued call out of its chunk and its ring and frees its record.
    void removeCall(QueuedCall* call)
    {
        Place place;
        if (placeOf(call, place)) removeFromChunk(place);
        unlink(call);
        mmi.free(call);
    }

    // Teardown: frees every queued record, from index 0 up, and leaves the
    // first chunk alone and empty.
    void dropAll()
    {
        for (SortedList* chunk : chunks)
            for (int i = 0; i < chunk->realCount; ++i) mmi.free(chunk->items[i]);
        for (size_t k = chunks.size(); k-- > 0;) {
            SortedList* list = chunks[k];
            while (list->realCount > 0) listInterface.removeAt(list, list->realCount - 1);
            if (k > 0) listInterface.destroy(list);
        }
        chunks.resize(1);
        total = 0;
        contacts.clear();
    }

    // ---- Operations ----

    bool add(uint32_t delayMs, ContactHandle contact, void* param, uint8_t kind = 0)
    {
        if (!contacts.find(contact) && !contacts.reserveOne()) return false;  // param stays with the caller
        auto* call = static_cast<QueuedCall*>(mmi.alloc(sizeof(QueuedCall)));
        if (!call) return false;
        call->dueTick = platformTickCount() + delayMs;
        call->sequence = nextSequence;
        call->kind = kind;
        call->contact = contact;
        call->param = param;
        nextSequence = (nextSequence + 1) & SEQUENCE_MASK;
        const int head = insertCall(call);
        if (head < 0) {
            mmi.free(call);
            return false;
        }
        link(call);
        // Only a new head can fall due before the worker's current wait ends;
        // a call behind it is looked at when the worker wakes for the head.
        if (head > 0) wakeUp->signal();
        return true;
    }

    // The contact's call of highest due-order index that `matches` accepts.
    QueuedCall* findLastCall(ContactHandle contact, bool (*matches)(const QueuedCall*, void*), void* context) const
    {
        QueuedCall* first = contacts.find(contact);
        if (!first) return nullptr;
        QueuedCall* latest = nullptr;
        QueuedCall* call = first;
        do {
            if ((!latest || compareCalls(call, latest) > 0) && matches(call, context)) latest = call;
            call = call->nextOfContact;
        } while (call != first);
        return latest;
    }

    // Every queued call of the contact, or only those carrying `param`.
    void removeCalls(ContactHandle contact, bool exact, void* param)
    {
        QueuedCall* call = contacts.find(contact);
        while (call) {
            // The ring shrinks as calls leave: walk it once, from one call
            // that stays (or until none is left).
            QueuedCall* next = call->nextOfContact == call ? nullptr : call->nextOfContact;
            if (!exact || call->param == param) {
                removeCall(call);
                call = next;
                continue;
            }
            // `call` stays: go round from it once.
            for (QueuedCall* other = call->nextOfContact; other != call;) {
                QueuedCall* after = other->nextOfContact;
                if (other->param == param) removeCall(other);
                other = after;
            }
            return;
        }
    }

    QueuedCall* callAt(int at) const
    {
        if (at < 0 || at >= total) return nullptr;
        const Place place = placeAt(at);
        return itemOf(chunks[place.chunk], place.at);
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
                    shared->removeFromChunk({0, 0});
                    shared->unlink(head);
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
        shared.chunks.push_back(first);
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
    bool queued = !shared_->contacts.find(contact) && shared_->add(delayMs, contact, param);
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
    if (!shared_ || index < 0 || index >= shared_->total) return;
    const Place place = shared_->placeAt(index);
    QueuedCall* call = itemOf(shared_->chunks[place.chunk], place.at);
    shared_->removeFromChunk(place);
    shared_->unlink(call);
    mmi.free(call);
}

void DelayedCallQueue::removeCall(QueuedCall* call)
{
    if (shared_ && call) shared_->removeCall(call);
}

QueuedCall* DelayedCallQueue::findLastCall(ContactHandle contact,
                                           bool (*matches)(const QueuedCall* call, void* context), void* context) const
{
    if (!shared_ || !matches) return nullptr;
    return shared_->findLastCall(contact, matches, context);
}

int DelayedCallQueue::findLast(ContactHandle contact, bool (*matches)(const QueuedCall* call, void* context),
                               void* context) const
{
    QueuedCall* call = findLastCall(contact, matches, context);
    Place place;
    return call && shared_->placeOf(call, place) ? shared_->indexOf(place) : -1;
}

int queueStopState(const DelayedCallQueue& queue)
{
    // A queue that never got its worker has none running.
    DelayedCallQueueShared* shared = queue.shared();
    return shared ? shared->stopState.load() : QUEUE_WORKER_ENDED;
}
