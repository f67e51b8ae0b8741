// kestrine_storm: runs storm rounds and reports what they did. Round r of a
// run uses seed SEED + r; a failed round prints its seed, and
//     kestrine_storm --seed S --rounds 1
// makes the same choices again. A crash or a sanitizer report prints the
// seed of the round it happened in; a round that does not end in time (a
// thread that never ended) stops the run.
//
//   kestrine_storm [--rounds N] [--seed S] [--contacts C] [--writers W]
//                  [--storm-ms MS] [--round-timeout SECONDS] [--verbose]
#include "stress/storm_round.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define STORM_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define STORM_SANITIZED 1
#endif
#ifdef STORM_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STORM_LEAK_CHECKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define STORM_LEAK_CHECKS 1
#endif
#ifdef STORM_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr int PROGRESS_EVERY = 100;  // rounds between progress lines of a long run

// The message a crash prints, made before the round starts: a signal
// handler may only write what is already there.
char crashNote[160];
size_t crashNoteLength = 0;

void noteRound(int round, uint64_t seed)
{
    const auto s = static_cast<unsigned long long>(seed);
    int n = std::snprintf(crashNote, sizeof crashNote,
                          "\nkestrine_storm: died in round %d, seed %llu; replay: kestrine_storm --seed %llu --rounds 1\n",
                          round, s, s);
    crashNoteLength = n > 0 ? std::min(static_cast<size_t>(n), sizeof crashNote - 1) : 0;
}

void noteAfterRounds()
{
    int n = std::snprintf(crashNote, sizeof crashNote, "\nkestrine_storm: died after its last round\n");
    crashNoteLength = n > 0 ? std::min(static_cast<size_t>(n), sizeof crashNote - 1) : 0;
}

void writeCrashNote()
{
    if (crashNoteLength) {
        ssize_t ignored = write(STDERR_FILENO, crashNote, crashNoteLength);
        (void)ignored;
    }
}

#ifdef STORM_SANITIZED
// The sanitizers catch the faults themselves, and call this before they exit.
void installCrashNote() { __sanitizer_set_death_callback(writeCrashNote); }
#else
void onFatalSignal(int signal)
{
    writeCrashNote();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installCrashNote()
{
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, onFatalSignal);
}
#endif

// True when LeakSanitizer finds heap blocks no one can reach any more (it
// prints them); each round is checked, so a leak names its round. A leak
// already reported is reported again by every later check, so the checks
// stop after the first.
bool roundLeaked()
{
#ifdef STORM_LEAK_CHECKS
    static bool reported = false;
    if (reported) return false;
    reported = __lsan_do_recoverable_leak_check() != 0;
    return reported;
#else
    return false;
#endif
}

// Ends the process when a round runs longer than its limit: a thread that
// never ends would otherwise hang the run where no one sees it.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { watch(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void roundStarts(int round, uint64_t seed)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        round_ = round;
        seed_ = seed;
        deadline_ = std::chrono::steady_clock::now() + limit_;
        running_ = true;
        changed_.notify_all();
    }

    void roundEnds()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        running_ = false;
        changed_.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (!running_) {
                changed_.wait(lock);
                continue;
            }
            if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && running_ && !quit_ &&
                std::chrono::steady_clock::now() >= deadline_) {
                std::fprintf(stderr,
                             "kestrine_storm: round %d (seed %llu) did not end within %lld s: a thread never ended\n"
                             "replay: kestrine_storm --seed %llu --rounds 1\n",
                             round_, static_cast<unsigned long long>(seed_), static_cast<long long>(limit_.count()),
                             static_cast<unsigned long long>(seed_));
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool quit_ = false, running_ = false;
    int round_ = 0;
    uint64_t seed_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    std::thread thread_;  // last: starts once the members above exist
};

struct Totals {
    int rounds = 0, failed = 0, faultRounds = 0, heldRounds = 0;
    uint64_t failedAllocations = 0, writes = 0, writesAfterShutdown = 0, historyEvents = 0, popups = 0;
    uint64_t optionsReloads = 0, menuOpenings = 0, calmReached = 0;

    void add(const StormRound& r)
    {
        ++rounds;
        if (!r.failure.empty()) ++failed;
        if (r.faultsInjected) ++faultRounds;
        if (r.heldWorker) ++heldRounds;
        failedAllocations += r.failedAllocations;
        writes += r.writes;
        writesAfterShutdown += r.writesAfterShutdown;
        historyEvents += r.historyEvents;
        popups += r.popups;
        optionsReloads += r.optionsReloads;
        menuOpenings += r.menuOpenings;
        calmReached += r.calmReached;
    }
};

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: kestrine_storm [--rounds N] [--seed S] [--contacts C] [--writers W] [--storm-ms MS]\n"
                         "                      [--round-timeout SECONDS] [--verbose]\n");
    std::exit(2);
}

unsigned long long numberArgument(int& i, int argc, char** argv)
{
    if (i + 1 >= argc) usage();
    char* end = nullptr;
    unsigned long long value = std::strtoull(argv[++i], &end, 10);
    if (!end || *end) usage();
    return value;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 1;
    uint64_t seed = std::random_device{}();
    long long roundTimeout = 120;
    bool verbose = false;
    StormSettings settings;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--rounds") rounds = static_cast<int>(numberArgument(i, argc, argv));
        else if (arg == "--seed") seed = numberArgument(i, argc, argv);
        else if (arg == "--contacts") settings.contacts = static_cast<int>(numberArgument(i, argc, argv));
        else if (arg == "--writers") settings.writers = static_cast<int>(numberArgument(i, argc, argv));
        else if (arg == "--storm-ms") settings.longestStormMs = static_cast<uint32_t>(numberArgument(i, argc, argv));
        else if (arg == "--round-timeout") roundTimeout = static_cast<long long>(numberArgument(i, argc, argv));
        else if (arg == "--verbose") verbose = true;
        else usage();
    }
    if (settings.contacts < 1 || settings.writers < 1) usage();

    installCrashNote();
    Watchdog watchdog{std::chrono::seconds(roundTimeout)};
    Totals totals;
    const auto started = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        const uint64_t roundSeed = seed + static_cast<uint64_t>(r);
        noteRound(r, roundSeed);
        watchdog.roundStarts(r, roundSeed);
        StormRound result = runStormRound(roundSeed, settings);
        watchdog.roundEnds();
        if (roundLeaked())
            result.failure += std::string(result.failure.empty() ? "" : "; ") +
                              "heap blocks leaked (LeakSanitizer's report on stderr)";
        totals.add(result);
        if (!result.failure.empty()) {
            std::printf("FAILED round %d (seed %llu): %s\n  replay: kestrine_storm --seed %llu --rounds 1\n", r,
                        static_cast<unsigned long long>(roundSeed), result.failure.c_str(),
                        static_cast<unsigned long long>(roundSeed));
        } else if (verbose) {
            std::printf("round %d (seed %llu): storm %u ms, %llu writes (%llu after shutdown), %llu history events, "
                        "%llu popups%s%s\n",
                        r, static_cast<unsigned long long>(roundSeed), result.stormMs,
                        static_cast<unsigned long long>(result.writes),
                        static_cast<unsigned long long>(result.writesAfterShutdown),
                        static_cast<unsigned long long>(result.historyEvents),
                        static_cast<unsigned long long>(result.popups),
                        result.faultsInjected ? ", allocation faults" : "",
                        result.heldWorker ? ", a report call held 0.6 s" : "");
        }
        if (!verbose && (r + 1) % PROGRESS_EVERY == 0 && r + 1 < rounds)
            std::printf("... %d rounds, %d failed\n", totals.rounds, totals.failed);
        std::fflush(stdout);
    }
    noteAfterRounds();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("storm: %d rounds (seeds %llu to %llu), %d failed, %.2f s per round\n"
                "  allocation faults in %d rounds (%llu allocations refused); a report call held 0.6 s in %d\n"
                "  %llu writes (%llu after pre-shutdown), %llu history events, %llu popups, %llu options reloads, "
                "%llu menu openings\n"
                "  %llu popups and sounds reached the calm rules' books, each checked to end once\n",
                totals.rounds, static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(seed + static_cast<uint64_t>(rounds > 0 ? rounds - 1 : 0)),
                totals.failed, totals.rounds ? seconds / totals.rounds : 0.0, totals.faultRounds,
                static_cast<unsigned long long>(totals.failedAllocations), totals.heldRounds,
                static_cast<unsigned long long>(totals.writes),
                static_cast<unsigned long long>(totals.writesAfterShutdown),
                static_cast<unsigned long long>(totals.historyEvents), static_cast<unsigned long long>(totals.popups),
                static_cast<unsigned long long>(totals.optionsReloads),
                static_cast<unsigned long long>(totals.menuOpenings),
                static_cast<unsigned long long>(totals.calmReached));
    return totals.failed ? 1 : 0;
}
