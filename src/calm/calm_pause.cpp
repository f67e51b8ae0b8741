// The pause's state, its setting and the queued call that ends a timed one.
#include "calm/calm_pause.h"

#include "calm/calm_rules.h"
#include "host/bindings.h"
#include "host/settings_keys.h"
#include "platform/platform.h"

#include <atomic>
#include <mutex>  // std::lock_guard

namespace {

constexpr uint32_t MS_PER_SECOND = 1000;

// The end as stored (0: no pause), and which pause an end call belongs to:
// a new pause or a resume makes the calls queued before it stale.
std::atomic<uint32_t> pausedUntil{0};
std::atomic<uint32_t> generation{0};
// Orders the changes of the main thread's menu with the worker's end call;
// readers need only the atomics.
PlatformMutex changeMutex;

uint32_t now() { return static_cast<uint32_t>(platformUnixTime()); }

// Starts a pause until `until` (or without an end), from the main thread;
// `store` unless it is the stored one.
void startPause(uint32_t until, bool store)
{
    const uint32_t mine = generation.fetch_add(1) + 1;
    pausedUntil.store(until);
    if (store) writeNumberSetting(nullptr, KESTRINE_MODULE, PAUSED_UNTIL_KEY, SETTING_DWORD, until);
    if (until == PAUSE_UNTIL_RESUMED) return;
    const uint32_t at = now();
    // A stored end further off than the longest pause comes from a clock
    // that was set back: the pause ends within that time.
    uint32_t seconds = until > at ? until - at : 0;
    if (seconds > PAUSE_LONGEST_MINUTES * 60) seconds = PAUSE_LONGEST_MINUTES * 60;
    queueCalmPauseEnd(seconds * MS_PER_SECOND, mine);
}

void endPause()
{
    generation.fetch_add(1);
    pausedUntil.store(0);
    deleteSetting(nullptr, KESTRINE_MODULE, PAUSED_UNTIL_KEY);
}

}  // namespace

bool calmPaused()
{
    const uint32_t until = pausedUntil.load(std::memory_order_acquire);
    // The end call ends it on time; the clock says so too, should that call
    // have found no room in the queue.
    return until == PAUSE_UNTIL_RESUMED || (until != 0 && now() < until);
}

uint32_t calmPausedUntil() { return calmPaused() ? pausedUntil.load() : 0; }

void pauseCalmFor(uint32_t minutes)
{
    if (minutes > PAUSE_LONGEST_MINUTES) minutes = PAUSE_LONGEST_MINUTES;
    std::lock_guard<PlatformMutex> guard(changeMutex);
    startPause(now() + minutes * 60, true);
}

void pauseCalmUntilResumed()
{
    std::lock_guard<PlatformMutex> guard(changeMutex);
    startPause(PAUSE_UNTIL_RESUMED, true);
}

void resumeCalm()
{
    {
        std::lock_guard<PlatformMutex> guard(changeMutex);
        if (!pausedUntil.load()) return;
        endPause();
    }
    queueCalmDigestCheck();
}

void restoreCalmPause()
{
    std::lock_guard<PlatformMutex> guard(changeMutex);
    pausedUntil.store(0);
    const uint32_t until = readNumberSetting(nullptr, KESTRINE_MODULE, PAUSED_UNTIL_KEY, 0);
    if (until == 0) return;
    if (until != PAUSE_UNTIL_RESUMED && until <= now()) {
        // It ended while the host was not running: what it held went with that run.
        deleteSetting(nullptr, KESTRINE_MODULE, PAUSED_UNTIL_KEY);
        return;
    }
    startPause(until, false);
}

void stopCalmPause()
{
    std::lock_guard<PlatformMutex> guard(changeMutex);
    generation.fetch_add(1);
    pausedUntil.store(0);
}

void calmPauseEnds(uint32_t queuedFor)
{
    {
        std::lock_guard<PlatformMutex> guard(changeMutex);
        if (queuedFor != generation.load() || !pausedUntil.load()) return;
        endPause();
    }
    queueCalmDigestCheck();
}
