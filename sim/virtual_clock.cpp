// Virtual time for the simulated host: the plug-in's tick count, event waits
// and sleeps run against a clock that only the driver moves.
//
// DESIGN. Everything lives under one mutex and one condition variable that is
// notified on every state change; each sleeper re-checks its own predicate.
// A worker is idle only while it is parked in a wait whose flag is clear and
// whose deadline is later than now. That is computed from the shared state
// under the mutex, never from something the worker updates after waking: the
// moment setFlag sets a flag or time reaches a deadline, the waiter stops
// counting as idle, so settle() cannot slip in between a wake-up and the work
// it causes. Threads announced by threadStarting() count as busy until they
// enter. advance() walks from deadline to deadline, settling at each one, so
// causes at tick t are fully played out before time moves past t; with the
// same calls the same ticks are observed. While the tick observer runs (with
// the mutex released) `announcing_` holds back workers whose deadline has
// just come, so a transcript stamp lands before anything done at that tick.
#include "virtual_clock.h"

#include "platform/seams.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr uint64_t NO_DEADLINE = std::numeric_limits<uint64_t>::max();

}  // namespace

VirtualClock::VirtualClock(uint32_t startTick)
    : startTick_(startTick),
      hooks_{this, &VirtualClock::hookTickCount, &VirtualClock::hookWaitFlag, &VirtualClock::hookSetFlag,
             &VirtualClock::hookSleep, nullptr}
{
}

// Nothing to release: the workers are gone by contract, and the flags belong
// to their events.
VirtualClock::~VirtualClock() = default;

const ClockHooks* VirtualClock::hooks() { return &hooks_; }

uint32_t VirtualClock::now() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return tickAt(elapsed_);
}

uint64_t VirtualClock::elapsed() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return elapsed_;
}

void VirtualClock::threadStarting()
{
    std::lock_guard<std::mutex> guard(mutex_);
    ++pendingStarts_;
}

void VirtualClock::threadEnter()
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (pendingStarts_ > 0) --pendingStarts_;
    workers_.emplace(std::this_thread::get_id(), Worker{});
}

void VirtualClock::threadExit()
{
    std::lock_guard<std::mutex> guard(mutex_);
    workers_.erase(std::this_thread::get_id());
    changed_.notify_all();
}

void VirtualClock::settle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    settleLocked(lock);
}

void VirtualClock::advance(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    advanceLocked(lock, elapsed_ + ms);
}

void VirtualClock::setTickObserver(std::function<void(uint32_t tick)> observer)
{
    std::lock_guard<std::mutex> guard(mutex_);
    observer_ = std::move(observer);
}

uint32_t VirtualClock::hookTickCount(void* context) { return static_cast<VirtualClock*>(context)->now(); }

bool VirtualClock::hookWaitFlag(void* context, bool* signalled, uint32_t timeoutMs)
{
    return static_cast<VirtualClock*>(context)->waitFlag(signalled, timeoutMs);
}

void VirtualClock::hookSetFlag(void* context, bool* signalled)
{
    static_cast<VirtualClock*>(context)->setFlag(signalled);
}

void VirtualClock::hookSleep(void* context, uint32_t ms) { static_cast<VirtualClock*>(context)->sleep(ms); }

bool VirtualClock::waitFlag(bool* flag, uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (Worker* self = currentWorkerLocked()) return workerWait(lock, *self, flag, timeoutMs);
    return driverWait(lock, flag, timeoutMs);
}

void VirtualClock::setFlag(bool* flag)
{
    std::lock_guard<std::mutex> guard(mutex_);
    *flag = true;
    changed_.notify_all();
}

void VirtualClock::sleep(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (Worker* self = currentWorkerLocked())
        workerWait(lock, *self, nullptr, ms);
    else
        advanceLocked(lock, elapsed_ + ms);
}

bool VirtualClock::workerWait(std::unique_lock<std::mutex>& lock, Worker& self, bool* flag, uint32_t timeoutMs)
{
    if (takeFlagLocked(flag)) return true;
    if (timeoutMs == 0) return false;
    self.waiting = true;
    self.flag = flag;
    self.deadline = timeoutMs == WAIT_FOREVER_MS ? NO_DEADLINE : elapsed_ + timeoutMs;
    // This worker may be the last one a settle() is waiting for.
    changed_.notify_all();
    changed_.wait(lock, [&] { return (flag && *flag) || (!announcing_ && elapsed_ >= self.deadline); });
    self.waiting = false;
    self.flag = nullptr;
    return takeFlagLocked(flag);
}

// A driver thread has no one to move time for it, so a timed wait moves time
// itself, one worker deadline at a time, until its flag comes or it times out.
bool VirtualClock::driverWait(std::unique_lock<std::mutex>& lock, bool* flag, uint32_t timeoutMs)
{
    if (timeoutMs == WAIT_FOREVER_MS) {
        changed_.wait(lock, [&] { return *flag; });
        return takeFlagLocked(flag);
    }
    const uint64_t deadline = elapsed_ + timeoutMs;
    for (;;) {
        settleLocked(lock, flag);
        if (takeFlagLocked(flag)) return true;
        if (elapsed_ >= deadline) return false;
        stepTo(lock, std::min(deadline, earliestDeadlineLocked()));
    }
}

void VirtualClock::advanceLocked(std::unique_lock<std::mutex>& lock, uint64_t target)
{
    for (;;) {
        settleLocked(lock);
        const uint64_t next = earliestDeadlineLocked();
        if (next > target) break;
        stepTo(lock, next);
    }
    stepTo(lock, target);
    settleLocked(lock);
}

// `escape` lets a driver waiting on a flag stop settling once its flag is set,
// even if a worker keeps running after setting it.
void VirtualClock::settleLocked(std::unique_lock<std::mutex>& lock, const bool* escape)
{
    changed_.wait(lock, [&] { return (escape && *escape) || allIdleLocked(); });
}

void VirtualClock::stepTo(std::unique_lock<std::mutex>& lock, uint64_t when)
{
    // Another driver may be announcing a tick; its step comes first.
    changed_.wait(lock, [&] { return !announcing_; });
    if (when <= elapsed_) return;
    elapsed_ = when;
    if (observer_) {
        announcing_ = true;
        std::function<void(uint32_t)> observer = observer_;
        lock.unlock();
        try {
            observer(tickAt(when));
        } catch (...) {
            // Don't leave the workers held back on the way out.
            lock.lock();
            announcing_ = false;
            changed_.notify_all();
            throw;
        }
        lock.lock();
        announcing_ = false;
    }
    changed_.notify_all();
}

bool VirtualClock::allIdleLocked() const
{
    if (pendingStarts_ > 0) return false;
    for (const auto& entry : workers_) {
        const Worker& w = entry.second;
        if (!w.waiting || (w.flag && *w.flag) || w.deadline <= elapsed_) return false;
    }
    return true;
}

uint64_t VirtualClock::earliestDeadlineLocked() const
{
    uint64_t earliest = NO_DEADLINE;
    for (const auto& entry : workers_)
        if (entry.second.waiting) earliest = std::min(earliest, entry.second.deadline);
    return earliest;
}

bool VirtualClock::takeFlagLocked(bool* flag)
{
    if (!flag || !*flag) return false;
    *flag = false;
    // Other waiters on the same event go back to being idle.
    changed_.notify_all();
    return true;
}

VirtualClock::Worker* VirtualClock::currentWorkerLocked()
{
    auto found = workers_.find(std::this_thread::get_id());
    return found == workers_.end() ? nullptr : &found->second;
}
