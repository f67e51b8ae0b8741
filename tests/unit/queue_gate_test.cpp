// The gate between the setting-changed handler and the teardown of the
// plug-in's queue: teardown waits for every handler that holds the queue, and
// a handler that comes once teardown has begun finds no queue at all.
#include "platform/platform.h"
#include "support/plugin_fixture.h"
#include "tracking/delayed_call_queue.h"
#include "tracking/queue_gate.h"

#include <atomic>

namespace {

class PendingQueueGate : public PluginFixture {};

// What the threads of the test share.
struct Gate {
    AutoResetEvent holding, letGo;
    std::atomic<bool> holderSawQueue{false}, queueStillUsable{false}, tornDown{false};
};

// A handler in the middle of its use of the queue, held there by the test.
void HOSTAPI holdQueue(void* arg)
{
    auto* gate = static_cast<Gate*>(arg);
    QueueUse use;
    gate->holderSawQueue = use.queue() != nullptr;
    gate->holding.signal();
    gate->letGo.wait(WAIT_FOREVER_MS);
    // Still the live queue: with the gate broken this reads freed memory.
    if (use.queue()) gate->queueStillUsable = use.queue()->count() == 0 && use.queue()->isRunning();
}

void HOSTAPI tearDownQueue(void* arg)
{
    closeQueue();
    static_cast<Gate*>(arg)->tornDown = true;
}

TEST_F(PendingQueueGate, TeardownWaitsForAHandlerHoldingTheQueueAndLaterOnesFindNone)
{
    startPlugin();
    Gate gate;
    host.startThread(holdQueue, &gate);
    ASSERT_TRUE(gate.holding.wait(hostclock::isVirtual() ? WAIT_FOREVER_MS : 20000));
    ASSERT_TRUE(gate.holderSawQueue);

    host.startThread(tearDownQueue, &gate);
    wait(1000);
    EXPECT_FALSE(gate.tornDown.load()) << "teardown went on while a handler held the queue";
    {
        QueueUse late;
        EXPECT_EQ(late.queue(), nullptr) << "a handler that comes once teardown has begun must not get the queue";
    }

    gate.letGo.signal();
    wait(1000);  // teardown goes on once the handler has let go
    host.joinThreads();
    EXPECT_TRUE(gate.queueStillUsable.load()) << "the held queue lived until the handler let go of it";
    EXPECT_TRUE(gate.tornDown.load());
    QueueUse after;
    EXPECT_EQ(after.queue(), nullptr);
}

}  // namespace
