// POSIX implementation of the platform primitives, for the native build.
// When a simulated host installs a clock, the tick count, event waits and
// sleeps follow it; otherwise they use the monotonic clock.
#include "platform/clock_hooks.h"
#include "platform/platform.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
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

// The host's path form (backslashes) mapped onto the POSIX file system as
// UTF-8 with forward slashes.
std::string posixPath(const char16_t* path)
{
    std::string out;
    for (const char16_t* p = path; *p; ++p) {
        uint32_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (c == '\\') c = '/';
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool isFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void platformInstallClock(const ClockHooks* hooks) { installedClock.store(hooks); }

ReentrantLock::ReentrantLock() : impl_(new std::recursive_mutex) {}
ReentrantLock::~ReentrantLock() { delete static_cast<std::recursive_mutex*>(impl_); }
void ReentrantLock::enter() { static_cast<std::recursive_mutex*>(impl_)->lock(); }
void ReentrantLock::leave() { static_cast<std::recursive_mutex*>(impl_)->unlock(); }

AutoResetEvent::AutoResetEvent() : impl_(new EventState) {}
AutoResetEvent::~AutoResetEvent() { delete static_cast<EventState*>(impl_); }

void AutoResetEvent::signal()
{
    auto* state = static_cast<EventState*>(impl_);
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
        mkdir(folder.substr(0, slash).c_str(), 0777);
    mkdir(folder.c_str(), 0777);
    return isFolder(folder);
}

bool platformAppendToFile(const char16_t* path, const void* bytes, size_t size)
{
    int fd = open(posixPath(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const char* next = static_cast<const char*>(bytes);
    bool complete = true;
    while (size > 0) {
        ssize_t written = write(fd, next, size);
        if (written <= 0) {
            complete = false;
            break;
        }
        next += written;
        size -= static_cast<size_t>(written);
    }
    close(fd);
    return complete;
}

void platformLowerCase(char* text)
{
    for (; *text; ++text) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

// Resources exist only in the Windows library.
void* platformLoadSmallIcon(void*, int) { return nullptr; }
void platformDestroyIcon(void*) {}
