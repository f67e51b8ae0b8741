// The handler is timed where it runs: a hook of the benchmark's own takes the
// plug-in's place on the setting-changed event and calls it between two clock
// readings, for the main thread's writes only (the worker's writes of stored
// copies raise the event too). On real time, so the worker really runs beside
// the main thread; the history companion's answer is where the benchmark
// holds the worker inside an examination, or lets it take a millisecond.
#include "handler_latency.h"

#include "bench_host.h"
#include "host/host_clock.h"
#include "host/host_names.h"
#include "platform/seams.h"
#include "tracking/tracked_types.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr size_t WARM_UP_WRITES = 2000;
// The timed type's calls wait this long, so they stay queued (and never
// examined) for the whole measurement.
constexpr uint16_t PARKED_DELAY_S = 120;
constexpr auto WATCHDOG = std::chrono::seconds(60);
constexpr auto HISTORY_EVENT = std::chrono::milliseconds(1);

std::vector<EventHookFn> pluginHandlers;
std::atomic<bool> timing{false};
std::thread::id timedThread;  // written before `timing` is set
std::vector<uint32_t> samples;  // main thread only
uint64_t callsFindingALockHeld = 0;  // main thread only
std::atomic<uint64_t> historyEvents{0};

// The worker's hold: while `held`, a history event waits inside the
// examination until it is let go.
struct WorkerHold {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool inside = false;  // the worker waits in the history event
};
WorkerHold hold;

void holdWorker()
{
    std::unique_lock<std::mutex> guard(hold.mutex);
    hold.held = true;
    // Until the worker is inside an examination, waiting.
    hold.changed.wait(guard, [] { return hold.inside; });
}

void letWorkerGo()
{
    std::lock_guard<std::mutex> guard(hold.mutex);
    hold.held = false;
    hold.changed.notify_all();
}

int HOSTAPI timedHandler(WParam wParam, LParam lParam)
{
    const bool timed = timing.load(std::memory_order_acquire) && std::this_thread::get_id() == timedThread;
    const uint64_t waitsBefore = timed ? platformLockWaitsOnThisThread() : 0;
    const auto start = std::chrono::steady_clock::now();
    for (EventHookFn handler : pluginHandlers) handler(wParam, lParam);
    if (timed) {
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
        samples.push_back(static_cast<uint32_t>(std::min<int64_t>(ns.count(), UINT32_MAX)));
        if (platformLockWaitsOnThisThread() != waitsBefore) ++callsFindingALockHeld;
    }
    return 0;
}

double percentile(const std::vector<uint32_t>& sorted, double fraction)
{
    size_t rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
}

LatencySummary summarise(std::vector<uint32_t> taken)
{
    LatencySummary result;
    std::sort(taken.begin(), taken.end());
    if (taken.empty()) return result;
    result.samples = taken.size();
    result.medianNs = percentile(taken, 0.5);
    result.p99Ns = percentile(taken, 0.99);
    return result;
}

void writeNick(ContactHandle contact, size_t i)
{
    host().database.write(contact, "ICQ", "Nick", StoredValue::wideText(i % 2 ? u"again" : u"first"));
}

// Every watched setting of every contact but the nickname, which is timed.
void writeStorm(const std::vector<ContactHandle>& contacts)
{
    for (ContactHandle c : contacts) {
        host().database.write(c, "ICQ", "MirVer", StoredValue::wideText(u"Miranda IM 0.9"));
        host().database.write(c, "ICQ", "ListeningTo", StoredValue::wideText(u"a song"));
        host().database.write(c, "ICQ", "Status", StoredValue::word(STATUS_ONLINE + 1));
        host().database.write(c, "CList", "StatusMsg", StoredValue::wideText(u"hello"));
        host().database.write(c, "ICQ", "XStatusName", StoredValue::wideText(u"Coffee"));
        host().database.write(c, "ICQ", "XStatusMsg", StoredValue::wideText(u"espresso"));
    }
}

// A host on real time with the storm queued and the worker in it: every type
// due at once but the nickname, which is parked; the history companion takes
// a millisecond per event, or waits while the worker is held.
std::vector<ContactHandle> startBusyHost(int contacts)
{
    std::vector<ContactHandle> handles = prepareHost(contacts);
    hostclock::stop();  // real time from here on
    for (ContactHandle c : handles) host().database.write(c, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) writeTypeOption(i, "Delay", i == TYPE_NICKNAME ? PARKED_DELAY_S : 0);
    {
        std::lock_guard<std::mutex> guard(hold.mutex);
        hold.held = false;
        hold.inside = false;
    }
    ServiceFn history = host().services.find(hostnames::HE_ADD_TO_HISTORY);
    host().services.create(hostnames::HE_ADD_TO_HISTORY, [history](WParam w, LParam l) -> intptr_t {
        {
            std::unique_lock<std::mutex> guard(hold.mutex);
            hold.inside = true;
            hold.changed.notify_all();
            hold.changed.wait(guard, [] { return !hold.held; });
            hold.inside = false;
        }
        std::this_thread::sleep_for(HISTORY_EVENT);
        historyEvents.fetch_add(1);
        return history(w, l);
    });
    startPlugin();
    pluginHandlers = host().services.detachHooks(hostnames::EV_SETTING_CHANGED);
    host().services.hook(hostnames::EV_SETTING_CHANGED, timedHandler);
    for (size_t i = 0; i < handles.size(); ++i) writeNick(handles[i], i);  // the parked calls
    writeStorm(handles);
    for (size_t i = 0; i < WARM_UP_WRITES; ++i) writeNick(handles[i % handles.size()], i);
    timedThread = std::this_thread::get_id();
    return handles;
}

void stopBusyHost()
{
    letWorkerGo();
    stopHost();  // what is still queued of the storm is dropped
    pluginHandlers.clear();
}

}  // namespace

bool handlerNeverWaits(int contacts, size_t writes)
{
    std::vector<ContactHandle> handles = startBusyHost(contacts);
    holdWorker();
    std::atomic<bool> done{false};
    std::atomic<bool> gaveUp{false};
    // Should the handler wait for the held examination, nothing would end
    // the loop: after a minute the watchdog lets the worker go and says so.
    std::thread watchdog([&] {
        const auto until = std::chrono::steady_clock::now() + WATCHDOG;
        while (!done.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done.load()) {
            gaveUp.store(true);
            letWorkerGo();
        }
    });
    for (size_t i = 0; i < writes; ++i) writeNick(handles[i % handles.size()], i + 1);
    bool stillHeld;
    {
        std::lock_guard<std::mutex> guard(hold.mutex);
        stillHeld = hold.held && hold.inside;
    }
    done.store(true);
    watchdog.join();
    stopBusyHost();
    return !gaveUp.load() && stillHeld;
}

WorkerComparison compareWorkerRunningAndHeld(int contacts, int rounds, size_t writesPerRound)
{
    std::vector<ContactHandle> handles = startBusyHost(contacts);
    std::vector<uint32_t> running, held;
    uint64_t timedCalls = 0, callsWithALockHeld = 0;
    WorkerComparison result;
    size_t next = 1;
    for (int round = 0; round < 2 * rounds; ++round) {
        const bool holding = round % 2 == 1;
        if (holding) holdWorker();
        samples.clear();
        samples.reserve(writesPerRound);
        callsFindingALockHeld = 0;
        const uint64_t eventsBefore = historyEvents.load();
        timing.store(true, std::memory_order_release);
        for (size_t i = 0; i < writesPerRound; ++i, ++next) writeNick(handles[next % handles.size()], next);
        timing.store(false, std::memory_order_release);
        if (holding) {
            letWorkerGo();
            held.insert(held.end(), samples.begin(), samples.end());
        } else {
            result.eventsMeanwhile += historyEvents.load() - eventsBefore;
            running.insert(running.end(), samples.begin(), samples.end());
            // The lock the worker could hold is taken only while it runs.
            timedCalls += samples.size();
            callsWithALockHeld += callsFindingALockHeld;
        }
    }
    stopBusyHost();
    result.running = summarise(running);
    result.held = summarise(held);
    if (timedCalls) result.lockHeldShare = static_cast<double>(callsWithALockHeld) / static_cast<double>(timedCalls);
    return result;
}
