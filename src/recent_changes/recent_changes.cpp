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
#include "host/host_names.h"
#include "host/plugin_facts.h"
#include "host/settings_keys.h"
#include "host/wide_text.h"
#include "platform/platform.h"
#include "recent_changes/journal.h"

#include <algorithm>
#include <atomic>
#include <mutex>  // std::lock_guard
#include <new>
#include <set>
#include <utility>

namespace {

constexpr char SEEN_TIME_KEY[] = "RecentChangesSeenTime";  // double word, seconds since 1970
constexpr char16_t CUT_MARK[] = u"...";

struct Sink {
    PlatformMutex mutex;
    RecentChangesRing ring;  // its capacity is the limit
    bool open = false;
    uint64_t lastSequence = 0;
    size_t budget = RECENT_CHANGES_DEFAULT_BUDGET;
    size_t keptBytes = 0;  // what the kept reports take, as reportBytes counts
    std::vector<RecentChangesSession> sessions;
    uint64_t seen = 0;
    uint64_t clearedAt = 0;  // the last report before the last "Clear"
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

// A value as the list keeps it: cut when it is long, whole elsewhere.
void assign(std::u16string& out, const char16_t* text)
{
    if (!text) text = u"";
    const size_t length = std::char_traits<char16_t>::length(text);
    if (length <= RECENT_CHANGES_VALUE_CHARS) {
        out.assign(text, length);
        return;
    }
    size_t kept = RECENT_CHANGES_VALUE_CHARS - std::size(CUT_MARK) + 1;
    if (text[kept - 1] >= 0xD800 && text[kept - 1] < 0xDC00) --kept;  // not half a pair
    out.assign(text, kept);
    out += CUT_MARK;
}

void assign(std::u16string& out, std::u16string&& text)
{
    if (text.size() <= RECENT_CHANGES_VALUE_CHARS) out = std::move(text);
    else assign(out, text.c_str());
}

// What one kept report takes, roughly but alike for all: its record, its
// shared block and its texts.
size_t reportBytes(const RecentChange& change)
{
    constexpr size_t SHARED_BLOCK = 2 * sizeof(void*);
    return sizeof(RecentChange) + SHARED_BLOCK +
           sizeof(char16_t) * (change.oldValue.capacity() + change.newValue.capacity() + change.message.capacity() +
                               change.contactName.capacity());
}

// Lock held: the oldest go while the kept reports take more than the
// budget; the newest always stays. They are handed to `gone`, to be let go
// outside the lock.
void keepWithinBudget(std::vector<RecentChangePtr>& gone)
{
    while (sink.keptBytes > sink.budget && sink.ring.size() > 1) {
        RecentChangePtr oldest = sink.ring.popOldest();
        sink.keptBytes -= reportBytes(*oldest);
        gone.push_back(std::move(oldest));
    }
}

// The contacts the host's database holds now, to tell a read-back report
// whose handle no longer names one.
std::set<ContactHandle> contactsNow()
{
    std::set<ContactHandle> out;
    for (intptr_t contact = callService(hostnames::DB_FIND_FIRST, 0, 0); contact && contact != HOST_SERVICE_NOT_FOUND;
         contact = callService(hostnames::DB_FIND_NEXT, static_cast<WParam>(contact), 0))
        out.insert(reinterpret_cast<ContactHandle>(contact));
    return out;
}

// The reports read back, oldest first, as the list keeps them, numbered from
// 1; the session starts among them into `sessions`.
std::vector<std::shared_ptr<RecentChange>> readBackReports(JournalReadBack& back,
                                                           std::vector<RecentChangesSession>& sessions)
{
    std::vector<std::shared_ptr<RecentChange>> out;
    if (back.reports == 0) return out;
    const std::set<ContactHandle> contacts = contactsNow();
    out.reserve(back.reports);
    for (JournalLine& line : back.lines) {
        if (line.kind == JOURNAL_SESSION_START) {
            sessions.push_back({out.size() + 1, line.time});
            continue;
        }
        auto change = std::make_shared<RecentChange>();
        change->sequence = out.size() + 1;
        change->time = line.time;
        change->contact = reinterpret_cast<ContactHandle>(static_cast<uintptr_t>(line.contact));
        change->typeIndex = line.typeIndex;
        change->isRemoval = line.isRemoval;
        change->earlierSession = true;
        change->contactGone = !contacts.count(change->contact);
        assign(change->oldValue, std::move(line.oldValue));
        assign(change->newValue, std::move(line.newValue));
        assign(change->message, std::move(line.message));
        change->contactName = std::move(line.name);
        out.push_back(std::move(change));
    }
    return out;
}

}  // namespace

void openRecentChanges()
{
    size_t limit = clampedLimit(readNumberSetting(nullptr, KESTRINE_MODULE, RECENT_CHANGES_LIMIT_KEY,
                                                  static_cast<uint32_t>(RECENT_CHANGES_DEFAULT_LIMIT)));
    const size_t budget = std::max(RECENT_CHANGES_LEAST_BUDGET,
                                   static_cast<size_t>(readNumberSetting(nullptr, KESTRINE_MODULE, RECENT_CHANGES_BUDGET_KEY,
                                                                         RECENT_CHANGES_DEFAULT_BUDGET)));
    JournalReadBack back = openJournal(limit);
    RecentChangesRing fresh(limit);
    std::vector<RecentChangesSession> sessions;
    std::vector<std::shared_ptr<RecentChange>> earlier;
    try {
        earlier = readBackReports(back, sessions);
        // This session's start, where its first report will be.
        if (!earlier.empty()) sessions.push_back({earlier.size() + 1, platformUnixTime()});
    } catch (const std::bad_alloc&) {
        earlier.clear();  // without memory the list starts empty; the journal keeps them
        sessions.clear();
    }
    // What the user had seen when the window last closed, by that report's time.
    const int64_t seenTime = readNumberSetting(nullptr, KESTRINE_MODULE, SEEN_TIME_KEY, 0);
    uint64_t seen = 0;
    size_t bytes = 0;
    for (const std::shared_ptr<RecentChange>& change : earlier) {
        if (change->time <= seenTime) seen = change->sequence;
        bytes += reportBytes(*change);
        fresh.push(change);
    }
    std::vector<RecentChangePtr> gone;
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    std::swap(sink.ring, fresh);
    sink.open = true;
    sink.lastSequence = earlier.size();
    sink.budget = budget;
    sink.keptBytes = bytes;
    sink.sessions.swap(sessions);
    sink.seen = seen;
    sink.clearedAt = 0;
    keepWithinBudget(gone);
    sink.wake = nullptr;
    sink.wakeContext = nullptr;
    sink.wakePending = false;
    sink.keeping.store(limit > 0);
}

void closeRecentChanges()
{
    RecentChangesRing gone;  // freed once the lock is left
    closeJournal();
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    sink.open = false;
    sink.keeping.store(false);
    std::swap(sink.ring, gone);
    sink.keptBytes = 0;
    sink.sessions.clear();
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
    std::vector<RecentChangePtr> gone;
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    if (!sink.open) return;  // a closed sink keeps no room: the choice waits for the next opening
    while (sink.ring.size() > limit) {
        gone.push_back(sink.ring.popOldest());
        sink.keptBytes -= reportBytes(*gone.back());
    }
    sink.ring.setCapacity(limit);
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
    const bool keeping = sink.keeping.load(std::memory_order_relaxed);
    if ((!keeping && !journalIsOn()) || !variables || count < 4 || shutdownHasBegun()) return;
    const char16_t* oldValue = variableNamed(variables, count, u"old");
    const char16_t* newValue = variableNamed(variables, count, u"new");
    const char16_t* message = variableNamed(variables, count, u"msg");
    const int64_t time = platformUnixTime();
    if (journalIsOn()) {
        const char16_t* name = callServiceForPointer<const char16_t>(
            hostnames::CLIST_GET_DISPLAY_NAME, reinterpret_cast<WParam>(report.contact), CLIST_TEXT_WIDE);
        JournalReport line;
        line.time = time;
        line.contact = reinterpret_cast<uintptr_t>(report.contact);
        line.name = name ? name : u"";
        line.typeIndex = report.typeIndex;
        line.isRemoval = report.isRemoval;
        line.oldValue = oldValue ? oldValue : u"";
        line.newValue = newValue ? newValue : u"";
        line.message = message ? message : u"";
        appendToJournal(line);
    }
    if (!keeping) return;
    std::shared_ptr<RecentChange> change;
    try {
        change = std::make_shared<RecentChange>();
        change->time = time;
        change->contact = report.contact;
        change->typeIndex = report.typeIndex;
        change->isRemoval = report.isRemoval;
        assign(change->oldValue, oldValue);
        assign(change->newValue, newValue);
        assign(change->message, message);
    } catch (const std::bad_alloc&) {
        return;
    }
    const size_t bytes = reportBytes(*change);
    // Let go of after the lock: the one this pushes out, and those the budget takes.
    RecentChangePtr pushedOut;
    std::vector<RecentChangePtr> gone;
    // Closed since the look above: the ring has no room left then, and no
    // wake-up, so the report is just let go.
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    change->sequence = ++sink.lastSequence;
    try {
        pushedOut = sink.ring.push(std::move(change));
        const bool kept = !pushedOut || pushedOut->sequence != sink.lastSequence;  // a ring of 0 hands it back
        if (kept) sink.keptBytes += bytes;
        if (kept && pushedOut) sink.keptBytes -= reportBytes(*pushedOut);
        if (sink.keptBytes > sink.budget) keepWithinBudget(gone);  // rarely: long values only
    } catch (const std::bad_alloc&) {
        return;
    }
    if (sink.wake && !sink.wakePending) {
        sink.wakePending = true;
        sink.wake(sink.wakeContext);
    }
}

void copyRecentChanges(uint64_t after, std::vector<RecentChangePtr>& out, uint64_t* oldestKept)
{
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    sink.wakePending = false;
    if (oldestKept) *oldestKept = sink.ring.size() ? sink.ring.oldest()->sequence : sink.lastSequence + 1;
    const size_t before = out.size();
    try {
        sink.ring.appendSince(after, out);
    } catch (const std::bad_alloc&) {
        // Nothing half-copied: the reader asks again from the same place
        // at the next wake-up.
        out.resize(before);
    }
}

uint64_t recentChangesReported()
{
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    return sink.lastSequence - sink.clearedAt;
}

std::vector<RecentChangesSession> recentChangesSessions()
{
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    return sink.sessions;
}

void clearRecentChanges()
{
    RecentChangesRing gone(0);
    {
        std::lock_guard<PlatformMutex> guard(sink.mutex);
        if (!sink.open) return;
        gone = RecentChangesRing(sink.ring.capacity());
        std::swap(sink.ring, gone);
        sink.keptBytes = 0;
        sink.sessions.clear();
        sink.seen = sink.clearedAt = sink.lastSequence;
    }
    startJournalAfresh();
}

uint64_t recentChangesSeen()
{
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    return sink.seen;
}

void setRecentChangesSeen(uint64_t sequence)
{
    int64_t time = -1;
    {
        std::lock_guard<PlatformMutex> guard(sink.mutex);
        if (!sink.open || sequence <= sink.seen) return;
        sink.seen = sequence;
        for (size_t i = 0; i < sink.ring.size() && time < 0; ++i)
            if (sink.ring.newest(i)->sequence == sequence) time = sink.ring.newest(i)->time;
    }
    // Only a journal brings reports back after a restart: without it there is nothing to remember.
    if (time >= 0 && journalIsOn())
        writeNumberSetting(nullptr, KESTRINE_MODULE, SEEN_TIME_KEY, SETTING_DWORD, static_cast<uint32_t>(time));
}

void setRecentChangesWake(RecentChangesWake wake, void* context)
{
    std::lock_guard<PlatformMutex> guard(sink.mutex);
    sink.wake = wake;
    sink.wakeContext = context;
    sink.wakePending = false;
}
