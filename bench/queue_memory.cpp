// Memory per queued examination. The watched settings are written once with
// the plug-in's handler off the event, so the database already holds them;
// written again with it on, the heap grows only by what the queue keeps. The
// simulated host's own bookkeeping of its blocks (a real host's memory
// manager has none) is measured on blocks of the same size and taken out.
// Natively the C library says what its heap holds; in the Windows build the
// process's heaps are walked, each block with its overhead.
#include "queue_memory.h"

#include "bench_host.h"
#include "host/host_names.h"
#include "host/memory.h"
#include "tracking/queue_gate.h"
#include "tracking/delayed_call_queue.h"

#include "tracking/tracked_types.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <malloc.h>
#endif

namespace {

constexpr uint16_t PARKED_DELAY_S = 120;  // nothing falls due while counted, on real time too

#if defined(_WIN32)
// Bytes in use in every heap of the process, each block's overhead included.
size_t heapInUse()
{
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    size_t used = 0;
    for (DWORD i = 0; i < count && i < 64; ++i) {
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = nullptr;
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) used += entry.cbData + entry.cbOverhead;
        HeapUnlock(heaps[i]);
    }
    return used;
}
#else
// Bytes the process's heap holds, mapped blocks included.
size_t heapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
#endif

void writeSettings(const std::vector<ContactHandle>& contacts, bool everySetting)
{
    for (ContactHandle c : contacts) {
        host().database.write(c, "ICQ", "Nick", StoredValue::wideText(u"nick"));
        if (!everySetting) continue;
        host().database.write(c, "ICQ", "MirVer", StoredValue::wideText(u"Miranda IM 0.9"));
        host().database.write(c, "ICQ", "ListeningTo", StoredValue::wideText(u"a song"));
        host().database.write(c, "ICQ", "Status", StoredValue::word(STATUS_ONLINE + 1));
        host().database.write(c, "CList", "StatusMsg", StoredValue::wideText(u"hello"));
        host().database.write(c, "ICQ", "XStatusName", StoredValue::wideText(u"Coffee"));
        host().database.write(c, "ICQ", "XStatusMsg", StoredValue::wideText(u"espresso"));
    }
}

// The heap the simulated host spends on `count` blocks of `size` bytes,
// the blocks themselves included.
double heapPerHostBlock(size_t count, size_t size)
{
    std::vector<void*> blocks;
    blocks.reserve(count);
    const size_t before = heapInUse();
    for (size_t i = 0; i < count; ++i) blocks.push_back(simmemory::allocate(size));
    const double perBlock = static_cast<double>(heapInUse() - before) / static_cast<double>(count);
    for (void* block : blocks) simmemory::release(block);
    return perBlock;
}

size_t queuedCalls()
{
    QueueUse use;
    DelayedCallQueue* queue = use.queue();
    if (!queue) return 0;
    queue->lock();
    size_t count = static_cast<size_t>(queue->count());
    queue->unlock();
    return count;
}

}  // namespace

QueueMemory measureQueueMemory(int contacts, bool everySetting)
{
    // Online contacts, so no type is dropped for an offline one; long delays
    // keep it all queued.
    std::vector<ContactHandle> handles = prepareHost(contacts);
    for (ContactHandle c : handles) host().database.write(c, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) writeTypeOption(i, "Delay", PARKED_DELAY_S);
    startPlugin();
    std::vector<EventHookFn> handlers = host().services.detachHooks(hostnames::EV_SETTING_CHANGED);
    writeSettings(handles, everySetting);
    host().services.attachHooks(hostnames::EV_SETTING_CHANGED, handlers);

    const size_t heapBefore = heapInUse();
    const size_t blocksBefore = simmemory::liveBlocks();
    const size_t hostBytesBefore = simmemory::liveBytes();
    writeSettings(handles, everySetting);
    const size_t heapGrowth = heapInUse() - heapBefore;
    const size_t blocks = simmemory::liveBlocks() - blocksBefore;
    const size_t hostBytes = simmemory::liveBytes() - hostBytesBefore;

    QueueMemory result;
    result.queued = queuedCalls();
    if (result.queued && blocks) {
        const double hostHeap = static_cast<double>(blocks) * heapPerHostBlock(blocks, hostBytes / blocks);
        result.hostBytes = static_cast<double>(hostBytes) / static_cast<double>(result.queued);
        result.heapBytes = (static_cast<double>(heapGrowth) - hostHeap) / static_cast<double>(result.queued);
    }
    stopHost();
    return result;
}

void printQueueMemoryLine(const char* name, const QueueMemory& m)
{
    std::printf("%s %zu %.2f %.2f\n", name, m.queued, m.hostBytes, m.heapBytes);
}

QueueMemory queueMemoryOf32BitBuild(bool everySetting)
{
    QueueMemory result;
    const std::string program = std::string(KESTRINE_SOURCE_DIR) + "/build/windows/kestrine_queue_memory.exe";
    if (FILE* probe = std::fopen(program.c_str(), "rb")) std::fclose(probe);
    else return result;
    const std::string build = std::string(KESTRINE_SOURCE_DIR) + "/build/windows";
    const std::string command = "KESTRINE_BUILD_DIR=\"" + build + "\" sh \"" + std::string(KESTRINE_SOURCE_DIR) +
                                "/cmake/wine-run.sh\" \"" + program + "\" 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (!out) return result;
    char line[256];
    const char* wanted = everySetting ? "storm" : "single";
    while (std::fgets(line, sizeof line, out)) {
        char name[32];
        size_t queued = 0;
        double host = -1, heap = -1;
        if (std::sscanf(line, "%31s %zu %lf %lf", name, &queued, &host, &heap) == 4 && std::strcmp(name, wanted) == 0) {
            result.queued = queued;
            result.hostBytes = host;
            result.heapBytes = heap;
        }
    }
    pclose(out);
    return result;
}
