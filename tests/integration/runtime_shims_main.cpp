// The DLL's own runtime pieces, linked into a program of their own as they
// are into the DLL (no threads library beside them): each standard throw
// helper throws std::bad_alloc; exceptions are thrown and caught on many
// threads at once (the unwinder's lock, the per-thread exception state); a
// mutex of the static initialiser and a once-only call hold under a race;
// and a thread's value of a key is handed to the key's destructor when the
// thread ends. Exits nonzero and says what failed.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
typedef intptr_t pthread_mutex_t;
typedef long pthread_once_t;
typedef unsigned pthread_key_t;
int pthread_mutex_lock(pthread_mutex_t* mutex);
int pthread_mutex_unlock(pthread_mutex_t* mutex);
int pthread_once(pthread_once_t* once, void (*function)(void));
int pthread_key_create(pthread_key_t* key, void (*destructor)(void*));
int pthread_setspecific(pthread_key_t key, const void* value);
}

namespace {

int failures = 0;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

// True when `throwing` threw std::bad_alloc (and nothing else).
template <typename Throwing>
bool throwsNoMemory(Throwing throwing)
{
    try {
        throwing();
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

constexpr int THREADS = 8;
constexpr int ROUNDS = 2000;
volatile LONG caught = 0;
pthread_mutex_t counterMutex = -1;  // made at its first lock
long counter = 0;                   // under counterMutex
pthread_once_t once = 0;
volatile LONG onceRuns = 0;
pthread_key_t key;
volatile LONG destroyed = 0;

void runOnce() { InterlockedIncrement(&onceRuns); }
void destroyValue(void* value) { InterlockedExchangeAdd(&destroyed, static_cast<LONG>(reinterpret_cast<intptr_t>(value))); }

DWORD WINAPI racer(void*)
{
    pthread_once(&once, runOnce);
    pthread_setspecific(key, reinterpret_cast<void*>(intptr_t{1}));
    for (int i = 0; i < ROUNDS; ++i) {
        if (throwsNoMemory([] { std::vector<int>().at(3); })) InterlockedIncrement(&caught);
        pthread_mutex_lock(&counterMutex);
        ++counter;
        pthread_mutex_unlock(&counterMutex);
    }
    return 0;
}

}  // namespace

int main()
{
    check(throwsNoMemory([] { std::vector<int>().at(1); }), "out of range throws bad_alloc");
    check(throwsNoMemory([] { std::string("abc").substr(9); }), "a formatted out of range throws bad_alloc");
    check(throwsNoMemory([] { std::vector<int>().reserve(~size_t{0} / 2); }), "a length error throws bad_alloc");
    check(throwsNoMemory([] { throw std::bad_alloc(); }), "bad_alloc itself");

    check(pthread_key_create(&key, destroyValue) == 0, "a key is made");
    HANDLE threads[THREADS];
    for (HANDLE& thread : threads) thread = CreateThread(nullptr, 0, racer, nullptr, 0, nullptr);
    WaitForMultipleObjects(THREADS, threads, TRUE, INFINITE);
    for (HANDLE thread : threads) CloseHandle(thread);

    check(caught == THREADS * ROUNDS, "every thread caught every throw");
    check(counter == THREADS * ROUNDS, "the mutex made at first use excluded");
    check(onceRuns == 1, "the once-only call ran once");
    check(destroyed == THREADS, "each ended thread's value reached the destructor");
    std::printf("%d passed, %d failed\n", failures ? 0 : 1, failures ? 1 : 0);
    return failures ? 1 : 0;
}
