// Memory per queued examination. The watched settings are written once with
// the plug-in's handler off the event, so the database already holds them;
// written again with it on, the heap grows only by what the queue keeps. The
// simulated host's own bookkeeping of its blocks (a real host's memory
// manager has none) is measured on blocks of the same size and taken out.
#include "queue_memory.h"

#include "bench_host.h"
#include "host/host_names.h"
#include "host/memory.h"
#include "tracking/queue_gate.h"
#include "tracking/delayed_call_queue.h"

#include <malloc.h>

#include <string>
#include <vector>

namespace {

// Bytes the process's heap holds, mapped blocks included.
size_t heapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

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
    // Online contacts, so no type is dropped for an offline one; the
    // default delays (3 s and more) and the virtual clock keep it all queued.
    std::vector<ContactHandle> handles = prepareHost(contacts);
    for (ContactHandle c : handles) host().database.write(c, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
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
