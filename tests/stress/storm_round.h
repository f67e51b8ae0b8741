// One round of the storm: writer threads write watched and unwatched settings
// of many contacts while the host's main thread reloads options (the calm
// rules' too), opens menus and clicks their items, opens and reads the
// recent-changes window, and raises pre-shutdown at a random moment; then
// the plug-in is unloaded and the round's invariants are checked (nothing
// missed among them: the calm rules' books balance, and nothing is held).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct StormSettings {
    int contacts = 1000;
    int writers = 16;
    uint32_t longestStormMs = 250;  // pre-shutdown comes within this long of modules-loaded
};

// What one round did, and the first invariant it broke (empty: none).
struct StormRound {
    std::string failure;
    uint32_t stormMs = 0;          // from modules-loaded to pre-shutdown
    bool faultsInjected = false;   // allocations made to fail in this round
    size_t failedAllocations = 0;  // how many the host refused
    bool heldWorker = false;       // a report call of the worker was held longer than teardown waits
    uint64_t writes = 0;
    uint64_t writesAfterShutdown = 0;
    uint64_t historyEvents = 0;
    uint64_t popups = 0;
    uint64_t optionsReloads = 0;
    uint64_t menuOpenings = 0;
    uint64_t calmReached = 0;  // popups and sounds that reached the calm rules' books
};

// Runs one round; the same seed makes the same choices (the moments, the
// writes, the faults), though the threads' interleaving is the system's.
// Not thread-safe: one round at a time, on the thread that is the host's
// main thread for the round.
StormRound runStormRound(uint64_t seed, const StormSettings& settings);
