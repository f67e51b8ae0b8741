// Virtual clock: real worker threads use AutoResetEvent, platformSleep and
// platformTickCount with the clock installed; the test thread drives time.
// Results the workers write are plain variables on purpose: the clock's
// settle/advance must be what makes them visible (ThreadSanitizer checks it).
#include "virtual_clock.h"

#include "platform/seams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t START = 5000;

class VirtualClockTest : public ::testing::Test {
protected:
    void SetUp() override { useClock(START); }

    void TearDown() override
    {
        joinAll();
        platformInstallClock(nullptr);
    }

    void useClock(uint32_t startTick)
    {
        joinAll();
        platformInstallClock(nullptr);
        clock = std::make_unique<VirtualClock>(startTick);
        platformInstallClock(clock->hooks());
    }

    // Starts a worker the way the host's thread-start service does.
    void spawn(std::function<void()> body)
    {
        clock->threadStarting();
        workers.emplace_back([this, body] {
            clock->threadEnter();
            body();
            clock->threadExit();
        });
    }

    void joinAll()
    {
        for (std::thread& t : workers) t.join();
        workers.clear();
    }

    std::unique_ptr<VirtualClock> clock;
    std::vector<std::thread> workers;
};

// Lines written by workers and the tick observer, in the order they happen.
class Transcript {
public:
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        lines_.push_back(line);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

std::string stamp(const std::string& what) { return what + " +" + std::to_string(platformTickCount() - START); }

TEST_F(VirtualClockTest, TimedWaitTimesOutExactlyAtItsDeadline)
{
    AutoResetEvent never;
    bool result = true;
    uint32_t wokeAt = 0;
    uint32_t sleptUntil = 0;
    spawn([&] {
        result = never.wait(1000);
        wokeAt = platformTickCount();
        platformSleep(300);
        sleptUntil = platformTickCount();
    });

    // Time never moves by itself.
    clock->settle();
    EXPECT_EQ(clock->now(), START);
    EXPECT_EQ(wokeAt, 0u);

    clock->advance(5000);
    EXPECT_FALSE(result);
    EXPECT_EQ(wokeAt, START + 1000);
    EXPECT_EQ(sleptUntil, START + 1300);
    EXPECT_EQ(clock->now(), START + 5000);
    EXPECT_EQ(clock->elapsed(), 5000u);
}

// Deadlines come in order within one advance, a wake-up at tick t plays out
// (including the signals it sends) before time moves on, and each tick is
// stamped before anything that happens at it. The same calls give the same
// transcript every time.
TEST_F(VirtualClockTest, OneAdvanceVisitsEveryDeadlineInOrder)
{
    const std::vector<std::string> expected = {
        "tick +300", "b +300", "d +300", "tick +500", "c +500", "tick +700", "a +700", "tick +1000",
    };
    for (int run = 0; run < 30; ++run) {
        useClock(START);
        Transcript transcript;
        clock->setTickObserver([&](uint32_t tick) { transcript.add("tick +" + std::to_string(tick - START)); });
        AutoResetEvent fromB;
        struct Sleeper {
            const char* name;
            uint32_t ms;
        };
        for (Sleeper s : {Sleeper{"a", 700}, Sleeper{"b", 300}, Sleeper{"c", 500}}) {
            spawn([&, s] {
                platformSleep(s.ms);
                transcript.add(stamp(s.name));
                if (s.name[0] == 'b') fromB.signal();
            });
        }
        spawn([&] {
            if (fromB.wait(WAIT_FOREVER_MS)) transcript.add(stamp("d"));
        });

        clock->advance(1000);
        ASSERT_EQ(transcript.lines(), expected) << "run " << run;
        joinAll();
    }
}

// A worker that has been signalled but has not run yet is busy: settle()
// returns only once it has done its work and waits again.
TEST_F(VirtualClockTest, SettleWaitsForASignalledWorkerToFinish)
{
    for (uint32_t timeout : {WAIT_FOREVER_MS, 1u}) {
        useClock(START);
        AutoResetEvent go;
        bool stop = false;
        int seen = 0;
        spawn([&] {
            int count = 0;
            for (;;) {
                if (!go.wait(timeout)) continue;
                if (stop) break;
                for (int i = 0; i < 3; ++i) std::this_thread::yield();
                seen = ++count;
            }
        });

        for (int i = 1; i <= 300; ++i) {
            go.signal();
            clock->settle();
            EXPECT_EQ(seen, i) << "timeout " << timeout;
            if (seen != i) break;
        }
        EXPECT_EQ(clock->now(), START);
        stop = true;
        go.signal();
        joinAll();
    }
}

TEST_F(VirtualClockTest, OneSignalReleasesOneOfTwoWaiters)
{
    AutoResetEvent shared;
    std::mutex mutex;
    int woken = 0;
    for (int i = 0; i < 2; ++i) {
        spawn([&] {
            if (!shared.wait(WAIT_FOREVER_MS)) return;
            std::lock_guard<std::mutex> guard(mutex);
            ++woken;
        });
    }
    clock->settle();
    shared.signal();
    clock->settle();
    {
        std::lock_guard<std::mutex> guard(mutex);
        EXPECT_EQ(woken, 1);
    }
    shared.signal();
    clock->settle();
    std::lock_guard<std::mutex> guard(mutex);
    EXPECT_EQ(woken, 2);
}

TEST_F(VirtualClockTest, SignalIsKeptUntilAWaitConsumesIt)
{
    AutoResetEvent event;
    event.signal();
    bool first = false;
    bool second = true;
    uint32_t firstAt = 0;
    uint32_t secondAt = 0;
    spawn([&] {
        first = event.wait(1000);
        firstAt = platformTickCount();
        second = event.wait(100);
        secondAt = platformTickCount();
    });
    clock->advance(1000);
    EXPECT_TRUE(first);
    EXPECT_EQ(firstAt, START);
    EXPECT_FALSE(second);
    EXPECT_EQ(secondAt, START + 100);
}

// The driver thread (e.g. the host's shutdown code) has no one to move time
// for it: its sleeps and timed waits move time themselves.
TEST_F(VirtualClockTest, DriverSleepAdvancesTimeAndWakesWorkersOnTheWay)
{
    uint32_t workerWokeAt = 0;
    spawn([&] {
        platformSleep(4);
        workerWokeAt = platformTickCount();
    });
    platformSleep(10);
    EXPECT_EQ(platformTickCount(), START + 10);
    EXPECT_EQ(clock->elapsed(), 10u);
    EXPECT_EQ(workerWokeAt, START + 4);
}

TEST_F(VirtualClockTest, DriverTimedWaitStepsTimeUntilSignalOrTimeout)
{
    struct Case {
        bool workerSignals;
        uint32_t signalAfter;
        uint32_t timeout;
        bool expectSignalled;
        uint32_t expectReturnAt;
    };
    const Case cases[] = {
        {true, 250, 1000, true, 250},
        {false, 0, 1000, false, 1000},
        {true, 250, 100, false, 100},
        {true, 0, 100, true, 0},
    };
    for (const Case& c : cases) {
        useClock(START);
        AutoResetEvent event;
        if (c.workerSignals) {
            spawn([&] {
                platformSleep(c.signalAfter);
                event.signal();
            });
        }
        bool signalled = event.wait(c.timeout);
        EXPECT_EQ(signalled, c.expectSignalled) << "signal after " << c.signalAfter << ", timeout " << c.timeout;
        EXPECT_EQ(platformTickCount() - START, c.expectReturnAt)
            << "signal after " << c.signalAfter << ", timeout " << c.timeout;
        clock->advance(1000);  // lets a late worker finish
        joinAll();
    }
}

TEST_F(VirtualClockTest, DriverEndlessWaitReturnsOnAnotherThreadsSignal)
{
    AutoResetEvent event;
    std::thread writer([&] { event.signal(); });
    EXPECT_TRUE(event.wait(WAIT_FOREVER_MS));
    EXPECT_EQ(clock->now(), START);
    writer.join();
}

TEST_F(VirtualClockTest, TickWrapsAt32BitsWhileDeadlinesStayOrdered)
{
    useClock(0xFFFFFFFFu - 99);
    EXPECT_EQ(platformTickCount(), 0xFFFFFF9Cu);
    Transcript transcript;
    // 50 ms lands before the wrap and 250 ms after it; order must follow
    // elapsed time, not the wrapped tick.
    for (uint32_t ms : {250u, 50u}) {
        spawn([&, ms] {
            platformSleep(ms);
            transcript.add(std::to_string(platformTickCount()));
        });
    }
    clock->advance(300);
    EXPECT_EQ(transcript.lines(), (std::vector<std::string>{"4294967246", "150"}));
    EXPECT_EQ(clock->now(), 200u);
    EXPECT_EQ(clock->elapsed(), 300u);
}

// A thread counts as busy from threadStarting() (before it even exists)
// until it waits or exits; an exited worker is idle for good.
TEST_F(VirtualClockTest, StartingThreadIsBusyAndExitedThreadIsIdle)
{
    for (int run = 0; run < 100; ++run) {
        int value = 0;
        spawn([&] {
            for (int i = 0; i < 3; ++i) std::this_thread::yield();
            value = 42;
        });
        clock->settle();
        EXPECT_EQ(value, 42) << "run " << run;
        joinAll();
    }

    uint32_t sleeperWokeAt = 0;
    spawn([&] {
        platformSleep(100);
        sleeperWokeAt = platformTickCount();
    });
    spawn([] {});
    clock->advance(1000);
    EXPECT_EQ(sleeperWokeAt, START + 100);
    EXPECT_EQ(clock->now(), START + 1000);
}

}  // namespace
