// Figure 5 of the benchmarks in the 32-bit Windows build, run under Wine by
// kestrine_bench: the memory per queued examination, one line per figure
// ("storm" and "single": examinations queued, host bytes and heap bytes each).
#include "queue_memory.h"

int main()
{
    printQueueMemoryLine("storm", measureQueueMemory(20000, true));
    printQueueMemoryLine("single", measureQueueMemory(20000, false));
    return 0;
}
