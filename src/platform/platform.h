// The few operating-system primitives the plug-in needs. One implementation
// per OS (win32.cpp, posix.cpp); the build picks the file, callers never
// test the platform themselves.
#pragma once

#include "host/host_api.h"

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
    // False when the system had no lock to give. Such a lock excludes
    // nothing (enter and leave do nothing), so its owner must not use it.
    bool created() const;
    void enter();
    void leave();

private:
    void* impl_;
};

// A plain lock for state of the plug-in's own (not to be entered again by
// its holder), usable as a std::mutex is (lock, unlock, std::lock_guard).
// It lives in place, takes nothing from the heap and cannot fail: a
// critical section on Windows, which every Windows version the host runs on
// has, so the library needs no threads library for it.
class PlatformMutex {
public:
    PlatformMutex();
    ~PlatformMutex();
    PlatformMutex(const PlatformMutex&) = delete;
    PlatformMutex& operator=(const PlatformMutex&) = delete;
    void lock();
    void unlock();

    static constexpr size_t STORAGE_SIZE = 48;  // bytes; each implementation asserts its lock fits

private:
    alignas(8) unsigned char storage_[STORAGE_SIZE];
};

// An unnamed event that starts unsignalled, keeps one signal until a wait
// consumes it, and then resets itself. One the system could not create
// ignores signals and fails every wait at once.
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
// Appends `size` bytes at the end of the file at `path`, creating it; the
// file is opened and closed within the call and stays shared for reading and
// writing. The bytes land whole or not at all: after a short or failed write
// the file is cut back to its size before the call. False unless all landed
// and the file closed cleanly. `partLeft`, when given, says whether a failed
// call may have left some of the bytes in the file after all (the file could
// not be cut back, or its size was unknown): what comes next follows them.
bool platformAppendToFile(const char16_t* path, const void* bytes, size_t size, bool* partLeft = nullptr);
// The size of the file at `path`; false when there is no file to read there
// (nothing, a folder, a device).
bool platformFileSize(const char16_t* path, uint64_t* size);
// Reads up to `size` bytes from `offset` of the file at `path` into
// `buffer`, the file opened and closed within the call and shared for
// reading and writing; `*read` says how many came (0 at its end). False when
// there is no file to read there or the read failed.
bool platformReadFile(const char16_t* path, uint64_t offset, void* buffer, size_t size, size_t* read);
// Puts `size` bytes in the file at `path` in place of what it held, never
// leaving a cut file: they go to a file of their own beside it (its name
// with ".kestrine-new" behind) which takes the file's place only once every
// byte is written and the file is closed. False on any failure, and then the
// file at `path` is as it was and the temporary file is gone.
bool platformReplaceFile(const char16_t* path, const void* bytes, size_t size);
// Moves the file at `from` to `to`, in place of a file there. False when it
// could not, and then both are as they were.
bool platformMoveFile(const char16_t* from, const char16_t* to);
// Deletes the file at `path`; true when no file is there afterwards.
bool platformDeleteFile(const char16_t* path);
// The system's narrow lower-casing, in place.
void platformLowerCase(char* text);

// Keeps the library holding this code mapped until the process ends (the
// system's pin), for a thread of ours that outlives shutdown. Native: nothing
// to do, the code is part of the program.
void platformPinLibrary();

// A 16 x 16 icon with default colours from a library's resources, or null.
void* platformLoadSmallIcon(void* moduleInstance, int resourceId);
void platformDestroyIcon(void* icon);  // null is ignored

// Windows for the popups: the plug-in's hidden relay window, and messages to
// the popup companion's windows. A window procedure has the system's window
// calling convention. The native build has no windows: there a window is the
// address of a pointer to its procedure, and a message sent to it is that
// procedure called on the sending thread.
typedef intptr_t(HOSTAPI_WINDOW* PlatformWindowProc)(void* window, unsigned message, uintptr_t wParam,
                                                           intptr_t lParam);
// A hidden tool window of class "static", named `name`, owned by the calling
// thread, with `proc` in place of the class's procedure. Null on failure.
void* platformCreateRelayWindow(void* moduleInstance, const char16_t* name, PlatformWindowProc proc);
// Destroys a window of platformCreateRelayWindow, on its thread; null is ignored.
void platformDestroyWindow(void* window);
// Sends synchronously and returns the answer; 0 for a null window.
intptr_t platformSendMessage(void* window, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t platformDefaultWindowProc(void* window, unsigned message, uintptr_t wParam, intptr_t lParam);
// The system colour `index` (0x00BBGGRR) as it is now.
uint32_t platformSystemColour(int index);
