// The recent-changes sink: the ring of the session's reports between the
// worker thread that adds them and the main thread that reads them.
//
// DESIGN. One mutex guards the ring, the open flag and the wake-up. It is
// held only to move pointers in or out, never while a report is built, a
// window draws or the host is called, so the worker never waits for the
// window: a report is made outside the lock, pushed in under it, and the
// one it pushes out is let go after it. The window learns of new reports by
// a wake-up that posts a message, called under the lock once until the
// window copies again, so a burst of reports costs one message. Taking the
// wake-up away under the same lock is the window's last step before it is
// destroyed; from then on no worker can post to it. The sink itself is
// static and outlives every worker: a worker still inside dispatch after
// pre-shutdown finds it closed and keeps nothing.
#include "recent_changes/recent_changes.h"

#include "host/bindings.h"
#include "host/settings_keys.h"
#include "host/wide_text.h"
#include "platform/platform.h"

#include <atomic>
#include <mutex>  // std::lock_guard
#include <new>
#include <utility>

namespace {

struct Sink {
    PlatformMutex mutex;
    RecentChangesRing ring;  // its capacity is the limit
    bool open = false;
    uint64_t lastSequence = 0;
    RecentChangesWake wake = nullptr;
    void* wakeContext = nullptr;
    bool wakePending = false;  // a wake-up was called and the reader has not copied since
    // open and a limit above 0, readable without the lock: a report that
    // would be dropped anyway costs nothing, not even its copy.
    std::atomic<bool> keeping{false};
};

Sink sink;

size_t clampedLimit(size_t limit) { return limit < RECENT_CHANGES_MAX_LIMIT ? limit : RECENT_CHANGES_MAX_LIMIT; }

const char16_t* variableNamed(const char16_t* const* variables, int count, const char16_t* name)
{
    for (int i = 0; i + 1 < count; i += 2)
        if (variables[i] && wideEquals(variables[i], name)) return variables[i + 1];
    return nullptr;
}

void assign(std::u16string& out, const char16_t* text) { out.assign(text ? text : u""); }

}  // namespace

void openRecentChanges()
{
    size_t limit = clampedLimit(readNumberSetting(nullptr, KESTRINE_MODULE, RECENT_CHANGES_LIMIT_KEY,
                                                  static_cast<uint32_t>(RECENT_CHANGES_DEFAULT_LIMIT)));
    RecentChangesRing fresh(limit);
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    std::swap(sink.ring, fresh);
    sink.open = true;
    sink.lastSequence = 0;
    sink.wake = nullptr;
    sink.wakeContext = nullptr;
    sink.wakePending = false;
    sink.keeping.store(limit > 0);
}

void closeRecentChanges()
{
    RecentChangesRing gone;  // freed once the lock is left
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    sink.open = false;
    sink.keeping.store(false);
    std::swap(sink.ring, gone);
    sink.wake = nullptr;
    sink.wakeContext = nullptr;
    sink.wakePending = false;
}

bool recentChangesAreOpen()
{
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    return sink.open;
}

void setRecentChangesLimit(size_t limit)
{
    limit = clampedLimit(limit);
    writeNumberSetting(nullptr, KESTRINE_MODULE, RECENT_CHANGES_LIMIT_KEY, SETTING_DWORD, static_cast<uint32_t>(limit));
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    if (!sink.open) return;  // a closed sink keeps no room: the choice waits for the next opening
    try {
        sink.ring.setCapacity(limit);
    } catch (const std::bad_alloc&) {
        // Without memory for the smaller copy the ring drops every report
        // and starts again at the new limit.
        sink.ring = RecentChangesRing(limit);
    }
    sink.keeping.store(limit > 0);
}

size_t recentChangesLimit()
{
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    return sink.ring.capacity();
}

void noteRecentChange(const Notification& report)
{
    const char16_t* const* variables = report.variables;
    const int count = report.count;
    if (!sink.keeping.load(std::memory_order_relaxed) || !variables || count < 4) return;
    std::shared_ptr<RecentChange> change;
    try {
        change = std::make_shared<RecentChange>();
        change->time = platformUnixTime();
        change->contact = report.contact;
        change->typeIndex = report.typeIndex;
        change->isRemoval = report.isRemoval;
        assign(change->oldValue, variableNamed(variables, count, u"old"));
        assign(change->newValue, variableNamed(variables, count, u"new"));
        assign(change->message, variableNamed(variables, count, u"msg"));
    } catch (const std::bad_alloc&) {
        return;
    }
    RecentChangePtr gone;  // pushed out by this one; let go after the lock
    // Closed since the look above: the ring has no room left then, and no
    // wake-up, so the report is just let go.
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    change->sequence = ++sink.lastSequence;
    try {
        gone = sink.ring.push(std::move(change));
    } catch (const std::bad_alloc&) {
        return;
    }
    if (sink.wake && !sink.wakePending) {
        sink.wakePending = true;
        sink.wake(sink.wakeContext);
    }
}

void copyRecentChanges(uint64_t after, std::vector<RecentChangePtr>& out)
{
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    sink.wakePending = false;
    const size_t before = out.size();
    try {
        sink.ring.appendSince(after, out);
    } catch (const std::bad_alloc&) {
        // Nothing half-copied: the reader asks again from the same place
        // at the next wake-up.
        out.resize(before);
    }
}

void setRecentChangesWake(RecentChangesWake wake, void* context)
{
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    sink.wake = wake;
    sink.wakeContext = context;
    sink.wakePending = false;
}
