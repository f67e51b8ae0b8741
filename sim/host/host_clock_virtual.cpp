// Native build: the host runs on the virtual activeClock, installed into the
// plug-in's platform layer so its tick count and waits follow it too.
#include "host/host_clock.h"

#include "platform/seams.h"
#include "virtual_clock.h"

#include <memory>

namespace {

std::unique_ptr<VirtualClock> activeClock;
ClockHooks installedHooks;

// The host's wall clock starts at a fixed moment, so dates in transcripts
// are the same on every run: 2026-01-05 09:00:00 UTC.
constexpr int64_t VIRTUAL_EPOCH = 1767603600;

int64_t virtualUnixTime(void*) { return VIRTUAL_EPOCH + static_cast<int64_t>(activeClock ? activeClock->elapsed() / 1000 : 0); }

}  // namespace

namespace hostclock {

void start(uint32_t startTick)
{
    stop();
    activeClock = std::make_unique<VirtualClock>(startTick);
    installedHooks = *activeClock->hooks();
    installedHooks.unixTime = virtualUnixTime;
    platformInstallClock(&installedHooks);
}

void stop()
{
    if (!activeClock) return;
    platformInstallClock(nullptr);
    activeClock.reset();
}

uint32_t tickCount() { return activeClock ? activeClock->now() : 0; }
uint64_t elapsedMs() { return activeClock ? activeClock->elapsed() : 0; }
void advance(uint32_t ms) { if (activeClock) activeClock->advance(ms); }
void settle() { if (activeClock) activeClock->settle(); }
void threadStarting() { if (activeClock) activeClock->threadStarting(); }
void threadEnter() { if (activeClock) activeClock->threadEnter(); }
void threadExit() { if (activeClock) activeClock->threadExit(); }
bool isVirtual() { return true; }

}  // namespace hostclock
