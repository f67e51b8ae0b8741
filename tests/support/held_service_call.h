// A service call of the plug-in's worker that does not return until the test
// says so, and a record of the services the plug-in asks for: the tools of
// the tests that shut the host down under a busy worker.
#pragma once

#include "host/sim_host.h"
#include "platform/platform.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The events are the platform's, so that on the virtual clock a worker held
// here counts as waiting and time can go on around it.
struct HeldCall {
    AutoResetEvent entered, release;
    std::atomic<bool> returned{false};
};

// Holds the first call of `service` made off the host's main thread that
// `matches` accepts (any, without it), until `held.release` is signalled;
// every other call goes through to the service as it was.
inline void holdWorkerIn(SimHost& host, const char* service, HeldCall& held,
                         std::function<bool(LParam)> matches = {})
{
    ServiceFn original = host.services.find(service);
    auto armed = std::make_shared<std::atomic<bool>>(true);
    host.services.create(service, [&host, &held, original, matches, armed](WParam w, LParam l) -> intptr_t {
        bool hold = !host.onMainThread() && (!matches || matches(l)) && armed->exchange(false);
        if (hold) {
            held.entered.signal();
            held.release.wait(WAIT_FOREVER_MS);
        }
        intptr_t result = original ? original(w, l) : 0;
        if (hold) held.returned = true;
        return result;
    });
}

// The names of the services the plug-in calls or asks for, from construction
// until `calls()` is read.
class CallRecorder {
public:
    explicit CallRecorder(SimHost& host) : host_(host)
    {
        host_.services.watchCalls([this](const std::string& name) {
            std::lock_guard<std::mutex> guard(mutex_);
            calls_.push_back(name);
        });
    }
    ~CallRecorder() { host_.services.watchCalls(nullptr); }
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    std::vector<std::string> calls()
    {
        host_.services.watchCalls(nullptr);
        std::lock_guard<std::mutex> guard(mutex_);
        return calls_;
    }

private:
    SimHost& host_;
    std::mutex mutex_;
    std::vector<std::string> calls_;
};
