// Windows build: the host runs on the system's tick counter.
#include "host/host_clock.h"

#include <windows.h>

namespace {
DWORD startedAt = 0;
}

namespace hostclock {

void start(uint32_t) { startedAt = GetTickCount(); }
void stop() {}
uint32_t tickCount() { return GetTickCount(); }
uint64_t elapsedMs() { return static_cast<DWORD>(GetTickCount() - startedAt); }
void advance(uint32_t ms) { Sleep(ms); }
void settle() {}
void threadStarting() {}
void threadEnter() {}
void threadExit() {}
bool isVirtual() { return false; }

}  // namespace hostclock
