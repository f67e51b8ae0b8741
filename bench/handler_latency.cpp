// The handler is timed where it runs: a hook of the benchmark's own takes the
// plug-in's place on the setting-changed event and calls it between two clock
// readings, for the main thread's writes only (the worker's writes of stored
// copies raise the event too). On real time, so the worker really runs beside
// the main thread and the history companion's millisecond is a real one.
#include "handler_latency.h"

#include "bench_host.h"
#include "host/host_clock.h"
#include "host/host_names.h"
#include "tracking/tracked_types.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr size_t SAMPLES = 100000;
constexpr size_t WARM_UP_WRITES = 2000;
// The timed type's calls wait this long, so they stay queued (and the worker
// idle, without a storm) for the whole measurement.
constexpr uint16_t PARKED_DELAY_S = 120;
// Time for the worker to be well into the storm before the timing starts.
constexpr auto STORM_HEAD_START = std::chrono::milliseconds(100);

std::vector<EventHookFn> pluginHandlers;
std::vector<uint32_t> samples;  // main thread only
std::atomic<bool> timing{false};
std::thread::id timedThread;  // written before `timing` is set
std::atomic<uint64_t> historyEvents{0};

int HOSTAPI timedHandler(WParam wParam, LParam lParam)
{
    const bool timed = timing.load(std::memory_order_acquire) && std::this_thread::get_id() == timedThread;
    const auto start = std::chrono::steady_clock::now();
    for (EventHookFn handler : pluginHandlers) handler(wParam, lParam);
    if (timed) {
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
        samples.push_back(static_cast<uint32_t>(std::min<int64_t>(ns.count(), UINT32_MAX)));
    }
    return 0;
}

double percentile(const std::vector<uint32_t>& sorted, double fraction)
{
    size_t rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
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

HandlerLatency summarise(std::vector<uint32_t>& taken)
{
    HandlerLatency result;
    std::sort(taken.begin(), taken.end());
    if (taken.empty()) return result;
    result.samples = taken.size();
    result.medianNs = percentile(taken, 0.5);
    result.p99Ns = percentile(taken, 0.99);
    result.p999Ns = percentile(taken, 0.999);
    result.maxNs = taken.back();
    return result;
}

std::atomic<uint64_t> workSink{0};

// Arithmetic the compiler cannot drop, `rounds` times.
void fixedWork(uint64_t rounds)
{
    uint64_t x = workSink.load(std::memory_order_relaxed) | 1;
    for (uint64_t i = 0; i < rounds; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
    workSink.store(x, std::memory_order_relaxed);
}

uint32_t timedFixedWork(uint64_t rounds)
{
    const auto start = std::chrono::steady_clock::now();
    fixedWork(rounds);
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    return static_cast<uint32_t>(std::min<int64_t>(ns.count(), UINT32_MAX));
}

}  // namespace

HandlerLatency measureFixedWork(double medianNs)
{
    if (medianNs <= 0) return HandlerLatency();
    constexpr uint64_t PROBE_ROUNDS = 100000;
    std::vector<uint32_t> probe;
    for (int i = 0; i < 21; ++i) probe.push_back(timedFixedWork(PROBE_ROUNDS));
    const double nsPerRound = summarise(probe).medianNs / PROBE_ROUNDS;
    const uint64_t rounds = static_cast<uint64_t>(std::max(1.0, medianNs / nsPerRound));
    std::vector<uint32_t> taken;
    taken.reserve(SAMPLES);
    for (size_t i = 0; i < SAMPLES; ++i) taken.push_back(timedFixedWork(rounds));
    return summarise(taken);
}

HandlerLatency measureHandlerLatency(int contacts, bool busy, unsigned historyMs)
{
    std::vector<ContactHandle> handles = prepareHost(contacts);
    hostclock::stop();  // real time from here on
    for (ContactHandle c : handles) host().database.write(c, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) writeTypeOption(i, "Delay", i == TYPE_NICKNAME ? PARKED_DELAY_S : 0);
    ServiceFn history = host().services.find(hostnames::HE_ADD_TO_HISTORY);
    host().services.create(hostnames::HE_ADD_TO_HISTORY, [history, historyMs](WParam w, LParam l) -> intptr_t {
        std::this_thread::sleep_for(std::chrono::milliseconds(historyMs));
        historyEvents.fetch_add(1);
        return history(w, l);
    });
    startPlugin();
    pluginHandlers = host().services.detachHooks(hostnames::EV_SETTING_CHANGED);
    host().services.hook(hostnames::EV_SETTING_CHANGED, timedHandler);

    for (size_t i = 0; i < handles.size(); ++i) writeNick(handles[i], i);  // the parked calls
    if (busy) {
        writeStorm(handles);
        std::this_thread::sleep_for(STORM_HEAD_START);
    }
    for (size_t i = 0; i < WARM_UP_WRITES; ++i) writeNick(handles[i % handles.size()], i);
    samples.clear();
    samples.reserve(SAMPLES);
    timedThread = std::this_thread::get_id();
    const uint64_t eventsBefore = historyEvents.load();
    timing.store(true, std::memory_order_release);
    for (size_t i = 0; i < SAMPLES; ++i) writeNick(handles[i % handles.size()], i + 1);
    timing.store(false, std::memory_order_release);

    const uint64_t eventsMeanwhile = historyEvents.load() - eventsBefore;
    stopHost();  // what is still queued of the storm is dropped
    pluginHandlers.clear();
    HandlerLatency result = summarise(samples);
    result.eventsMeanwhile = eventsMeanwhile;
    return result;
}
