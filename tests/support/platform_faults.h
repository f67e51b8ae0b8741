// Faults of the platform layer's system calls, said the same way on every
// platform: which operation fails, and from which call on. The stand-ins put
// into the platform's table (platform/seams.h) have the system's own
// signatures and fail as the system does, so the code under test meets what
// it would meet on a full disk, a locked folder or a system out of handles.
#pragma once

#include "platform/seams.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace platformfaults {

enum Operation {
    OPEN_FILE,     // opening (creating) the file to append to
    FILE_SIZE,     // learning its size before the write
    WRITE_FILE,    // the write: the disk takes `room` bytes more, then is full
    CUT_FILE,      // cutting the file back after a write that stopped part-way
    CLOSE_FILE,    // closing it: the handle goes, and the system reports an error
    MAKE_FOLDER,   // making one folder
    CREATE_EVENT,  // the system object of an AutoResetEvent
    CREATE_LOCK,   // the system object of a ReentrantLock
    READ_FILE,     // reading a file: the device reports an error
    MOVE_FILE,     // moving a file in place of another
    DELETE_FILE,   // deleting a file
    OPERATION_COUNT
};

struct Fault {
    Operation operation;
    int passing = 0;  // calls that still go through; every later one fails
    size_t room = 0;  // WRITE_FILE: bytes that still land before the disk is full
};

// What the stand-ins read; one set of faults at a time.
struct State {
    std::atomic<bool> armed[OPERATION_COUNT];
    std::atomic<int> passing[OPERATION_COUNT];
    std::atomic<size_t> room{0};
    std::atomic<int> faultsMet{0};
};

inline State& state()
{
    static State shared;
    return shared;
}

// True when this call of `operation` is to meet its fault; counts it.
inline bool meetsFault(Operation operation)
{
    State& s = state();
    if (!s.armed[operation].load()) return false;
    int left = s.passing[operation].load();
    while (left > 0)
        if (s.passing[operation].compare_exchange_weak(left, left - 1)) return false;
    ++s.faultsMet;
    return true;
}

// How much of a write of `size` bytes lands on the faulty disk: all of it
// while there is room, what room is left, then nothing.
inline size_t landing(size_t size)
{
    size_t room = state().room.load();
    size_t taken = size < room ? size : room;
    state().room -= taken;
    return taken;
}

template <typename Function>
Function original(const char* name)
{
    return reinterpret_cast<Function>(platformOriginalSystemCall(name));
}

template <typename Function>
PlatformSystemCall erased(Function function)
{
    return reinterpret_cast<PlatformSystemCall>(function);
}

struct StandIn {
    Operation operation;
    const char* name;  // the row of the platform's table
    PlatformSystemCall function;
};

#ifdef _WIN32

inline HANDLE WINAPI failingCreateFileW(const wchar_t* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                                        DWORD disposition, DWORD attributes, HANDLE model)
{
    if (!meetsFault(OPEN_FILE))
        return original<decltype(&CreateFileW)>("CreateFileW")(path, access, share, security, disposition, attributes,
                                                               model);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
}

inline BOOL WINAPI failingGetFileSizeEx(HANDLE file, LARGE_INTEGER* size)
{
    if (!meetsFault(FILE_SIZE)) return original<decltype(&GetFileSizeEx)>("GetFileSizeEx")(file, size);
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

// A full disk takes what fits and fails the write.
inline BOOL WINAPI fillingWriteFile(HANDLE file, const void* bytes, DWORD size, DWORD* written, OVERLAPPED* overlapped)
{
    auto write = original<decltype(&WriteFile)>("WriteFile");
    if (!meetsFault(WRITE_FILE)) return write(file, bytes, size, written, overlapped);
    const DWORD taken = static_cast<DWORD>(landing(size));
    DWORD landed = 0;
    if (taken > 0 && !write(file, bytes, taken, &landed, overlapped)) return FALSE;
    if (written) *written = landed;
    if (landed == size) return TRUE;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

inline BOOL WINAPI failingSetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method)
{
    if (!meetsFault(CUT_FILE))
        return original<decltype(&SetFilePointerEx)>("SetFilePointerEx")(file, distance, position, method);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

inline BOOL WINAPI failingSetEndOfFile(HANDLE file)
{
    if (!meetsFault(CUT_FILE)) return original<decltype(&SetEndOfFile)>("SetEndOfFile")(file);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// The handle goes all the same; the error is what is left of a late write failing.
inline BOOL WINAPI failingCloseHandle(HANDLE handle)
{
    BOOL closed = original<decltype(&CloseHandle)>("CloseHandle")(handle);
    if (!closed || !meetsFault(CLOSE_FILE)) return closed;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

inline BOOL WINAPI failingCreateDirectoryW(const wchar_t* path, SECURITY_ATTRIBUTES* security)
{
    if (!meetsFault(MAKE_FOLDER)) return original<decltype(&CreateDirectoryW)>("CreateDirectoryW")(path, security);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

inline BOOL WINAPI failingInitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount)
{
    if (!meetsFault(CREATE_LOCK))
        return original<decltype(&InitializeCriticalSectionAndSpinCount)>("InitializeCriticalSectionAndSpinCount")(
            section, spinCount);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

inline HANDLE WINAPI failingCreateEventW(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState,
                                         const wchar_t* name)
{
    if (!meetsFault(CREATE_EVENT))
        return original<decltype(&CreateEventW)>("CreateEventW")(security, manualReset, initialState, name);
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return nullptr;
}

inline BOOL WINAPI failingReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, OVERLAPPED* overlapped)
{
    if (!meetsFault(READ_FILE)) return original<decltype(&ReadFile)>("ReadFile")(file, buffer, size, read, overlapped);
    if (read) *read = 0;
    SetLastError(ERROR_CRC);
    return FALSE;
}

inline BOOL WINAPI failingMoveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags)
{
    if (!meetsFault(MOVE_FILE)) return original<decltype(&MoveFileExW)>("MoveFileExW")(from, to, flags);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

inline BOOL WINAPI failingDeleteFileW(const wchar_t* path)
{
    if (!meetsFault(DELETE_FILE)) return original<decltype(&DeleteFileW)>("DeleteFileW")(path);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

inline const std::vector<StandIn>& standIns()
{
    static const std::vector<StandIn> all = {
        {OPEN_FILE, "CreateFileW", erased(&failingCreateFileW)},
        {FILE_SIZE, "GetFileSizeEx", erased(&failingGetFileSizeEx)},
        {WRITE_FILE, "WriteFile", erased(&fillingWriteFile)},
        {CUT_FILE, "SetFilePointerEx", erased(&failingSetFilePointerEx)},
        {CUT_FILE, "SetEndOfFile", erased(&failingSetEndOfFile)},
        {CLOSE_FILE, "CloseHandle", erased(&failingCloseHandle)},
        {MAKE_FOLDER, "CreateDirectoryW", erased(&failingCreateDirectoryW)},
        {CREATE_LOCK, "InitializeCriticalSectionAndSpinCount", erased(&failingInitializeCriticalSectionAndSpinCount)},
        {CREATE_EVENT, "CreateEventW", erased(&failingCreateEventW)},
        {READ_FILE, "ReadFile", erased(&failingReadFile)},
        {MOVE_FILE, "MoveFileExW", erased(&failingMoveFileExW)},
        {DELETE_FILE, "DeleteFileW", erased(&failingDeleteFileW)},
    };
    return all;
}

// Whether this process still holds the file open: a handle left open
// shares the file with no one who asks for it alone.
inline bool heldOpen(const std::filesystem::path& file)
{
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(handle);
    return false;
}

#else

inline int failingOpen(const char* path, int flags, mode_t mode)
{
    if (!meetsFault(OPEN_FILE)) return original<int (*)(const char*, int, mode_t)>("open")(path, flags, mode);
    errno = EACCES;
    return -1;
}

inline int failingFstat(int fd, struct stat* info)
{
    if (!meetsFault(FILE_SIZE)) return original<int (*)(int, struct stat*)>("fstat")(fd, info);
    errno = EIO;
    return -1;
}

// A full disk takes what fits (a short write), then refuses.
inline ssize_t fillingWrite(int fd, const void* bytes, size_t size)
{
    auto write = original<ssize_t (*)(int, const void*, size_t)>("write");
    if (!meetsFault(WRITE_FILE)) return write(fd, bytes, size);
    const size_t taken = landing(size);
    if (taken > 0 || size == 0) return write(fd, bytes, taken);
    errno = ENOSPC;
    return -1;
}

inline int failingFtruncate(int fd, off_t size)
{
    if (!meetsFault(CUT_FILE)) return original<int (*)(int, off_t)>("ftruncate")(fd, size);
    errno = EIO;
    return -1;
}

// The descriptor goes all the same, as on Linux; the error is what is left
// of a late write failing.
inline int failingClose(int fd)
{
    int closed = original<int (*)(int)>("close")(fd);
    if (closed != 0 || !meetsFault(CLOSE_FILE)) return closed;
    errno = EIO;
    return -1;
}

inline int failingMkdir(const char* path, mode_t mode)
{
    if (!meetsFault(MAKE_FOLDER)) return original<int (*)(const char*, mode_t)>("mkdir")(path, mode);
    errno = EACCES;
    return -1;
}

inline void* failingCreateLock()
{
    return meetsFault(CREATE_LOCK) ? nullptr : original<void* (*)()>("createLock")();
}

inline void* failingCreateEvent()
{
    return meetsFault(CREATE_EVENT) ? nullptr : original<void* (*)()>("createEvent")();
}

inline ssize_t failingPread(int fd, void* buffer, size_t size, off_t offset)
{
    if (!meetsFault(READ_FILE)) return original<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, buffer, size, offset);
    errno = EIO;
    return -1;
}

inline int failingRename(const char* from, const char* to)
{
    if (!meetsFault(MOVE_FILE)) return original<int (*)(const char*, const char*)>("rename")(from, to);
    errno = EACCES;
    return -1;
}

inline int failingUnlink(const char* path)
{
    if (!meetsFault(DELETE_FILE)) return original<int (*)(const char*)>("unlink")(path);
    errno = EACCES;
    return -1;
}

inline const std::vector<StandIn>& standIns()
{
    static const std::vector<StandIn> all = {
        {OPEN_FILE, "open", erased(&failingOpen)},
        {FILE_SIZE, "fstat", erased(&failingFstat)},
        {WRITE_FILE, "write", erased(&fillingWrite)},
        {CUT_FILE, "ftruncate", erased(&failingFtruncate)},
        {CLOSE_FILE, "close", erased(&failingClose)},
        {MAKE_FOLDER, "mkdir", erased(&failingMkdir)},
        {CREATE_LOCK, "createLock", erased(&failingCreateLock)},
        {CREATE_EVENT, "createEvent", erased(&failingCreateEvent)},
        {READ_FILE, "pread", erased(&failingPread)},
        {MOVE_FILE, "rename", erased(&failingRename)},
        {DELETE_FILE, "unlink", erased(&failingUnlink)},
    };
    return all;
}

// Whether this process still holds the file open: one of its descriptors
// leads to it.
inline bool heldOpen(const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::weakly_canonical(file, error);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == target && !unreadable) return true;
    }
    return false;
}

#endif

// Puts the stand-ins of the faults' operations into the platform's table
// for as long as it lives, or until lift(). Every other call goes to the
// system as before.
class InjectedFaults {
public:
    InjectedFaults(std::initializer_list<Fault> faults) : InjectedFaults(std::vector<Fault>(faults)) {}
    explicit InjectedFaults(const std::vector<Fault>& faults)
    {
        State& s = state();
        for (int op = 0; op < OPERATION_COUNT; ++op) s.armed[op] = false;
        s.faultsMet = 0;
        for (const Fault& fault : faults) {
            s.passing[fault.operation] = fault.passing;
            if (fault.operation == WRITE_FILE) s.room = fault.room;
            s.armed[fault.operation] = true;
            for (const StandIn& standIn : standIns())
                if (standIn.operation == fault.operation) platformSetSystemCall(standIn.name, standIn.function);
        }
    }
    ~InjectedFaults() { lift(); }
    InjectedFaults(const InjectedFaults&) = delete;
    InjectedFaults& operator=(const InjectedFaults&) = delete;

    // Calls that met their fault so far; a write counts from its first
    // call within the room left, whether or not it all fitted.
    int faultsMet() const { return state().faultsMet.load(); }

    // Every call back to the system's own.
    void lift()
    {
        platformRestoreSystemCalls();
        for (int op = 0; op < OPERATION_COUNT; ++op) state().armed[op] = false;
    }
};

}  // namespace platformfaults
