// Costs of the setting-changed path and of the delayed call queue, measured
// in the simulated host: on its virtual clock, but for the figures that need
// the worker to run beside the main thread (idle processor time, the
// handler beside the worker), which run on real time. Each figure is printed
// with the target it is held to; the figures are reports, not pass/fail
// tests. The instruction counts come from callgrind, through
// scripts/bench_instructions.sh, which runs this program in its counting
// modes (--count-...) and which it runs in turn at its end.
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
#include <cstdlib>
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
// this many bytes each (64-bit) that is 48 MB, and less on a 32-bit host.
constexpr double MEMORY_PER_EXAMINATION_LIMIT = 96;
constexpr int LATENCY_CONTACTS = 20000;
constexpr size_t NEVER_WAITS_WRITES = 100000;
constexpr int COMPARISON_ROUNDS = 10;
constexpr size_t WRITES_PER_ROUND = 10000;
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

// 1, counted: writes of one setting name, for callgrind to count the
// handler's instructions per write (scripts/bench_instructions.sh names the
// handler). The loop is not inlined, so nothing of the set-up is counted.
__attribute__((noinline)) void countedWrites(const std::vector<ContactHandle>& contacts, const char* setting)
{
    StoredValue value = StoredValue::dword(7);
    for (int i = 0; i < UNWATCHED_WRITES; ++i) host().database.write(contacts[i % contacts.size()], "ICQ", setting, value);
}

int runCountedWrites(const char* setting)
{
    std::vector<ContactHandle> contacts = freshHost(100, true);
    // Twice: callgrind counts both loops, and the figure is per counted write.
    countedWrites(contacts, setting);
    countedWrites(contacts, setting);
    stopHost();
    return 0;
}

// Every watched setting of every contact: a connect storm, five queued
// examinations a contact (the two messages fold into their statuses).
void writeConnectStorm(const std::vector<ContactHandle>& contacts)
{
    for (ContactHandle c : contacts) {
        host().database.write(c, "ICQ", "MirVer", StoredValue::wideText(u"Miranda IM 0.9"));
        host().database.write(c, "ICQ", "ListeningTo", StoredValue::wideText(u"a song"));
        host().database.write(c, "ICQ", "Nick", StoredValue::wideText(u"nick"));
        host().database.write(c, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
        host().database.write(c, "CList", "StatusMsg", StoredValue::wideText(u"hello"));
        host().database.write(c, "ICQ", "XStatusName", StoredValue::wideText(u"Coffee"));
        host().database.write(c, "ICQ", "XStatusMsg", StoredValue::wideText(u"espresso"));
    }
}

constexpr int EXAMINATIONS_PER_STORM_CONTACT = 5;
constexpr int COUNTED_WATCHED_WRITES = 20000;

// 2, counted: watched writes, each superseding its contact's queued
// nickname, with `queued` calls in the queue (a storm of queued / 5
// contacts, none due while counted).
__attribute__((noinline)) void countedWatchedWrites(const std::vector<ContactHandle>& contacts)
{
    StoredValue value = StoredValue::wideText(u"again");
    for (int i = 0; i < COUNTED_WATCHED_WRITES; ++i)
        host().database.write(contacts[static_cast<size_t>(i) % contacts.size()], "ICQ", "Nick", value);
}

int runCountedWatchedWrites(int queued)
{
    std::vector<ContactHandle> contacts = freshHost(std::max(1, queued / EXAMINATIONS_PER_STORM_CONTACT), true);
    writeConnectStorm(contacts);
    // Twice, as above: the second loop supersedes calls the first one queued.
    countedWatchedWrites(contacts);
    countedWatchedWrites(contacts);
    stopHost();
    return 0;
}

// 3, counted: a whole connect storm of `n` contacts, written and examined.
__attribute__((noinline)) void countedStorm(const std::vector<ContactHandle>& contacts)
{
    writeConnectStorm(contacts);
    hostclock::advance(60000);
}

int runCountedStorm(int n)
{
    std::vector<ContactHandle> contacts = freshHost(n, true);
    countedStorm(contacts);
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
        writeConnectStorm(contacts);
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

void printQueueMemory(const char* what, const QueueMemory& m, const QueueMemory& of32Bit)
{
    printFigure(what, m.total(), "<=", MEMORY_PER_EXAMINATION_LIMIT);
    if (m.total() >= 0)
        std::printf("   (%zu examinations queued: %.1f B in host blocks, %.1f B of heap each)\n", m.queued, m.hostBytes,
                    m.heapBytes);
    if (of32Bit.total() >= 0)
        std::printf("   32-bit, under Wine: %.1f B (%.1f B in host blocks, %.1f B of heap each)\n", of32Bit.total(),
                    of32Bit.hostBytes, of32Bit.heapBytes);
    else
        std::printf("   32-bit: not measured (no Windows build, or no Wine)\n");
}

void printLatency(const char* what, const LatencySummary& l)
{
    std::printf("   %s: median %.0f, p99 %.0f ns (%zu writes)\n", what, l.medianNs, l.p99Ns, l.samples);
}

// The instruction figures: callgrind runs this program again in its counting
// modes. Skipped without valgrind.
void printInstructionFigures(const char* program)
{
    const std::string command = std::string("sh \"") + KESTRINE_SOURCE_DIR + "/scripts/bench_instructions.sh\" --counts-only \"" +
                                program + "\"";
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0) std::printf("   (instruction figures not measured)\n");
}

}  // namespace

BENCHMARK(BM_WatchedWriteSearchingQueue)->Arg(200)->Arg(20000)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ConnectStorm)->Arg(1000)->Arg(20000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // One run of a counted loop for callgrind, and nothing else.
    const char* mode = argc == 2 ? argv[1] : "";
    auto value = [&](const char* prefix) -> const char* {
        return std::strncmp(mode, prefix, std::strlen(prefix)) == 0 ? mode + std::strlen(prefix) : nullptr;
    };
    if (const char* setting = value("--count-writes-of=")) return runCountedWrites(setting);
    if (const char* queued = value("--count-watched-writes=")) return runCountedWatchedWrites(std::atoi(queued));
    if (const char* contacts = value("--count-storm=")) return runCountedStorm(std::atoi(contacts));
    if (std::strcmp(mode, "--queue-memory") == 0) {
        // Figure 5 alone, for the same measurement in the Windows build.
        printQueueMemory("5. memory per queued examination, connect storm of 20000, B", measureQueueMemory(20000, true),
                         QueueMemory());
        printQueueMemory("   memory per queued examination, one per contact, 20000, B", measureQueueMemory(20000, false),
                         QueueMemory());
        return 0;
    }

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
    printFigure("1. unwatched write, plug-in loaded / not loaded, timed", unwatchedWriteRatio(), "<=", 1.05);
    std::printf("   (the handler's own instructions per write: below, from callgrind)\n");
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
    const QueueMemory storm32 = queueMemoryOf32BitBuild(true), single32 = queueMemoryOf32BitBuild(false);
    printQueueMemory("5. memory per queued examination, connect storm of 20000, B", measureQueueMemory(20000, true),
                     storm32);
    printQueueMemory("   memory per queued examination, one per contact, 20000, B", measureQueueMemory(20000, false),
                     single32);

    const bool neverWaits = handlerNeverWaits(LATENCY_CONTACTS, NEVER_WAITS_WRITES);
    std::printf("%-62s %8s  (held to: all %zu done)  %s\n", "6a. handler never waits for an examination",
                neverWaits ? "done" : "waited", NEVER_WAITS_WRITES, neverWaits ? "ok" : "OVER");
    const WorkerComparison c = compareWorkerRunningAndHeld(LATENCY_CONTACTS, COMPARISON_ROUNDS, WRITES_PER_ROUND);
    const bool measured = c.held.medianNs > 0 && c.held.p99Ns > 0;
    printFigure("6b. handler, worker running / held: median", measured ? c.running.medianNs / c.held.medianNs : -1,
                "<=", 1.5);
    printFigure("    handler, worker running / held: p99", measured ? c.running.p99Ns / c.held.p99Ns : -1, "<=", 1.5);
    printLatency("worker running", c.running);
    printLatency("worker held inside one examination", c.held);
    std::printf("   (%d rounds of each, alternating, one queue and database: a storm of %d contacts;\n"
                "    the worker wrote %llu history events, 1 ms each, in the running rounds)\n",
                COMPARISON_ROUNDS, LATENCY_CONTACTS, static_cast<unsigned long long>(c.eventsMeanwhile));
    printFigure("6c. handler calls finding one of Kestrine's locks held, %",
                c.lockHeldShare >= 0 ? 100 * c.lockHeldShare : -1, "<=", 1.0);
    std::printf("   (counted in the running rounds, where the worker takes the queue's lock and the options')\n");
    printInstructionFigures(argv[0]);
    std::printf("   The old figure 6 (p99.9 with the worker busy over the idle median) and the instruction ratio\n"
                "   with / without the handler are gone: the first was 12-25x on a loaded machine with no worker\n"
                "   at all and compared set-ups of different size; the second is mostly the simulator's cost of\n"
                "   one more hook (1.019 for an empty listener). 6a-6c and the handler's own count replace them.\n");
    benchmark::Shutdown();
    return 0;
}
