// What the delayed call queue holds per examination waiting in it.
#pragma once

#include <cstddef>

struct QueueMemory {
    size_t queued = 0;       // examinations waiting
    double hostBytes = -1;   // per examination: blocks of the host's memory manager, as asked for
    double heapBytes = -1;   // per examination: the rest of the heap, the host's lists included
    double total() const { return hostBytes < 0 ? -1 : hostBytes + heapBytes; }
};

// `contacts` contacts each write every watched setting (a connect storm,
// `everySetting`) or only their nickname (one examination per contact); the
// delays keep every examination queued while the memory is counted.
QueueMemory measureQueueMemory(int contacts, bool everySetting);
