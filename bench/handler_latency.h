// The setting-changed handler on the host's main thread while the worker
// examines a connect storm: whether it ever waits for an examination, how
// its time compares with the worker running and the worker held, and how
// often it finds one of the plug-in's locks held.
#pragma once

#include <cstddef>
#include <cstdint>

struct LatencySummary {
    double medianNs = -1, p99Ns = -1;
    size_t samples = 0;
};

struct WorkerComparison {
    LatencySummary running;   // the worker examining, one history event per millisecond
    LatencySummary held;      // the worker inside one examination, its history event held
    double lockHeldShare = -1;  // of the timed handler calls, those that found a lock held
    uint64_t eventsMeanwhile = 0;  // history events the worker wrote during the running rounds
};

// 6a. The history companion holds the worker inside one examination until
// `writes` watched writes on the main thread are done; true when they are,
// false when the handler waited (a watchdog then lets go after a minute).
bool handlerNeverWaits(int contacts, size_t writes);

// 6b, 6c. One host, queue and database: rounds of `writesPerRound` timed
// writes alternate between the worker running and the worker held inside
// one examination. Real time.
WorkerComparison compareWorkerRunningAndHeld(int contacts, int rounds, size_t writesPerRound);
