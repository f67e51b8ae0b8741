// The few threads functions the C++ runtime itself calls (its exception
// memory pool, the unwinder's tables, thread-local storage for the exception
// being handled), for the DLL alone, made of critical sections and the
// system's thread-local slots. The threads library that would otherwise
// supply them weighs 31 KB and carries far more than these. Only what the
// runtime's objects ask for is here, with the types its headers give them.
#include <windows.h>

#include <cerrno>
#include <cstdint>

extern "C" {

typedef intptr_t pthread_mutex_t;  // a CRITICAL_SECTION*, or -1 for one made at first use
typedef unsigned pthread_mutexattr_t;
typedef long pthread_once_t;  // 0 not run, 1 running, 2 done
typedef unsigned pthread_key_t;

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes);
int pthread_mutex_destroy(pthread_mutex_t* mutex);
int pthread_mutex_lock(pthread_mutex_t* mutex);
int pthread_mutex_unlock(pthread_mutex_t* mutex);
int pthread_once(pthread_once_t* once, void (*function)(void));
int pthread_key_create(pthread_key_t* key, void (*destructor)(void*));
void* pthread_getspecific(pthread_key_t key);
int pthread_setspecific(pthread_key_t key, const void* value);

}  // extern "C"

namespace {

constexpr pthread_mutex_t MADE_AT_FIRST_USE = -1;  // the runtime's static initialiser
constexpr long ONCE_RUNNING = 1, ONCE_DONE = 2;
constexpr int MAX_KEYS = 4;  // the runtime makes one

// From the process heap, not the C++ runtime's, which may be what is out of
// memory while the exception pool takes its lock.
CRITICAL_SECTION* newSection()
{
    auto* section = static_cast<CRITICAL_SECTION*>(HeapAlloc(GetProcessHeap(), 0, sizeof(CRITICAL_SECTION)));
    if (section) InitializeCriticalSection(section);
    return section;
}

void deleteSection(CRITICAL_SECTION* section)
{
    DeleteCriticalSection(section);
    HeapFree(GetProcessHeap(), 0, section);
}

// A mutex of the static initialiser gets its section at its first lock; of
// two threads that race to make it, one keeps its own.
CRITICAL_SECTION* sectionOf(pthread_mutex_t* mutex)
{
    auto* slot = reinterpret_cast<volatile LONG*>(mutex);
    LONG current = *slot;
    if (current != static_cast<LONG>(MADE_AT_FIRST_USE)) return reinterpret_cast<CRITICAL_SECTION*>(current);
    CRITICAL_SECTION* made = newSection();
    if (!made) return nullptr;
    const LONG before = InterlockedCompareExchange(slot, reinterpret_cast<LONG>(made), current);
    if (before == current) return made;
    deleteSection(made);
    return reinterpret_cast<CRITICAL_SECTION*>(before);
}

// Each key's destructor, run for a thread's value when the thread ends.
struct Key {
    DWORD slot;
    void (*destructor)(void*);
};
Key keys[MAX_KEYS];
volatile LONG keyCount = 0;

void NTAPI endThreadValues(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_THREAD_DETACH) return;
    for (LONG i = 0; i < keyCount; ++i) {
        void* value = TlsGetValue(keys[i].slot);
        if (!value || !keys[i].destructor) continue;
        TlsSetValue(keys[i].slot, nullptr);
        keys[i].destructor(value);
    }
}

}  // namespace

// Called by the system for every thread that ends while the library is loaded.
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK kestrineThreadEndCallback =
    endThreadValues;

extern "C" {

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t*)
{
    CRITICAL_SECTION* section = newSection();
    if (!section) return ENOMEM;
    *mutex = reinterpret_cast<pthread_mutex_t>(section);
    return 0;
}

int pthread_mutex_destroy(pthread_mutex_t* mutex)
{
    if (*mutex != MADE_AT_FIRST_USE && *mutex != 0) deleteSection(reinterpret_cast<CRITICAL_SECTION*>(*mutex));
    *mutex = MADE_AT_FIRST_USE;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    CRITICAL_SECTION* section = sectionOf(mutex);
    if (!section) return ENOMEM;
    EnterCriticalSection(section);
    return 0;
}

int pthread_mutex_unlock(pthread_mutex_t* mutex)
{
    if (*mutex == MADE_AT_FIRST_USE || *mutex == 0) return EPERM;
    LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(*mutex));
    return 0;
}

int pthread_once(pthread_once_t* once, void (*function)(void))
{
    auto* state = reinterpret_cast<volatile LONG*>(once);
    if (*state == ONCE_DONE) return 0;
    if (InterlockedCompareExchange(state, ONCE_RUNNING, 0) == 0) {
        function();
        InterlockedExchange(state, ONCE_DONE);
        return 0;
    }
    while (*state != ONCE_DONE) Sleep(0);  // another thread runs it: a few instructions' wait
    return 0;
}

int pthread_key_create(pthread_key_t* key, void (*destructor)(void*))
{
    const LONG index = InterlockedIncrement(&keyCount) - 1;
    if (index >= MAX_KEYS) {
        InterlockedDecrement(&keyCount);
        return EAGAIN;
    }
    const DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES) {
        keys[index] = {slot, nullptr};  // stays, never found: no thread has a value in it
        return EAGAIN;
    }
    keys[index] = {slot, destructor};
    *key = slot;
    return 0;
}

void* pthread_getspecific(pthread_key_t key) { return TlsGetValue(key); }

int pthread_setspecific(pthread_key_t key, const void* value)
{
    return TlsSetValue(key, const_cast<void*>(value)) ? 0 : EINVAL;
}

}  // extern "C"
