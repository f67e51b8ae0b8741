// The few operating-system primitives the plug-in needs. One implementation
// per OS (win32.cpp, posix.cpp); the build picks the file, callers never
// test the platform themselves.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t WAIT_FOREVER_MS = 0xFFFFFFFFu;

// A lock that the thread holding it may enter again; leave as often as entered.
class ReentrantLock {
public:
    ReentrantLock();
    ~ReentrantLock();
    ReentrantLock(const ReentrantLock&) = delete;
    ReentrantLock& operator=(const ReentrantLock&) = delete;
    void enter();
    void leave();

private:
    void* impl_;
};

// An unnamed event that starts unsignalled, keeps one signal until a wait
// consumes it, and then resets itself.
class AutoResetEvent {
public:
    AutoResetEvent();
    ~AutoResetEvent();
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;
    void signal();
    // True when the signal was consumed, false on time-out or failure.
    bool wait(uint32_t timeoutMs);

private:
    void* impl_;
};

// The system's millisecond tick counter; it wraps every 2^32 ms.
uint32_t platformTickCount();
void platformSleep(uint32_t ms);
// Seconds since 1970, UTC.
int64_t platformUnixTime();

// Creates a folder and every missing parent. `path` is in the host's form
// (drive letter, backslashes). True when the folder exists afterwards.
bool platformCreateFolders(const char16_t* path);
// Appends `size` bytes to the file at `path`, creating it; the file is
// opened and closed within the call. False when nothing could be written.
bool platformAppendToFile(const char16_t* path, const void* bytes, size_t size);
// The system's narrow lower-casing, in place.
void platformLowerCase(char* text);

// A 16 x 16 icon with default colours from a library's resources, or null.
void* platformLoadSmallIcon(void* moduleInstance, int resourceId);
void platformDestroyIcon(void* icon);  // null is ignored
