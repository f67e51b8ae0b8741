// The setting-changed handler's latency on the host's main thread, with the
// worker idle and with it busy examining a connect storm.
#pragma once

#include <cstdint>

struct HandlerLatency {
    double medianNs = -1, p99Ns = -1, p999Ns = -1, maxNs = -1;
    uint64_t samples = 0;
    uint64_t eventsMeanwhile = 0;  // history events the worker wrote while the handler was timed
};

// `busy`: a connect storm of `contacts` contacts is queued first and the
// history companion takes `historyMs` per event, so the worker is inside an
// examination all along. Real time.
HandlerLatency measureHandlerLatency(int contacts, bool busy, unsigned historyMs);

// The same timing of a fixed piece of work that takes about `medianNs`, with
// no host and no worker: how much of a tail this machine gives any code of
// that length (interrupts, other processes), as a reference for the above.
HandlerLatency measureFixedWork(double medianNs);
