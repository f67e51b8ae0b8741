// The platform layer's seams for the simulated host and the tests, and
// for nothing else: a virtual clock in place of real time, where the native
// build's drives lie, the native build's stand-in for a window, and the
// system calls a test may replace to inject faults. The plug-in itself never
// includes this header.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>

// Native build only: lets a simulated host drive the plug-in's tick count,
// timed waits and sleeps from a virtual clock instead of real time.
struct ClockHooks {
    void* context;
    uint32_t (*tickCount)(void* context);
    // Waits until *signalled is set (then clears it and returns true) or until
    // `timeoutMs` of clock time have passed (returns false). The flag belongs
    // to one event and is only read or written inside these two hooks.
    bool (*waitFlag)(void* context, bool* signalled, uint32_t timeoutMs);
    void (*setFlag)(void* context, bool* signalled);
    void (*sleep)(void* context, uint32_t ms);
    // Seconds since 1970 (UTC) on the clock; null keeps the real time.
    int64_t (*unixTime)(void* context);
};

// Null goes back to real time. Install before any event is waited on.
void platformInstallClock(const ClockHooks* hooks);

// Native build: how many times the calling thread found one of the plug-in's
// locks (the queue's, or a PlatformMutex) held by another thread when it
// entered it. The Windows build counts nothing and answers 0.
uint64_t platformLockWaitsOnThisThread();

// Paths stay in the host's form everywhere in the plug-in; the native build
// maps them onto the POSIX file system at this edge: "X:\rest" is
// "<root>/X_drive/rest" (letter upper-cased), "\\server\share\rest" is
// "<root>/UNC/server/share/rest", any other path only has its backslashes
// turned. <root> is the folder set here, else the environment variable
// KESTRINE_DRIVE_ROOT, else the current directory. Null or "" goes back to
// that default. The Windows build uses paths as they are and ignores this.
void platformSetDriveRoot(const char* folder);
// The file-system path that `path` names, UTF-8, cut to fit `size` bytes with
// its terminator. Returns the whole length, so a caller can tell it was cut.
size_t platformFileSystemPath(const char16_t* path, char* out, size_t size);

// Native build: there are no windows, so a window is a stand-in whose first
// field is its procedure; its handle is the stand-in's address, and so the
// address of a pointer to the procedure. platformSendMessage calls through
// it on the sending thread. The plug-in's relay window is one, and so is
// every popup window of the simulated host's popup companion, which the
// plug-in sends its messages to in the same way.
struct StandInWindow {
    PlatformWindowProc proc;  // first: the handle points at it
};

// The system calls behind the file, folder, lock and event primitives, by
// name, one table per platform file (its names are the system's own:
// "write" in posix.cpp, "WriteFile" in win32.cpp; each file lists its rows
// and their signatures). A test puts a stand-in of the row's signature in
// place of one to make it fail as the system would, and calls through to the
// system's own for the calls it lets pass. A replacement takes effect from
// the next call, on every thread; a stand-in must stay callable until no
// thread can still be inside it.
typedef void (*PlatformSystemCall)();
// Puts `replacement` in place of the named call; null puts the system's own
// back. False, with nothing changed, for a name the table does not have.
bool platformSetSystemCall(const char* name, PlatformSystemCall replacement);
// The system's own function of the named call, null for an unknown name.
PlatformSystemCall platformOriginalSystemCall(const char* name);
// The name after `name` in the table, the first for null; null after the last.
const char* platformNextSystemCall(const char* name);
// Every call back to the system's own.
void platformRestoreSystemCalls();
