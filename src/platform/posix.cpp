// POSIX implementation of the platform primitives, for the native build.
// When a simulated host installs a clock, the tick count, event waits and
// sleeps follow it; otherwise they use the monotonic clock. The file, folder,
// lock and event primitives reach the system through a table a test can
// override (systemCalls below).
#include "platform/platform.h"

#include "host/utf8.h"
#include "platform/seams.h"
#include "platform/system_calls.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<const ClockHooks*> installedClock{nullptr};

struct EventState {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
};

// Where drive letters and UNC shares land; empty: the environment, then the
// current directory. Set by a simulator while no plug-in thread runs, read by
// the worker, hence the lock.
std::mutex driveRootMutex;
std::string driveRoot;

std::string driveRootFolder()
{
    {
        std::lock_guard<std::mutex> guard(driveRootMutex);
        if (!driveRoot.empty()) return driveRoot + "/";
    }
    const char* fromEnvironment = std::getenv("KESTRINE_DRIVE_ROOT");
    return fromEnvironment && *fromEnvironment ? std::string(fromEnvironment) + "/" : std::string();
}

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The host's path form mapped onto the POSIX file system, as UTF-8 with
// forward slashes: "X:\rest" is "<root>/X_drive/rest" (the letter upper-cased,
// as Windows ignores its case), "\\server\share\rest" is "<root>/UNC/server/share/rest";
// any other path keeps its place and only has its backslashes turned.
// `drive`, when given, receives the folder standing for the drive or share.
std::string posixPath(const char16_t* path, std::string* drive = nullptr)
{
    std::string out;
    if (isAsciiLetter(path[0]) && path[1] == u':') {
        char letter = static_cast<char>(path[0] & ~0x20);
        out = driveRootFolder() + letter + "_drive";
        if (drive) *drive = out;
        path += 2;
        if (*path && *path != u'\\' && *path != u'/') out += '/';
    } else if (path[0] == u'\\' && path[1] == u'\\') {
        out = driveRootFolder() + "UNC";
        if (drive) *drive = out;
        ++path;  // the second backslash becomes the separator after "UNC"
    }
    for (const char16_t* p = path; *p; ++p) {
        uint32_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        // An unpaired surrogate keeps its own three bytes: two paths that
        // differ only there stay two files.
        appendUtf8(out, c == '\\' ? '/' : c);
    }
    return out;
}

bool isFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ---- System calls ----
// Every call the file, folder, lock and event primitives make goes through
// a row of this table (system_calls.h), so that a test can make it fail the
// way the system would. The rows and their signatures:
//   "open"         int (const char* path, int flags, mode_t mode)
//   "fstat"        int (int fd, struct stat* info)
//   "write"        ssize_t (int fd, const void* bytes, size_t size)
//   "ftruncate"    int (int fd, off_t size)
//   "close"        int (int fd)
//   "mkdir"        int (const char* path, mode_t mode)
//   "pread"        ssize_t (int fd, void* buffer, size_t size, off_t offset)
//   "rename"       int (const char* from, const char* to)
//   "unlink"       int (const char* path)
//   "createLock"   void* (): a new std::recursive_mutex, null when there is none
//   "createEvent"  void* (): a new event's state, null when there is none
typedef int (*OpenCall)(const char* path, int flags, mode_t mode);
typedef int (*FstatCall)(int fd, struct stat* info);
typedef ssize_t (*WriteCall)(int fd, const void* bytes, size_t size);
typedef int (*FtruncateCall)(int fd, off_t size);
typedef int (*CloseCall)(int fd);
typedef int (*MkdirCall)(const char* path, mode_t mode);
typedef ssize_t (*PreadCall)(int fd, void* buffer, size_t size, off_t offset);
typedef int (*RenameCall)(const char* from, const char* to);
typedef int (*UnlinkCall)(const char* path);
typedef void* (*CreateCall)();

int openFile(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }  // open itself is variadic
void* createLock() { return new (std::nothrow) std::recursive_mutex; }
void* createEvent() { return new (std::nothrow) EventState; }

enum SystemCallRow { CALL_OPEN, CALL_FSTAT, CALL_WRITE, CALL_FTRUNCATE, CALL_CLOSE, CALL_MKDIR, CALL_CREATE_LOCK,
                     CALL_CREATE_EVENT, CALL_PREAD, CALL_RENAME, CALL_UNLINK, CALL_COUNT };

// In the order of SystemCallRow.
SystemCall systemCalls[CALL_COUNT] = {
    {"open", erased<OpenCall>(openFile), {erased<OpenCall>(openFile)}},
    {"fstat", erased<FstatCall>(fstat), {erased<FstatCall>(fstat)}},
    {"write", erased<WriteCall>(write), {erased<WriteCall>(write)}},
    {"ftruncate", erased<FtruncateCall>(ftruncate), {erased<FtruncateCall>(ftruncate)}},
    {"close", erased<CloseCall>(close), {erased<CloseCall>(close)}},
    {"mkdir", erased<MkdirCall>(mkdir), {erased<MkdirCall>(mkdir)}},
    {"createLock", erased<CreateCall>(createLock), {erased<CreateCall>(createLock)}},
    {"createEvent", erased<CreateCall>(createEvent), {erased<CreateCall>(createEvent)}},
    {"pread", erased<PreadCall>(pread), {erased<PreadCall>(pread)}},
    {"rename", erased<RenameCall>(std::rename), {erased<RenameCall>(std::rename)}},
    {"unlink", erased<UnlinkCall>(unlink), {erased<UnlinkCall>(unlink)}},
};

template <typename Function>
Function systemCall(SystemCallRow row)
{
    return currentSystemCall<Function>(systemCalls[row]);
}

int osOpen(const char* path, int flags, mode_t mode) { return systemCall<OpenCall>(CALL_OPEN)(path, flags, mode); }
int osFstat(int fd, struct stat* info) { return systemCall<FstatCall>(CALL_FSTAT)(fd, info); }
ssize_t osWrite(int fd, const void* bytes, size_t size) { return systemCall<WriteCall>(CALL_WRITE)(fd, bytes, size); }
int osFtruncate(int fd, off_t size) { return systemCall<FtruncateCall>(CALL_FTRUNCATE)(fd, size); }
int osClose(int fd) { return systemCall<CloseCall>(CALL_CLOSE)(fd); }
int osMkdir(const char* path, mode_t mode) { return systemCall<MkdirCall>(CALL_MKDIR)(path, mode); }
void* osCreateLock() { return systemCall<CreateCall>(CALL_CREATE_LOCK)(); }
void* osCreateEvent() { return systemCall<CreateCall>(CALL_CREATE_EVENT)(); }
ssize_t osPread(int fd, void* buffer, size_t size, off_t offset)
{
    return systemCall<PreadCall>(CALL_PREAD)(fd, buffer, size, offset);
}
int osRename(const char* from, const char* to) { return systemCall<RenameCall>(CALL_RENAME)(from, to); }
int osUnlink(const char* path) { return systemCall<UnlinkCall>(CALL_UNLINK)(path); }

// A file to read: a regular file only (a FIFO without a writer must fail,
// not wait). -1 for anything else.
int openForReading(const char16_t* path, struct stat& info)
{
    int fd = osOpen(posixPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
    if (fd < 0) return -1;
    if (osFstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        osClose(fd);
        return -1;
    }
    return fd;
}

// The whole of `size` bytes written at the descriptor's place; false on a
// failed or short write.
bool writeAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t written = osWrite(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

SystemCall* platformSystemCallTable(size_t& count)
{
    count = CALL_COUNT;
    return systemCalls;
}

void platformInstallClock(const ClockHooks* hooks) { installedClock.store(hooks); }

static_assert(sizeof(std::mutex) <= PlatformMutex::STORAGE_SIZE && alignof(std::mutex) <= 8,
              "a std::mutex fits a PlatformMutex");

// Entries of this thread that found a lock held by another: what the
// benchmarks count of a handler's waits. One try first, which costs nothing
// next to the lock itself.
thread_local uint64_t lockWaitsOfThisThread = 0;

template <typename Lock>
void enterCounting(Lock& lock)
{
    if (lock.try_lock()) return;
    ++lockWaitsOfThisThread;
    lock.lock();
}

uint64_t platformLockWaitsOnThisThread() { return lockWaitsOfThisThread; }

PlatformMutex::PlatformMutex() { new (storage_) std::mutex; }
PlatformMutex::~PlatformMutex() { std::launder(reinterpret_cast<std::mutex*>(storage_))->~mutex(); }
void PlatformMutex::lock() { enterCounting(*std::launder(reinterpret_cast<std::mutex*>(storage_))); }
void PlatformMutex::unlock() { std::launder(reinterpret_cast<std::mutex*>(storage_))->unlock(); }

// A lock or an event that could not be created has no state: a lock says so
// through created(), an event's signal does nothing and its waits fail.
ReentrantLock::ReentrantLock() : impl_(osCreateLock()) {}
ReentrantLock::~ReentrantLock() { delete static_cast<std::recursive_mutex*>(impl_); }
bool ReentrantLock::created() const { return impl_ != nullptr; }

void ReentrantLock::enter()
{
    if (impl_) enterCounting(*static_cast<std::recursive_mutex*>(impl_));
}

void ReentrantLock::leave()
{
    if (impl_) static_cast<std::recursive_mutex*>(impl_)->unlock();
}

AutoResetEvent::AutoResetEvent() : impl_(osCreateEvent()) {}
AutoResetEvent::~AutoResetEvent() { delete static_cast<EventState*>(impl_); }

void AutoResetEvent::signal()
{
    auto* state = static_cast<EventState*>(impl_);
    if (!state) return;
    if (const ClockHooks* clock = installedClock.load()) {
        clock->setFlag(clock->context, &state->signalled);
        return;
    }
    std::lock_guard<std::mutex> guard(state->mutex);
    state->signalled = true;
    state->changed.notify_one();
}

bool AutoResetEvent::wait(uint32_t timeoutMs)
{
    auto* state = static_cast<EventState*>(impl_);
    if (!state) return false;
    if (const ClockHooks* clock = installedClock.load())
        return clock->waitFlag(clock->context, &state->signalled, timeoutMs);
    std::unique_lock<std::mutex> guard(state->mutex);
    auto isSignalled = [state] { return state->signalled; };
    if (timeoutMs == WAIT_FOREVER_MS)
        state->changed.wait(guard, isSignalled);
    else if (!state->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), isSignalled))
        return false;
    state->signalled = false;
    return true;
}

uint32_t platformTickCount()
{
    if (const ClockHooks* clock = installedClock.load()) return clock->tickCount(clock->context);
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

int64_t platformUnixTime()
{
    const ClockHooks* clock = installedClock.load();
    if (clock && clock->unixTime) return clock->unixTime(clock->context);
    return static_cast<int64_t>(std::time(nullptr));
}

void platformSleep(uint32_t ms)
{
    if (const ClockHooks* clock = installedClock.load()) {
        clock->sleep(clock->context, ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool platformCreateFolders(const char16_t* path)
{
    std::string folder = posixPath(path);
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        osMkdir(folder.substr(0, slash).c_str(), 0777);
    osMkdir(folder.c_str(), 0777);
    return isFolder(folder);
}

bool platformAppendToFile(const char16_t* path, const void* bytes, size_t size, bool* partLeft)
{
    if (partLeft) *partLeft = false;
    // A drive is always there on Windows, so its folder is made on demand,
    // also for a file right at the top of the drive.
    std::string drive;
    std::string file = posixPath(path, &drive);
    if (!drive.empty()) osMkdir(drive.c_str(), 0777);
    // Non-blocking: a path naming a FIFO without a reader must fail, not wait.
    int fd = osOpen(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return false;
    struct stat before;
    const bool sized = osFstat(fd, &before) == 0;
    const char* next = static_cast<const char*>(bytes);
    size_t left = size;
    while (left > 0) {
        ssize_t written = osWrite(fd, next, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        next += written;
        left -= static_cast<size_t>(written);
    }
    // Half a line (a full disk, a size limit) would glue the next line to
    // it: cut the file back to where this one began. Only regular files
    // have a size to go back to.
    const bool cutShort = left > 0 && left < size;
    bool cutBack = false;
    if (cutShort && sized && S_ISREG(before.st_mode)) {
        int result;
        while ((result = osFtruncate(fd, before.st_size)) != 0 && errno == EINTR) continue;
        cutBack = result == 0;
    }
    if (partLeft) *partLeft = cutShort && !cutBack;
    // A failed close may have lost bytes the write took (a network file
    // system reports a late write error only here): not a line that landed.
    const bool closed = osClose(fd) == 0;
    return left == 0 && closed;
}

bool platformFileSize(const char16_t* path, uint64_t* size)
{
    struct stat info;
    int fd = openForReading(path, info);
    if (fd < 0) return false;
    osClose(fd);
    if (size) *size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool platformReadFile(const char16_t* path, uint64_t offset, void* buffer, size_t size, size_t* read)
{
    if (read) *read = 0;
    struct stat info;
    int fd = openForReading(path, info);
    if (fd < 0) return false;
    size_t got = 0;
    bool failed = false;
    while (got < size) {
        ssize_t n = osPread(fd, static_cast<char*>(buffer) + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    osClose(fd);
    if (read) *read = got;
    return !failed;
}

bool platformReplaceFile(const char16_t* path, const void* bytes, size_t size)
{
    std::string drive;
    const std::string file = posixPath(path, &drive);
    if (!drive.empty()) osMkdir(drive.c_str(), 0777);
    const std::string fresh = file + ".kestrine-new";
    int fd = osOpen(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return false;
    struct stat info;
    // Only a file of its own: a FIFO or a device by that name is no place for the bytes.
    bool whole = osFstat(fd, &info) == 0 && S_ISREG(info.st_mode) && writeAll(fd, static_cast<const char*>(bytes), size);
    // A failed close may have lost bytes (a late write error): not written.
    whole = osClose(fd) == 0 && whole;
    if (whole && osRename(fresh.c_str(), file.c_str()) == 0) return true;
    osUnlink(fresh.c_str());
    return false;
}

bool platformMoveFile(const char16_t* from, const char16_t* to)
{
    return osRename(posixPath(from).c_str(), posixPath(to).c_str()) == 0;
}

bool platformDeleteFile(const char16_t* path)
{
    const std::string file = posixPath(path);
    if (isFolder(file)) return false;
    return osUnlink(file.c_str()) == 0 || errno == ENOENT;
}

void platformLowerCase(char* text)
{
    for (; *text; ++text) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

// Resources exist only in the Windows library.
void* platformLoadSmallIcon(void*, int) { return nullptr; }
void platformDestroyIcon(void*) {}

void platformSetDriveRoot(const char* folder)
{
    std::lock_guard<std::mutex> guard(driveRootMutex);
    driveRoot = folder ? folder : "";
    while (driveRoot.size() > 1 && driveRoot.back() == '/') driveRoot.pop_back();
}

size_t platformFileSystemPath(const char16_t* path, char* out, size_t size)
{
    std::string mapped = posixPath(path);
    if (out && size > 0) std::snprintf(out, size, "%s", mapped.c_str());
    return mapped.size();
}

// No windows here: the relay window is a stand-in (seams.h), its procedure
// called by the sender.
void* platformCreateRelayWindow(void*, const char16_t*, PlatformWindowProc proc)
{
    return proc ? new (std::nothrow) StandInWindow{proc} : nullptr;
}

void platformDestroyWindow(void* window) { delete static_cast<StandInWindow*>(window); }

intptr_t platformSendMessage(void* window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    PlatformWindowProc proc = window ? static_cast<StandInWindow*>(window)->proc : nullptr;
    return proc ? proc(window, message, wParam, lParam) : 0;
}

intptr_t platformDefaultWindowProc(void*, unsigned, uintptr_t, intptr_t) { return 0; }

// Windows' stock colours of button faces and window text.
uint32_t platformSystemColour(int index)
{
    switch (index) {
    case 15: return 0xF0F0F0;
    case 8: return 0x000000;
    default: return 0;
    }
}

void platformPinLibrary() {}
