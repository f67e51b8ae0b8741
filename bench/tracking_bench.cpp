// Costs of the setting-changed path and of the delayed call queue, measured
// in the simulated host: on its virtual clock, but for the figures that need
// the worker to run beside the main thread (idle processor time, the
// handler's latency), which run on real time. Each figure is printed with the
// target it is held to; the figures are reports, not pass/fail tests.
#include "bench_host.h"
#include "handler_latency.h"
#include "host/host_clock.h"
#include "host/sim_host.h"
#include "linked_plugin.h"
#include "queue_memory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

int HOSTAPI otherListener(WParam, LParam) { return 0; }

const char SETTING_CHANGED[] = "DB/Contact/SettingChanged";
// A connect storm of 100 000 contacts queues half a million examinations; at
// this many bytes each that is 64 MB, a fair share of a 32-bit host's space.
constexpr double MEMORY_PER_EXAMINATION_LIMIT = 128;
constexpr int LATENCY_CONTACTS = 20000;
constexpr unsigned HISTORY_EVENT_MS = 1;
constexpr int UNWATCHED_WRITES = 20000;

void writeUnwatched(const std::vector<ContactHandle>& contacts, int count)
{
    StoredValue value = StoredValue::dword(7);
    for (int i = 0; i < count; ++i) host().database.write(contacts[i % contacts.size()], "ICQ", "IdleTS", value);
}

// 1. A write no type watches, with and without the plug-in. One host serves
// both: rounds with the plug-in's handler on the event alternate with rounds
// where it is taken off, so the database, the heap and the processor's state
// are the same for both, and the median of the per-round ratios is reported.
// A real host always has other listeners on this event (its contact list, to
// begin with); one that does nothing stays on in both kinds of round.
double unwatchedWriteRatio()
{
    std::vector<ContactHandle> contacts = freshHost(100, true);
    std::vector<EventHookFn> pluginHooks = host().services.detachHooks(SETTING_CHANGED);
    host().services.hook(SETTING_CHANGED, otherListener);
    auto timeRound = [&] {
        auto start = std::chrono::steady_clock::now();
        writeUnwatched(contacts, UNWATCHED_WRITES);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    timeRound();  // warm up
    std::vector<double> ratios;
    for (int round = 0; round < 41; ++round) {
        double without = timeRound();
        host().services.attachHooks(SETTING_CHANGED, pluginHooks);
        double with = timeRound();
        host().services.detachHooks(SETTING_CHANGED);
        host().services.hook(SETTING_CHANGED, otherListener);
        ratios.push_back(with / without);
    }
    host().services.attachHooks(SETTING_CHANGED, pluginHooks);
    stopHost();
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

// 1, counted: the same loop once, for callgrind to count its instructions
// (scripts/bench_instructions.sh names this function). Not inlined, so what
// it counts is the loop and what the loop calls, and nothing of the set-up.
__attribute__((noinline)) void countedUnwatchedWrites(const std::vector<ContactHandle>& contacts)
{
    writeUnwatched(contacts, UNWATCHED_WRITES);
}

// The host of figure 1, the plug-in's handler on the event or off it.
int runCountedUnwatchedWrites(bool withPlugin)
{
    std::vector<ContactHandle> contacts = freshHost(100, true);
    std::vector<EventHookFn> pluginHooks = host().services.detachHooks(SETTING_CHANGED);
    host().services.hook(SETTING_CHANGED, otherListener);
    if (withPlugin) host().services.attachHooks(SETTING_CHANGED, pluginHooks);
    writeUnwatched(contacts, 1000);  // warm up: first-use set-up stays out of the count
    countedUnwatchedWrites(contacts);
    stopHost();
    return 0;
}

// 2. A watched write whose contact has a call queued among `queued` others:
// the handler must find and replace it.
void BM_WatchedWriteSearchingQueue(benchmark::State& state)
{
    int queued = static_cast<int>(state.range(0));
    std::vector<ContactHandle> contacts = freshHost(queued, true);
    for (ContactHandle c : contacts) host().database.write(c, "ICQ", "Nick", StoredValue::wideText(u"first"));
    size_t i = 0;
    StoredValue value = StoredValue::wideText(u"again");
    for (auto _ : state) host().database.write(contacts[i++ % contacts.size()], "ICQ", "Nick", value);
    state.counters["queued"] = queued;
    stopHost();
}

// 3. A connect storm: every contact writes its seven watched settings, then
// time passes until every examination ran. Reported per contact.
void BM_ConnectStorm(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ContactHandle> contacts = freshHost(n, true);
        state.ResumeTiming();
        for (ContactHandle c : contacts) {
            host().database.write(c, "ICQ", "MirVer", StoredValue::wideText(u"Miranda IM 0.9"));
            host().database.write(c, "ICQ", "ListeningTo", StoredValue::wideText(u"a song"));
            host().database.write(c, "ICQ", "Nick", StoredValue::wideText(u"nick"));
            host().database.write(c, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
            host().database.write(c, "CList", "StatusMsg", StoredValue::wideText(u"hello"));
            host().database.write(c, "ICQ", "XStatusName", StoredValue::wideText(u"Coffee"));
            host().database.write(c, "ICQ", "XStatusMsg", StoredValue::wideText(u"espresso"));
        }
        hostclock::advance(60000);
        state.PauseTiming();
        stopHost();
        state.ResumeTiming();
    }
    state.counters["contacts"] = n;
}

// Keeps each run's time per iteration, so the ratios can be printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            double perIteration = run.GetAdjustedRealTime();
            double toNs = run.time_unit == benchmark::kMillisecond   ? 1e6
                          : run.time_unit == benchmark::kMicrosecond ? 1e3
                                                                     : 1.0;
            std::string name = run.benchmark_name();
            size_t repeats = name.find("/repeats:");
            if (repeats != std::string::npos) name.erase(repeats);
            nanoseconds[name] = perIteration * toNs;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// 4. Processor time of the whole process over one idle second, with the
// worker started on the real clock and nothing queued.
double idleProcessorMilliseconds()
{
    host().reset();
    hostclock::stop();  // real time from here on
    host().load(linkedPluginExports());
    host().modulesLoaded();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::clock_t before = std::clock();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::clock_t after = std::clock();
    host().shutdown();
    host().joinThreads();
    return 1000.0 * static_cast<double>(after - before) / CLOCKS_PER_SEC;
}

void printLatency(const char* what, const HandlerLatency& l)
{
    std::printf("   %s: median %.0f, p99 %.0f, p99.9 %.0f, max %.0f ns (%llu writes)\n", what, l.medianNs, l.p99Ns,
                l.p999Ns, l.maxNs, static_cast<unsigned long long>(l.samples));
}

void printQueueMemory(const char* what, const QueueMemory& m)
{
    printFigure(what, m.total(), "<=", MEMORY_PER_EXAMINATION_LIMIT);
    if (m.total() >= 0)
        std::printf("   (%zu examinations queued: %.1f B in host blocks, %.1f B of heap each)\n", m.queued, m.hostBytes,
                    m.heapBytes);
}

}  // namespace

BENCHMARK(BM_WatchedWriteSearchingQueue)->Arg(200)->Arg(20000)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ConnectStorm)->Arg(1000)->Arg(20000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // One run of figure 1's loop for callgrind, and nothing else.
    if (argc == 2 && std::strcmp(argv[1], "--count-unwatched-writes=with") == 0)
        return runCountedUnwatchedWrites(true);
    if (argc == 2 && std::strcmp(argv[1], "--count-unwatched-writes=without") == 0)
        return runCountedUnwatchedWrites(false);

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& ns = reporter.nanoseconds;
    auto ratio = [&](const std::string& a, const std::string& b) {
        return ns.count(a) && ns.count(b) && ns[b] > 0 ? ns[a] / ns[b] : -1.0;
    };
    auto perContact = [&](int n) {
        std::string name = "BM_ConnectStorm/" + std::to_string(n) + "/iterations:1";
        return ns.count(name) ? ns[name] / n : -1.0;
    };
    std::printf("\n");
    printFigure("1. unwatched write, plug-in loaded / not loaded", unwatchedWriteRatio(), "<=", 1.05);
    std::printf("   (its instruction count: scripts/bench_instructions.sh, held to <= 1.01)\n");
    printFigure("2. watched write searching the queue, 20000 / 200 queued",
                ratio("BM_WatchedWriteSearchingQueue/20000", "BM_WatchedWriteSearchingQueue/200"), "<=", 3.0);
    const double storm1000 = perContact(1000), storm20000 = perContact(20000), storm100000 = perContact(100000);
    auto against1000 = [&](double cost) { return storm1000 > 0 && cost > 0 ? cost / storm1000 : -1.0; };
    printFigure("3. connect storm per contact, N=20000 / N=1000", against1000(storm20000), "<=", 2.0);
    printFigure("   connect storm per contact, N=100000 / N=1000", against1000(storm100000), "<=", 2.0);
    if (storm1000 > 0 && storm20000 > 0 && storm100000 > 0)
        std::printf("   (per contact: %.1f us at N=1000, %.1f us at N=20000, %.1f us at N=100000)\n", storm1000 / 1000,
                    storm20000 / 1000, storm100000 / 1000);
    printFigure("4. processor time over an idle second, ms", idleProcessorMilliseconds(), "<=", 1.0);
    printQueueMemory("5. memory per queued examination, connect storm of 20000, B", measureQueueMemory(20000, true));
    printQueueMemory("   memory per queued examination, one per contact, 20000, B", measureQueueMemory(20000, false));
    const HandlerLatency idle = measureHandlerLatency(LATENCY_CONTACTS, false, HISTORY_EVENT_MS);
    const HandlerLatency busy = measureHandlerLatency(LATENCY_CONTACTS, true, HISTORY_EVENT_MS);
    const double tail = idle.medianNs > 0 && busy.p999Ns > 0 ? busy.p999Ns / idle.medianNs : -1;
    printFigure("6. handler on the main thread, p99.9 busy / median idle", tail, "<=", 3.0);
    printLatency("worker idle", idle);
    printLatency("worker busy", busy);
    printLatency("fixed work as long as the idle median, no host", measureFixedWork(idle.medianNs));
    std::printf("   (busy: a connect storm of %d contacts under examination, %u ms per history event;\n"
                "    the worker wrote %llu events while the handler was timed)\n",
                LATENCY_CONTACTS, HISTORY_EVENT_MS, static_cast<unsigned long long>(busy.eventsMeanwhile));
    benchmark::Shutdown();
    return 0;
}
