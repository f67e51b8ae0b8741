// The simulated host's notion of time. The native build runs on a virtual
// clock (exact and repeatable); the Windows build on real time.
#pragma once

#include <cstdint>

namespace hostclock {

// Starts a fresh clock whose tick counter begins at `startTick`.
void start(uint32_t startTick);
void stop();
uint32_t tickCount();
uint64_t elapsedMs();  // since start
// Lets `ms` pass; on the virtual clock every plug-in thread is idle again
// when this returns.
void advance(uint32_t ms);
// Waits until the plug-in's threads are idle (virtual clock only).
void settle();
// Around every thread the plug-in starts.
void threadStarting();
void threadEnter();
void threadExit();
bool isVirtual();

}  // namespace hostclock
