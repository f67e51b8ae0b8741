// Native build only: lets a simulated host drive the plug-in's tick count,
// timed waits and sleeps from a virtual clock instead of real time.
#pragma once

#include <cstdint>

struct ClockHooks {
    void* context;
    uint32_t (*tickCount)(void* context);
    // Waits until *signalled is set (then clears it and returns true) or until
    // `timeoutMs` of clock time have passed (returns false). The flag belongs
    // to one event and is only read or written inside these two hooks.
    bool (*waitFlag)(void* context, bool* signalled, uint32_t timeoutMs);
    void (*setFlag)(void* context, bool* signalled);
    void (*sleep)(void* context, uint32_t ms);
    // Seconds since 1970 (UTC) on the clock; null keeps the real time.
    int64_t (*unixTime)(void* context);
};

// Null goes back to real time. Install before any event is waited on.
void platformInstallClock(const ClockHooks* hooks);
