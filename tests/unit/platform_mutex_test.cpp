// The platform's plain mutex: threads that count under it lose no count,
// and a global one is usable from the moment the library has loaded, as the
// plug-in's own locks are (ThreadSanitizer watches the native build).
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

PlatformMutex globalMutex;  // made as the program loads, like the plug-in's
long globalCount = 0;       // under globalMutex

TEST(PlatformMutex, ThreadsCountingUnderItLoseNothing)
{
    struct Case {
        const char* name;
        PlatformMutex* mutex;
    };
    PlatformMutex local;
    const Case cases[] = {{"a global one", &globalMutex}, {"one of a function", &local}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr int THREADS = 8, ROUNDS = 20000;
        globalCount = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < ROUNDS; ++i) {
                    std::lock_guard<PlatformMutex> guard(*c.mutex);
                    globalCount = globalCount + 1;  // a read and a write: a lost update shows
                }
            });
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(globalCount, THREADS * ROUNDS);
    }
}

}  // namespace
