// A deterministic clock for the simulated host. Installed through
// platformInstallClock, it owns the plug-in's tick count, event waits and
// sleeps; time only moves when the driver says so.
#pragma once

#include "platform/seams.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

class VirtualClock {
public:
    explicit VirtualClock(uint32_t startTick = 0);
    // Every worker thread must have called threadExit() by now.
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    // The table to pass to platformInstallClock; valid while the clock lives.
    const ClockHooks* hooks();
    // Current virtual tick; 32 bits, wraps like the system tick counter.
    uint32_t now() const;
    // Virtual milliseconds since construction; never wraps.
    uint64_t elapsed() const;

    // Plug-in threads. The host's thread-start service calls threadStarting()
    // on the starting thread before the new thread exists; the new thread calls
    // threadEnter() first and threadExit() last. Only these are worker threads.
    void threadStarting();
    void threadEnter();
    void threadExit();

    // Blocks until every worker is idle: ended, or blocked in a virtual wait or
    // sleep that cannot proceed at the current time. Not for worker threads.
    void settle();
    // Lets `ms` of virtual time pass, stopping at every worker deadline on the
    // way and letting the woken workers run before moving on. Returns with the
    // workers idle again. Not for worker threads.
    void advance(uint32_t ms);

    // Called with the new tick on every tick change, from the advancing thread
    // and with no lock of the clock held, before any worker sees the new time;
    // so a transcript can stamp what follows. It must not settle or advance
    // (the workers it holds back would never come). Empty function to remove.
    void setTickObserver(std::function<void(uint32_t tick)> observer);

private:
    struct Worker {
        bool waiting = false;
        bool* flag = nullptr;    // null for a sleep
        uint64_t deadline = 0;   // in elapsed ms; NO_DEADLINE for an endless wait
    };

    static uint32_t hookTickCount(void* context);
    static bool hookWaitFlag(void* context, bool* signalled, uint32_t timeoutMs);
    static void hookSetFlag(void* context, bool* signalled);
    static void hookSleep(void* context, uint32_t ms);

    bool waitFlag(bool* flag, uint32_t timeoutMs);
    void setFlag(bool* flag);
    void sleep(uint32_t ms);

    bool workerWait(std::unique_lock<std::mutex>& lock, Worker& self, bool* flag, uint32_t timeoutMs);
    bool driverWait(std::unique_lock<std::mutex>& lock, bool* flag, uint32_t timeoutMs);
    void advanceLocked(std::unique_lock<std::mutex>& lock, uint64_t target);
    void settleLocked(std::unique_lock<std::mutex>& lock, const bool* escape = nullptr);
    void stepTo(std::unique_lock<std::mutex>& lock, uint64_t when);
    bool allIdleLocked() const;
    uint64_t earliestDeadlineLocked() const;
    bool takeFlagLocked(bool* flag);
    Worker* currentWorkerLocked();
    uint32_t tickAt(uint64_t when) const { return static_cast<uint32_t>(startTick_ + when); }

    const uint32_t startTick_;
    ClockHooks hooks_;

    mutable std::mutex mutex_;
    // One condition for every state change; waiters re-check their own
    // predicate. Worker counts are small, so the extra wake-ups are cheap.
    std::condition_variable changed_;
    uint64_t elapsed_ = 0;
    int pendingStarts_ = 0;
    // Node-based, so a Worker& stays valid while other threads enter or exit.
    std::unordered_map<std::thread::id, Worker> workers_;
    std::function<void(uint32_t)> observer_;
    bool announcing_ = false;
};
