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

// The same figure of the 32-bit Windows build: its kestrine_queue_memory
// program under Wine, when build/windows holds one; total() < 0 otherwise.
QueueMemory queueMemoryOf32BitBuild(bool everySetting);

// What kestrine_queue_memory prints for one figure, one line.
void printQueueMemoryLine(const char* name, const QueueMemory& m);
