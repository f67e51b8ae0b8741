// The delayed call queue against the simulated host: due order and exact run
// times on the virtual clock (also across the tick counter's wrap), removal,
// the per-contact search against a plain walk, teardown and its bound, the
// inert queue when setup fails, and a stress run for the sanitizers.
//
// The Windows build runs on real time: there the tests keep their order and
// teardown checks and leave exact times to the native build.
#include "tracking/delayed_call_queue.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "support/host_fixture.h"
#include "support/platform_faults.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <map>
#include <mutex>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

ContactHandle contactNo(int n) { return reinterpret_cast<ContactHandle>(static_cast<uintptr_t>(n)); }
void* paramNo(int n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(n)); }
int numberOf(const void* p) { return static_cast<int>(reinterpret_cast<uintptr_t>(p)); }

// One handler call: when (ms after the queue started), for whom, with what.
struct CallRun {
    uint32_t offset;
    int contact;
    int param;
    bool operator==(const CallRun& other) const
    {
        return offset == other.offset && contact == other.contact && param == other.param;
    }
};

void PrintTo(const CallRun& run, std::ostream* out)
{
    *out << "{+" << run.offset << "ms contact " << run.contact << " param " << run.param << "}";
}

// A queued call as seen through itemAt, without its time.
struct Entry {
    int contact;
    int param;
    bool operator==(const Entry& other) const { return contact == other.contact && param == other.param; }
};

void PrintTo(const Entry& entry, std::ostream* out) { *out << "{" << entry.contact << "," << entry.param << "}"; }

// The handler is a plain function, so what it sees is reported here.
class RunLog {
public:
    void add(const CallRun& run)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        runs_.push_back(run);
        grew_.notify_all();
    }

    std::vector<CallRun> runs(bool withTimes) const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<CallRun> out = runs_;
        if (!withTimes)
            for (CallRun& run : out) run.offset = 0;
        return out;
    }

    void clear()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        runs_.clear();
    }

    // Real time only: a bound so that a lost call fails the test, not the run.
    void waitFor(size_t count)
    {
        std::unique_lock<std::mutex> guard(mutex_);
        grew_.wait_for(guard, std::chrono::seconds(20), [&] { return runs_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable grew_;
    std::vector<CallRun> runs_;
};

RunLog* activeLog = nullptr;
std::atomic<uint32_t> activeStart{0};

void recordRun(const QueuedCall& call)
{
    activeLog->add({platformTickCount() - activeStart.load(), numberOf(call.contact), numberOf(call.param)});
}

// A handler that stays inside until the test opens the gate.
struct Gate {
    AutoResetEvent entered;
    AutoResetEvent open;
    std::atomic<bool> finished{false};
};
Gate* activeGate = nullptr;

void gatedRun(const QueuedCall& call)
{
    recordRun(call);
    activeGate->entered.signal();
    activeGate->open.wait(WAIT_FOREVER_MS);
    activeGate->finished.store(true);
}

// Long enough that nothing runs on real time while the test looks.
uint32_t later(uint32_t ms) { return hostclock::isVirtual() ? ms : 600000 + ms; }

bool anyCall(const QueuedCall*, void*) { return true; }
bool paramIs(const QueuedCall* call, void* param) { return call->param == param; }

class DelayedCallQueueTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        startHost(0);
        activeLog = &log;
    }

    void TearDown() override
    {
        queue.reset();
        host.joinThreads();
        EXPECT_EQ(simmemory::liveBlocks(), baselineBlocks) << "every queued call's record was freed";
        activeLog = nullptr;
        activeGate = nullptr;
        HostFixture::TearDown();
    }

    void startHost(uint32_t startTick)
    {
        host.reset(startTick);
        bindHost(host.link());
        baselineBlocks = simmemory::liveBlocks();
    }

    void startQueue(QueuedCallHandler handler = recordRun)
    {
        activeStart.store(platformTickCount());
        queue = std::make_unique<DelayedCallQueue>(handler);
        ASSERT_TRUE(queue->isRunning());
    }

    // `ms` pass exactly on the virtual clock; on real time, until `expected` calls ran.
    void letRun(uint32_t ms, size_t expected)
    {
        if (hostclock::isVirtual()) hostclock::advance(ms);
        else log.waitFor(expected);
    }

    std::vector<Entry> queued()
    {
        std::vector<Entry> out;
        queue->lock();
        for (int i = 0; i < queue->count(); ++i) {
            const QueuedCall* call = queue->itemAt(i);
            out.push_back({numberOf(call->contact), numberOf(call->param)});
        }
        queue->unlock();
        return out;
    }

    RunLog log;
    std::unique_ptr<DelayedCallQueue> queue;
    size_t baselineBlocks = 0;
};

struct Add {
    uint32_t delay;
    int contact;
    int param;
};

TEST_F(DelayedCallQueueTest, RunsCallsEarliestFirstAtTheirDueTimes)
{
    struct Case {
        const char* name;
        std::vector<Add> adds;
        std::vector<CallRun> runs;
    };
    const Case cases[] = {
        {"earliest first", {{300, 1, 1}, {100, 2, 2}, {200, 3, 3}}, {{100, 2, 2}, {200, 3, 3}, {300, 1, 1}}},
        {"equal due ticks keep adding order",
         {{200, 1, 1}, {200, 2, 2}, {200, 1, 3}, {100, 3, 4}},
         {{100, 3, 4}, {200, 1, 1}, {200, 2, 2}, {200, 1, 3}}},
        {"same contact and param twice both run", {{100, 1, 7}, {100, 1, 7}}, {{100, 1, 7}, {100, 1, 7}}},
        {"delay 0 before later ones", {{200, 1, 1}, {0, 2, 2}}, {{0, 2, 2}, {200, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startQueue();
        for (const Add& add : c.adds) queue->add(add.delay, contactNo(add.contact), paramNo(add.param));
        letRun(300, c.runs.size());
        std::vector<CallRun> expected = c.runs;
        if (!hostclock::isVirtual())
            for (CallRun& run : expected) run.offset = 0;
        EXPECT_EQ(log.runs(hostclock::isVirtual()), expected);
        // A call that ran is gone for the searches too.
        std::set<int> contacts;
        for (const Add& add : c.adds) contacts.insert(add.contact);
        for (int contact : contacts) {
            queue->lock();
            EXPECT_EQ(queue->findLast(contactNo(contact), anyCall, nullptr), -1) << "contact " << contact;
            queue->unlock();
            queue->addUnlessQueued(later(1000), contactNo(contact), paramNo(99));
        }
        EXPECT_EQ(queue->count(), static_cast<int>(contacts.size()));
        queue.reset();
        log.clear();
    }
}

TEST_F(DelayedCallQueueTest, DelayZeroRunsAtTheWorkersNextTurn)
{
    startQueue();
    queue->add(0, contactNo(1), paramNo(1));
    if (hostclock::isVirtual()) hostclock::settle();  // no time passes
    else log.waitFor(1);
    EXPECT_EQ(log.runs(hostclock::isVirtual()), (std::vector<CallRun>{{0, 1, 1}}));
    EXPECT_EQ(queueStopState(*queue), QUEUE_RUNNING);
}

#if !defined(_WIN32)

TEST_F(DelayedCallQueueTest, CallAddedDuringAWaitRunsAtItsOwnTime)
{
    startQueue();
    queue->add(1000, contactNo(1), paramNo(1));
    hostclock::advance(100);
    queue->add(200, contactNo(2), paramNo(2));  // cuts the wait for the head short
    hostclock::advance(100);
    queue->add(50, contactNo(3), paramNo(3));
    hostclock::advance(1000);
    EXPECT_EQ(log.runs(true), (std::vector<CallRun>{{250, 3, 3}, {300, 2, 2}, {1000, 1, 1}}));
}

TEST_F(DelayedCallQueueTest, DueTicksAcrossTheTickWrapRunInOrderAndOnTime)
{
    const uint32_t start = 0xFFFFFFFFu - 500;
    startHost(start);
    startQueue();
    // Due ticks on both sides of the wrap; 501 lands exactly on tick 0.
    queue->add(800, contactNo(1), paramNo(1));
    queue->add(200, contactNo(2), paramNo(2));
    queue->add(501, contactNo(3), paramNo(3));
    queue->add(500, contactNo(4), paramNo(4));
    queue->add(600, contactNo(5), paramNo(5));
    hostclock::advance(550);  // the counter has wrapped
    queue->add(100, contactNo(6), paramNo(6));
    hostclock::advance(1000);
    EXPECT_EQ(log.runs(true),
              (std::vector<CallRun>{{200, 2, 2}, {500, 4, 4}, {501, 3, 3}, {600, 5, 5}, {650, 6, 6}, {800, 1, 1}}));
}

#endif

TEST_F(DelayedCallQueueTest, AddUnlessQueuedLooksForAnyCallOfTheContact)
{
    struct Case {
        const char* name;
        int contact;
        int param;
        std::vector<Entry> after;
    };
    // Queued before each case: contact 1 with param 1 and contact 2 with param 2.
    const Case cases[] = {
        {"same contact, other param: nothing added", 1, 9, {{1, 1}, {2, 2}}},
        {"same contact and param: nothing added", 2, 2, {{1, 1}, {2, 2}}},
        {"contact without a call: added", 3, 1, {{1, 1}, {2, 2}, {3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startQueue();
        queue->add(later(100), contactNo(1), paramNo(1));
        queue->add(later(200), contactNo(2), paramNo(2));
        queue->addUnlessQueued(later(300), contactNo(c.contact), paramNo(c.param));
        EXPECT_EQ(queued(), c.after);
        queue.reset();
    }
}

TEST_F(DelayedCallQueueTest, RemovalsTakeOutExactlyTheirCallsAndKeepTheOthersInOrder)
{
    struct Case {
        const char* name;
        void (*edit)(DelayedCallQueue& queue);
        std::vector<Entry> after;  // in due order
    };
    // Queued before each case, in due order: {1,1} {2,1} {1,2} {3,1} {1,3} {2,2}.
    const Case cases[] = {
        {"remove takes all three calls of a contact",
         [](DelayedCallQueue& q) { q.remove(contactNo(1)); },
         {{2, 1}, {3, 1}, {2, 2}}},
        {"remove of a contact without calls",
         [](DelayedCallQueue& q) { q.remove(contactNo(9)); },
         {{1, 1}, {2, 1}, {1, 2}, {3, 1}, {1, 3}, {2, 2}}},
        {"removeExact takes only that contact's param",
         [](DelayedCallQueue& q) { q.removeExact(contactNo(1), paramNo(2)); },
         {{1, 1}, {2, 1}, {3, 1}, {1, 3}, {2, 2}}},
        {"removeExact with another contact's param takes nothing",
         [](DelayedCallQueue& q) { q.removeExact(contactNo(3), paramNo(2)); },
         {{1, 1}, {2, 1}, {1, 2}, {3, 1}, {1, 3}, {2, 2}}},
        {"replace leaves the one new call of the contact",
         [](DelayedCallQueue& q) { q.replace(later(250), contactNo(1), paramNo(4)); },
         {{2, 1}, {1, 4}, {3, 1}, {2, 2}}},
        {"replaceExact moves one param and keeps the others",
         [](DelayedCallQueue& q) { q.replaceExact(later(700), contactNo(1), paramNo(1)); },
         {{2, 1}, {1, 2}, {3, 1}, {1, 3}, {2, 2}, {1, 1}}},
        {"removeAt frees one call",
         [](DelayedCallQueue& q) { q.lock(); q.removeAt(2); q.unlock(); },
         {{1, 1}, {2, 1}, {3, 1}, {1, 3}, {2, 2}}},
        {"removeAt out of range does nothing",
         [](DelayedCallQueue& q) { q.lock(); q.removeAt(6); q.removeAt(-1); q.unlock(); },
         {{1, 1}, {2, 1}, {1, 2}, {3, 1}, {1, 3}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startQueue();
        const Add setup[] = {{later(500), 1, 3}, {later(100), 1, 1}, {later(200), 2, 1},
                             {later(300), 1, 2}, {later(400), 3, 1}, {later(600), 2, 2}};
        for (const Add& add : setup) queue->add(add.delay, contactNo(add.contact), paramNo(add.param));
        c.edit(*queue);
        EXPECT_EQ(queued(), c.after);
        if (hostclock::isVirtual()) {
            // The worker runs what is left, and only that, in the same order.
            hostclock::advance(1000);
            std::vector<Entry> ran;
            for (const CallRun& run : log.runs(false)) ran.push_back({run.contact, run.param});
            EXPECT_EQ(ran, c.after);
        }
        queue.reset();
        log.clear();
    }
}

struct HeldLock {
    explicit HeldLock(DelayedCallQueue& queue) : queue(queue) { queue.lock(); }
    ~HeldLock() { queue.unlock(); }
    DelayedCallQueue& queue;
};

// Queue contents, for comparing with a model of what was added and removed.
struct ModelCall {
    uint32_t dueTick;  // virtual clock only
    int contact;
    int param;
};

TEST_F(DelayedCallQueueTest, FindLastAgreesWithAWalkFromTheLastIndex)
{
    const bool exact = hostclock::isVirtual();
    // Due ticks straddle the counter's wrap on the virtual clock.
    if (exact) startHost(0xFFFFFFFFu - 300);
    startQueue();
    const uint32_t now = platformTickCount();

    std::vector<ModelCall> model;  // in due order
    auto modelAdd = [&](uint32_t delay, int contact, int param) {
        ModelCall call = {now + delay, contact, param};
        auto at = model.begin();
        while (at != model.end() && static_cast<int32_t>(at->dueTick - call.dueTick) <= 0) ++at;
        model.insert(at, call);
    };
    auto modelRemove = [&](int contact, bool exactParam, int param) {
        for (size_t i = model.size(); i-- > 0;)
            if (model[i].contact == contact && (!exactParam || model[i].param == param)) model.erase(model.begin() + i);
    };
    auto linearFindLast = [&](ContactHandle contact, bool (*matches)(const QueuedCall*, void*), void* context) {
        for (int i = queue->count() - 1; i >= 0; --i)
            if (queue->itemAt(i)->contact == contact && matches(queue->itemAt(i), context)) return i;
        return -1;
    };

    std::mt19937 rng(20260105);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    for (int step = 0; step < 3000; ++step) {
        const int contact = 1 + pick(6);
        const int param = 1 + pick(4);
        // Few distinct delays, so equal due ticks are common.
        const uint32_t delay = 1 + 37 * static_cast<uint32_t>(pick(16));
        const uint32_t wait = later(delay);
        int op = pick(10);
        HeldLock held(*queue);  // released on a failed ASSERT too, so the worker can end
        switch (op) {
        case 0: case 1: case 2:
            queue->add(wait, contactNo(contact), paramNo(param));
            modelAdd(delay, contact, param);
            break;
        case 3: {
            bool has = false;
            for (const ModelCall& call : model) has = has || call.contact == contact;
            queue->addUnlessQueued(wait, contactNo(contact), paramNo(param));
            if (!has) modelAdd(delay, contact, param);
            break;
        }
        case 4:
            queue->remove(contactNo(contact));
            modelRemove(contact, false, 0);
            break;
        case 5:
            queue->removeExact(contactNo(contact), paramNo(param));
            modelRemove(contact, true, param);
            break;
        case 6:
            queue->replace(wait, contactNo(contact), paramNo(param));
            modelRemove(contact, false, 0);
            modelAdd(delay, contact, param);
            break;
        case 7:
            queue->replaceExact(wait, contactNo(contact), paramNo(param));
            modelRemove(contact, true, param);
            modelAdd(delay, contact, param);
            break;
        case 8:
            if (!model.empty()) {
                int index = pick(static_cast<int>(model.size()));
                queue->removeAt(index);
                model.erase(model.begin() + index);
            }
            break;
        default: {
            // Change detection's step: drop the contact's latest call with this param, add anew.
            int index = queue->findLast(contactNo(contact), paramIs, paramNo(param));
            if (index >= 0) {
                queue->removeAt(index);
                model.erase(model.begin() + index);
            }
            queue->add(wait, contactNo(contact), paramNo(param));
            modelAdd(delay, contact, param);
            break;
        }
        }

        ASSERT_EQ(queue->count(), static_cast<int>(model.size())) << "step " << step;
        for (int i = 0; i + 1 < queue->count(); ++i) {
            const QueuedCall* a = queue->itemAt(i);
            const QueuedCall* b = queue->itemAt(i + 1);
            int32_t diff = static_cast<int32_t>(a->dueTick - b->dueTick);
            ASSERT_TRUE(diff < 0 || (diff == 0 && a->sequence < b->sequence))
                << "due order at " << i << ", step " << step;
        }
        for (int i = 0; exact && i < queue->count(); ++i) {
            const QueuedCall* call = queue->itemAt(i);
            ASSERT_EQ(call->dueTick, model[i].dueTick) << "index " << i << ", step " << step;
            ASSERT_EQ(numberOf(call->contact), model[i].contact) << "index " << i << ", step " << step;
            ASSERT_EQ(numberOf(call->param), model[i].param) << "index " << i << ", step " << step;
        }
        for (int c = 1; c <= 7; ++c) {  // contact 7 never has a call
            ASSERT_EQ(queue->findLast(contactNo(c), anyCall, nullptr), linearFindLast(contactNo(c), anyCall, nullptr))
                << "contact " << c << ", step " << step;
            for (int p = 1; p <= 5; ++p)  // param 5 is never added
                ASSERT_EQ(queue->findLast(contactNo(c), paramIs, paramNo(p)),
                          linearFindLast(contactNo(c), paramIs, paramNo(p)))
                    << "contact " << c << " param " << p << ", step " << step;
        }
    }
    EXPECT_TRUE(log.runs(false).empty()) << "nothing was due while the table ran";
}

// Delays that keep the due order of their units. Real time passes while a
// table runs, so there the units are 100 s apart, far more than a table takes.
uint32_t spaced(uint32_t units) { return hostclock::isVirtual() ? units : 600000 + 100000 * units; }

// The queue as the model expects it: the count, due order by the queue's own
// ticks, each index's contact and param, and on the virtual clock its due
// tick. Returns the first difference, or an empty string.
std::string differenceFromModel(const DelayedCallQueue& queue, const std::vector<ModelCall>& model, bool exact)
{
    if (queue.count() != static_cast<int>(model.size()))
        return "count " + std::to_string(queue.count()) + ", model " + std::to_string(model.size());
    if (queue.itemAt(-1) || queue.itemAt(queue.count())) return "itemAt out of range gave a call";
    const QueuedCall* previous = nullptr;
    for (int i = 0; i < queue.count(); previous = queue.itemAt(i), ++i) {
        const QueuedCall* call = queue.itemAt(i);
        if (!call) return "no call at " + std::to_string(i);
        if (previous) {
            int32_t diff = static_cast<int32_t>(previous->dueTick - call->dueTick);
            if (!(diff < 0 || (diff == 0 && previous->sequence < call->sequence)))
                return "due order broken at " + std::to_string(i - 1);
        }
        if ((exact && call->dueTick != model[i].dueTick) || numberOf(call->contact) != model[i].contact ||
            numberOf(call->param) != model[i].param)
            return "index " + std::to_string(i) + " holds {" + std::to_string(numberOf(call->contact)) + "," +
                   std::to_string(numberOf(call->param)) + "}, model {" + std::to_string(model[i].contact) + "," +
                   std::to_string(model[i].param) + "}";
    }
    return "";
}

int walkFindLast(const DelayedCallQueue& queue, ContactHandle contact, bool (*matches)(const QueuedCall*, void*),
                 void* context)
{
    for (int i = queue.count() - 1; i >= 0; --i)
        if (queue.itemAt(i)->contact == contact && matches(queue.itemAt(i), context)) return i;
    return -1;
}

// The same walk for every contact at once: the highest index of each
// contact's calls that `matches` accepts.
std::map<int, int> walkFindLastOfEach(const DelayedCallQueue& queue, bool (*matches)(const QueuedCall*, void*),
                                      void* context)
{
    std::map<int, int> last;
    for (int i = queue.count() - 1; i >= 0; --i) {
        const QueuedCall* call = queue.itemAt(i);
        if (matches(call, context)) last.emplace(numberOf(call->contact), i);  // keeps the first met
    }
    return last;
}

// "" when findLast agrees with the walk for contacts 1 to `contacts`.
std::string findLastDifference(const DelayedCallQueue& queue, int contacts, bool (*matches)(const QueuedCall*, void*),
                               void* context)
{
    std::map<int, int> walked = walkFindLastOfEach(queue, matches, context);
    for (int c = 1; c <= contacts; ++c) {
        auto found = walked.find(c);
        int expected = found == walked.end() ? -1 : found->second;
        int got = queue.findLast(contactNo(c), matches, context);
        if (got != expected)
            return "contact " + std::to_string(c) + ": findLast " + std::to_string(got) + ", walk " +
                   std::to_string(expected);
    }
    return "";
}

// Inserted after every call not due later, as the queue orders equal ticks.
void modelInsert(std::vector<ModelCall>& model, const ModelCall& call)
{
    auto at = model.begin();
    while (at != model.end() && static_cast<int32_t>(at->dueTick - call.dueTick) <= 0) ++at;
    model.insert(at, call);
}

TEST_F(DelayedCallQueueTest, HundredsOfCallsAcrossChunkBoundariesKeepIndexesAndSearches)
{
    struct Case {
        const char* name;
        int calls;
        uint32_t (*delay)(int i, int n);  // of the i-th of n adds
    };
    const Case cases[] = {
        {"255 rising", 255, [](int i, int) { return 1u + static_cast<uint32_t>(i); }},
        {"256 rising", 256, [](int i, int) { return 1u + static_cast<uint32_t>(i); }},
        {"257 rising", 257, [](int i, int) { return 1u + static_cast<uint32_t>(i); }},
        {"513 falling", 513, [](int i, int n) { return 1u + static_cast<uint32_t>(n - i); }},
        {"600 at one tick", 600, [](int, int) { return 100u; }},
        {"700 zigzag", 700, [](int i, int n) { return 1u + static_cast<uint32_t>(i % 2 ? i : n - i); }},
        {"800 in four bands", 800, [](int i, int) { return 1u + 100u * static_cast<uint32_t>(i % 4); }},
    };
    const bool exact = hostclock::isVirtual();
    const int edges[] = {256, 255, 128, 127, 129};  // of a full chunk and of its halves
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startQueue();
        const uint32_t now = platformTickCount();
        std::vector<ModelCall> model;
        auto fillAndEmpty = [&] {
            HeldLock held(*queue);  // released on a failed ASSERT too, so the worker can end
            // Each call its own contact, so findLast names exactly one index;
            // but every tenth goes to contact 1, whose search crosses chunks.
            for (int i = 0; i < c.calls; ++i) {
                int contact = i % 10 == 0 ? 1 : 2 + i;
                queue->add(spaced(c.delay(i, c.calls)), contactNo(contact), paramNo(i));
                modelInsert(model, {now + c.delay(i, c.calls), contact, i});
            }
            ASSERT_EQ(differenceFromModel(*queue, model, exact), "");
            // The edges first, then the front, the back and the middle until
            // nothing is left.
            for (int step = 0; queue->count() > 0; ++step) {
                const int n = queue->count();
                const int index = step < 5        ? std::min(edges[step], n - 1)
                                  : step % 3 == 0 ? 0
                                  : step % 3 == 1 ? n - 1
                                                  : n / 2;
                queue->removeAt(index);
                model.erase(model.begin() + index);
                ASSERT_EQ(differenceFromModel(*queue, model, exact), "") << "removeAt(" << index << "), step " << step;
                if (step % 16 == 0 || n < 20) {
                    ASSERT_EQ(findLastDifference(*queue, c.calls + 2, anyCall, nullptr), "") << "step " << step;
                }
            }
            EXPECT_EQ(queue->itemAt(0), nullptr);
            EXPECT_EQ(queue->findLast(contactNo(1), anyCall, nullptr), -1);
            // An emptied queue fills and searches again.
            queue->add(spaced(5), contactNo(1), paramNo(1));
            queue->add(spaced(1), contactNo(2), paramNo(2));
            EXPECT_EQ(queued(), (std::vector<Entry>{{2, 2}, {1, 1}}));
            EXPECT_EQ(queue->findLast(contactNo(1), anyCall, nullptr), 1);
        };
        fillAndEmpty();
        queue.reset();
        log.clear();
    }
}

TEST_F(DelayedCallQueueTest, ThousandsOfCallsInARandomMixAgreeWithAModelAfterEveryStep)
{
    const bool exact = hostclock::isVirtual();
    // Due ticks straddle the counter's wrap on the virtual clock.
    if (exact) startHost(0xFFFFFFFFu - 300);
    startQueue();
    const uint32_t now = platformTickCount();
    constexpr int CONTACTS = 400;
    constexpr int GROW_STEPS = 3000;  // mostly adds, up to about 2000 calls
    constexpr int STEPS = 6000;       // then mostly removals, back down

    std::vector<ModelCall> model;  // in due order
    auto modelRemove = [&](int contact, bool exactParam, int param) {
        for (size_t i = model.size(); i-- > 0;)
            if (model[i].contact == contact && (!exactParam || model[i].param == param)) model.erase(model.begin() + i);
    };
    std::mt19937 rng(7340033);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    size_t mostQueued = 0;
    for (int step = 0; step < STEPS; ++step) {
        const int contact = 1 + pick(CONTACTS);
        const int param = 1 + pick(4);
        const uint32_t delay = 1 + 37 * static_cast<uint32_t>(pick(16));  // equal ticks are common
        const uint32_t wait = spaced(delay);
        const ModelCall added = {now + delay, contact, param};
        const int n = static_cast<int>(model.size());
        // Growing: 7 in 10 steps add. Shrinking: 2 in 10.
        int op = pick(10);
        if (step < GROW_STEPS ? op < 7 : op < 2) op = 0;
        else op = 1 + pick(9);
        HeldLock held(*queue);
        switch (op) {
        case 0:
            queue->add(wait, contactNo(contact), paramNo(param));
            modelInsert(model, added);
            break;
        case 1: {
            bool has = false;
            for (const ModelCall& call : model) has = has || call.contact == contact;
            queue->addUnlessQueued(wait, contactNo(contact), paramNo(param));
            if (!has) modelInsert(model, added);
            break;
        }
        case 2:
            queue->remove(contactNo(contact));
            modelRemove(contact, false, 0);
            break;
        case 3:
            queue->removeExact(contactNo(contact), paramNo(param));
            modelRemove(contact, true, param);
            break;
        case 4:
            queue->replace(wait, contactNo(contact), paramNo(param));
            modelRemove(contact, false, 0);
            modelInsert(model, added);
            break;
        case 5:
            queue->replaceExact(wait, contactNo(contact), paramNo(param));
            modelRemove(contact, true, param);
            modelInsert(model, added);
            break;
        case 6: case 7:
            // The front, the back, or anywhere.
            if (n > 0) {
                int kind = pick(3);
                int index = kind == 0 ? 0 : kind == 1 ? n - 1 : pick(n);
                queue->removeAt(index);
                model.erase(model.begin() + index);
            }
            break;
        default: {
            // Change detection's step: drop the contact's latest call with this param, add anew;
            // by index on even steps, by the call's record on odd ones, as a writer does.
            int index = queue->findLast(contactNo(contact), paramIs, paramNo(param));
            ASSERT_EQ(index, walkFindLast(*queue, contactNo(contact), paramIs, paramNo(param))) << "step " << step;
            QueuedCall* call = queue->findLastCall(contactNo(contact), paramIs, paramNo(param));
            ASSERT_EQ(call, queue->itemAt(index)) << "step " << step;
            if (index >= 0) {
                if (step % 2 == 0) queue->removeAt(index);
                else queue->removeCall(call);
                model.erase(model.begin() + index);
            }
            queue->add(wait, contactNo(contact), paramNo(param));
            modelInsert(model, added);
            break;
        }
        }
        mostQueued = std::max(mostQueued, model.size());

        ASSERT_EQ(differenceFromModel(*queue, model, exact), "") << "step " << step << ", op " << op;
        // The touched contact each step; every contact (and one that never
        // had a call) now and then.
        ASSERT_EQ(queue->findLast(contactNo(contact), anyCall, nullptr),
                  walkFindLast(*queue, contactNo(contact), anyCall, nullptr))
            << "contact " << contact << ", step " << step;
        if (step % 250 == 0) {
            ASSERT_EQ(findLastDifference(*queue, CONTACTS + 1, anyCall, nullptr), "") << "step " << step;
            ASSERT_EQ(findLastDifference(*queue, CONTACTS + 1, paramIs, paramNo(param)), "") << "step " << step;
        }
    }
    EXPECT_GT(mostQueued, 1500u) << "the table reached thousands of calls, so many chunks";
    EXPECT_TRUE(log.runs(false).empty()) << "nothing was due while the table ran";
    if (exact) {
        // What is left runs in the model's order, each at its own tick.
        std::vector<CallRun> expected;
        for (const ModelCall& call : model) expected.push_back({call.dueTick - now, call.contact, call.param});
        hostclock::advance(1000);
        EXPECT_EQ(log.runs(true), expected);
        EXPECT_EQ(queue->count(), 0);
    }
}

// Host list calls that fail, counted so a case shows it met them.
std::atomic<int> refusedLists{0};
SortedList* HOSTAPI refuseCreate(int, SortFn)
{
    refusedLists.fetch_add(1);
    return nullptr;
}
int HOSTAPI refuseInsertAt(SortedList*, void*, int)
{
    refusedLists.fetch_add(1);
    return 0;
}
// Takes two items, refuses the third, and so on: a split or merge that fails
// halfway through.
ListInterface workingLists;
std::atomic<int> insertsSeen{0};
int HOSTAPI refuseEveryThirdInsertAt(SortedList* list, void* item, int index)
{
    if (insertsSeen.fetch_add(1) % 3 != 2) return workingLists.insertAt(list, item, index);
    refusedLists.fetch_add(1);
    return 0;
}

// Every host list made for the queue's calls, as the host handed it out.
std::mutex createdListsMutex;
std::vector<SortedList*> createdLists;
SortedList* HOSTAPI recordCreate(int increment, SortFn sortFunc)
{
    SortedList* list = workingLists.create(increment, sortFunc);
    std::lock_guard<std::mutex> guard(createdListsMutex);
    createdLists.push_back(list);
    return list;
}

TEST_F(DelayedCallQueueTest, EveryListOfCallsGrowsThirtyEntriesAtATime)
{
    workingLists = listInterface;
    createdLists.clear();
    listInterface.create = recordCreate;
    startQueue();
    {
        HeldLock held(*queue);
        // Enough calls for several lists; none is dropped while the lock is held.
        for (int i = 0; i < 600; ++i) queue->add(later(1000 + i), contactNo(1 + i % 7), paramNo(i));
        std::lock_guard<std::mutex> guard(createdListsMutex);
        ASSERT_GE(createdLists.size(), 2u);
        for (const SortedList* list : createdLists) {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->increment, 30);
        }
        listInterface = workingLists;  // under the lock, like the worker's own list calls
    }
    queue.reset();
}

TEST_F(DelayedCallQueueTest, CallsAppendedBehindAFullChunkOpenANewOneAndLeaveItFull)
{
    struct Case {
        const char* name;
        uint32_t (*delay)(int i);  // of the i-th of 1024 adds
        size_t lists;              // host lists made for them, the first one included
    };
    // A storm appends: each chunk fills to 256 and stays full, where halving
    // it at every split would leave 128 calls in each of 8 lists.
    const Case cases[] = {
        {"all at one tick", [](int) { return 100u; }, 4},
        {"rising ticks", [](int i) { return 1u + static_cast<uint32_t>(i); }, 4},
        // Two bands, each appended to: the first band's calls go in front of
        // the second's, into the chunk before it or a new one between them.
        {"two bands", [](int i) { return i % 2 ? 3000u : 1000u + static_cast<uint32_t>(i); }, 4},
    };
    workingLists = listInterface;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        createdLists.clear();
        listInterface.create = recordCreate;
        startQueue();
        {
            HeldLock held(*queue);
            for (int i = 0; i < 1024; ++i) queue->add(spaced(c.delay(i)), contactNo(1 + i), paramNo(i));
            listInterface = workingLists;  // under the lock, like the worker's own list calls
            std::lock_guard<std::mutex> guard(createdListsMutex);
            EXPECT_EQ(createdLists.size(), c.lists);
            for (int i = 0; i + 1 < queue->count(); ++i) {
                const QueuedCall* a = queue->itemAt(i);
                const QueuedCall* b = queue->itemAt(i + 1);
                const int32_t diff = static_cast<int32_t>(a->dueTick - b->dueTick);
                ASSERT_TRUE(diff < 0 || (diff == 0 && a->sequence < b->sequence)) << "due order at " << i;
            }
        }
        queue.reset();
    }
}

TEST_F(DelayedCallQueueTest, ThousandsOfContactsComeAndGoAndEachFindsOnlyItsOwnCalls)
{
    // Handles spaced by powers of two, as a host's records are, and enough of
    // them that the contact table grows many times and its slots collide.
    struct Case {
        const char* name;
        uintptr_t spacing;
    };
    const Case cases[] = {{"consecutive", 1}, {"16 apart", 16}, {"4096 apart", 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startQueue();
        constexpr int CONTACTS = 5000;
        auto handle = [&](int n) { return reinterpret_cast<ContactHandle>(static_cast<uintptr_t>(n) * c.spacing); };
        std::vector<int> calls(CONTACTS + 1, 0);
        std::mt19937 rng(5150);
        HeldLock held(*queue);
        for (int i = 0; i < 3 * CONTACTS; ++i) {
            const int n = 1 + static_cast<int>(rng() % CONTACTS);
            queue->add(later(1000 + rng() % 500), handle(n), paramNo(n));
            ++calls[n];
        }
        // Every other contact leaves, in an order unrelated to the table's.
        std::vector<int> order;
        for (int n = 1; n <= CONTACTS; ++n) order.push_back(n);
        std::shuffle(order.begin(), order.end(), rng);
        for (size_t i = 0; i < order.size(); i += 2) {
            queue->remove(handle(order[i]));
            calls[order[i]] = 0;
        }
        int total = 0;
        for (int n = 1; n <= CONTACTS; ++n) {
            total += calls[n];
            QueuedCall* last = queue->findLastCall(handle(n), anyCall, nullptr);
            if (calls[n] == 0) {
                ASSERT_EQ(last, nullptr) << "contact " << n;
                continue;
            }
            ASSERT_NE(last, nullptr) << "contact " << n;
            ASSERT_EQ(last->contact, handle(n));
            ASSERT_EQ(numberOf(last->param), n);
        }
        EXPECT_EQ(queue->count(), total);
        // Each contact's own calls, and no other's, whatever its slot.
        std::vector<int> seen(CONTACTS + 1, 0);
        for (int i = 0; i < queue->count(); ++i) ++seen[numberOf(queue->itemAt(i)->param)];
        EXPECT_EQ(seen, calls);
        for (int n = 1; n <= CONTACTS; ++n)
            if (calls[n]) {
                ASSERT_FALSE(queue->addUnlessQueued(later(1), handle(n), paramNo(0))) << "contact " << n;
            }
    }
}

TEST_F(DelayedCallQueueTest, WithoutRoomForMoreListsChunksGrowLongerAndStayInOrder)
{
    struct Case {
        const char* name;
        void (*sabotage)(ListInterface& lists);
    };
    const Case cases[] = {
        {"no new list", [](ListInterface& lists) { lists.create = refuseCreate; }},
        {"no list takes an item by index", [](ListInterface& lists) { lists.insertAt = refuseInsertAt; }},
        {"neither", [](ListInterface& lists) { lists.create = refuseCreate; lists.insertAt = refuseInsertAt; }},
        {"inserts by index fail halfway", [](ListInterface& lists) { lists.insertAt = refuseEveryThirdInsertAt; }},
    };
    const bool exact = hostclock::isVirtual();
    const ListInterface working = listInterface;
    workingLists = working;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startQueue();
        const uint32_t now = platformTickCount();
        std::vector<ModelCall> model;
        std::mt19937 rng(424242);
        auto addSome = [&](int n) {
            for (int i = 0; i < n; ++i) {
                uint32_t delay = 1 + rng() % 50;
                int contact = 1 + static_cast<int>(rng() % 100);
                queue->add(spaced(delay), contactNo(contact), paramNo(static_cast<int>(model.size())));
                modelInsert(model, {now + delay, contact, static_cast<int>(model.size())});
            }
        };
        {
            HeldLock held(*queue);
            addSome(600);  // several chunks while the host still has room
            refusedLists.store(0);
            c.sabotage(listInterface);
            addSome(600);  // chunks that cannot split
            ASSERT_EQ(differenceFromModel(*queue, model, exact), "");
            // Down to nothing: chunks that cannot merge, and ones left empty.
            for (int step = 0; queue->count() > 0; ++step) {
                const int n = queue->count();
                const int index = step % 3 == 0 ? 0 : step % 3 == 1 ? n - 1 : static_cast<int>(rng() % n);
                queue->removeAt(index);
                model.erase(model.begin() + index);
                ASSERT_EQ(differenceFromModel(*queue, model, exact), "") << "step " << step;
                if (step % 50 == 0) {
                    ASSERT_EQ(findLastDifference(*queue, 100, anyCall, nullptr), "") << "step " << step;
                }
            }
            EXPECT_GT(refusedLists.load(), 0) << "the failing call was reached";
            addSome(300);  // and up again in what is left
            ASSERT_EQ(differenceFromModel(*queue, model, exact), "");
            ASSERT_EQ(findLastDifference(*queue, 100, anyCall, nullptr), "");
            listInterface = working;  // under the lock, like the worker's own list calls
        }
        queue.reset();
    }
}

#if !defined(_WIN32)

TEST_F(DelayedCallQueueTest, ThousandsOfCallsRunInDueOrderWhileMoreArrive)
{
    // The tick counter wraps halfway through.
    startHost(0xFFFFFFFFu - 1500);
    startQueue();
    std::vector<CallRun> expected;  // in adding order
    std::mt19937 rng(99991);
    int added = 0;
    uint32_t elapsed = 0;
    auto addOne = [&](uint32_t delay) {
        const int contact = 1 + static_cast<int>(rng() % 300);
        queue->add(delay, contactNo(contact), paramNo(added));
        expected.push_back({elapsed + delay, contact, added++});
    };
    for (int i = 0; i < 3000; ++i) addOne(1 + (rng() % 60) * 50);  // 60 distinct ticks up to 2951 ms
    // Between steps of 100 ms, while the worker waits: short delays, often
    // ahead of the current head, and long ones behind it.
    for (int round = 0; round < 40; ++round) {
        hostclock::advance(100);
        elapsed += 100;
        for (int i = 0; i < 25; ++i) addOne(i % 5 == 0 ? 1 + rng() % 20 : 1 + rng() % 3000);
    }
    hostclock::advance(4000);
    // Due order; equal ticks keep adding order.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const CallRun& a, const CallRun& b) { return a.offset < b.offset; });
    EXPECT_EQ(log.runs(true), expected);
    EXPECT_EQ(queue->count(), 0);
}

#endif

TEST_F(DelayedCallQueueTest, TeardownWhileIdleDropsQueuedCallsWithoutWaitingOutItsBound)
{
    struct Case {
        const char* name;
        std::vector<Add> adds;
    };
    const Case cases[] = {
        {"nothing queued", {}},
        {"calls queued for later", {{later(5000), 1, 1}, {later(60000), 2, 2}, {later(5000), 1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startQueue();
        for (const Add& add : c.adds) queue->add(add.delay, contactNo(add.contact), paramNo(add.param));
        hostclock::settle();
        EXPECT_EQ(queueStopState(*queue), QUEUE_RUNNING);
        const uint64_t before = hostclock::elapsedMs();
        queue.reset();
        // The woken worker ends at once: at most the one sleep before it did, not 49.
        if (hostclock::isVirtual()) {
            EXPECT_LE(hostclock::elapsedMs() - before, 10u);
        }
        host.joinThreads();  // the worker has ended
        if (hostclock::isVirtual()) hostclock::advance(60000);
        EXPECT_TRUE(log.runs(false).empty()) << "dropped calls never run";
        EXPECT_EQ(simmemory::liveBlocks(), baselineBlocks);
    }
}

TEST_F(DelayedCallQueueTest, TeardownGivesUpOnALongHandlerWhichThenFinishesSafely)
{
    Gate gate;
    activeGate = &gate;
    startQueue(gatedRun);
    queue->add(0, contactNo(1), paramNo(1));
    queue->add(1, contactNo(2), paramNo(2));  // due while the first is still running
    if (hostclock::isVirtual()) hostclock::settle();
    EXPECT_TRUE(gate.entered.wait(hostclock::isVirtual() ? 0 : 20000)) << "the first call is running";

    const uint64_t before = hostclock::elapsedMs();
    queue.reset();
    if (hostclock::isVirtual()) {
        EXPECT_EQ(hostclock::elapsedMs() - before, 490u) << "49 sleeps of 10 ms, then on";
    }
    EXPECT_FALSE(gate.finished.load()) << "teardown went on while the handler ran";

    gate.open.signal();
    host.joinThreads();
    EXPECT_TRUE(gate.finished.load());
    EXPECT_EQ(log.runs(false), (std::vector<CallRun>{{0, 1, 1}})) << "the call due during teardown was dropped";
    EXPECT_EQ(simmemory::liveBlocks(), baselineBlocks) << "the worker freed the running call's record afterwards";
}

TEST_F(DelayedCallQueueTest, WithoutListMemoryOrThreadTheQueueIsInertAndKeepsNothing)
{
    using platformfaults::Fault;
    struct Case {
        const char* name;
        void (*sabotage)(SimHost& host);
        std::vector<Fault> platform;  // faults of the system while the queue is made
    };
    const Case cases[] = {
        {"no list interface", [](SimHost&) { std::memset(&listInterface, 0, sizeof listInterface); }, {}},
        {"no memory manager", [](SimHost&) { std::memset(&mmi, 0, sizeof mmi); }, {}},
        {"no thread service", [](SimHost& h) { h.services.remove(hostnames::THREAD_FORK); }, {}},
        {"the thread service refuses", [](SimHost& h) { h.failService(hostnames::THREAD_FORK, -1); }, {}},
        {"no event from the system", [](SimHost&) {}, {{platformfaults::CREATE_EVENT}}},
        {"no lock from the system", [](SimHost&) {}, {{platformfaults::CREATE_LOCK}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startHost(0);
        c.sabotage(host);
        platformfaults::InjectedFaults faults(c.platform);
        DelayedCallQueue inert(recordRun);
        faults.lift();
        EXPECT_FALSE(inert.isRunning());
        EXPECT_EQ(queueStopState(inert), QUEUE_WORKER_ENDED);
        inert.add(0, contactNo(1), paramNo(1));
        inert.addUnlessQueued(0, contactNo(2), paramNo(2));
        inert.replace(0, contactNo(1), paramNo(3));
        inert.replaceExact(0, contactNo(1), paramNo(3));
        inert.remove(contactNo(1));
        inert.removeExact(contactNo(1), paramNo(1));
        inert.lock();
        EXPECT_EQ(inert.count(), 0);
        EXPECT_EQ(inert.itemAt(0), nullptr);
        EXPECT_EQ(inert.findLast(contactNo(1), anyCall, nullptr), -1);
        inert.removeAt(0);
        inert.unlock();
        EXPECT_TRUE(host.transcript.entriesOfKind("thread-started").empty()) << "no worker was left behind";
        EXPECT_EQ(simmemory::liveBlocks(), baselineBlocks) << "add left nothing behind";
        bindHost(host.link());
    }
}

// Writers racing the worker, then teardown with calls still queued. Meant for
// ThreadSanitizer and AddressSanitizer; the checks catch calls run twice or
// run after their removal.
std::mutex stressMutex;
std::vector<int> stressRan;

void stressRun(const QueuedCall& call)
{
    int id = numberOf(call.param);
    if (id % 5 == 0) platformSleep(3);  // a handler long enough to overlap writers and teardown
    std::lock_guard<std::mutex> guard(stressMutex);
    stressRan.push_back(id);
}

TEST_F(DelayedCallQueueTest, StressWritersWorkerAndTeardown)
{
    {
        std::lock_guard<std::mutex> guard(stressMutex);
        stressRan.clear();
    }
    startQueue(stressRun);
    constexpr int WRITERS = 8;
    constexpr int STEPS = 1500;
    std::atomic<int> nextId{1};
    std::atomic<int> writersDone{0};
    std::vector<std::vector<int>> removedBy(WRITERS);
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w)
        writers.emplace_back([&, w] {
            std::mt19937 rng(1000 + w);
            DelayedCallQueue& q = *queue;
            for (int step = 0; step < STEPS; ++step) {
                ContactHandle contact = contactNo(1 + static_cast<int>(rng() % 128));
                uint32_t delay = rng() % 4 == 0 ? 0 : rng() % 20;
                void* param = paramNo(nextId.fetch_add(1));
                switch (rng() % 6) {
                case 0: q.add(delay, contact, param); break;
                case 1: q.addUnlessQueued(delay, contact, param); break;
                case 2: q.remove(contact); break;
                case 3: q.replace(delay, contact, param); break;
                case 4: q.removeExact(contact, paramNo(nextId.load() - 1 - static_cast<int>(rng() % 50))); break;
                default: {
                    q.lock();
                    int index = q.findLast(contact, anyCall, nullptr);
                    if (index >= 0) {
                        removedBy[w].push_back(numberOf(q.itemAt(index)->param));
                        q.removeAt(index);
                    }
                    q.add(delay, contact, param);
                    q.unlock();
                    break;
                }
                }
                std::this_thread::yield();  // lets the worker at the lock now and then
            }
            writersDone.fetch_add(1);
        });
    while (writersDone.load() < WRITERS) {
        if (hostclock::isVirtual()) hostclock::advance(10);
        else std::this_thread::yield();
    }
    for (std::thread& t : writers) t.join();
    queue.reset();  // calls still queued, the worker perhaps inside a handler
    if (hostclock::isVirtual()) hostclock::advance(100);
    host.joinThreads();

    std::lock_guard<std::mutex> guard(stressMutex);
    std::set<int> ran;
    for (int id : stressRan) EXPECT_TRUE(ran.insert(id).second) << "call " << id << " ran twice";
    for (const std::vector<int>& removed : removedBy)
        for (int id : removed) EXPECT_EQ(ran.count(id), 0u) << "call " << id << " ran after its removal";
    EXPECT_FALSE(ran.empty());
}

}  // namespace
