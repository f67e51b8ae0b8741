// Win32 implementation of the platform primitives, for the product build.
// The file, folder, lock and event primitives reach the system through a
// table a test can override (systemCalls below).
#include "platform/seams.h"
#include "platform/system_calls.h"

#include <windows.h>

#include <atomic>
#include <ctime>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// ---- System calls ----
// Every call the file, folder, lock and event primitives make goes through
// a row of this table (system_calls.h), so that a test can make it fail the
// way the system would. Each row is named after its function and has that
// function's signature.
// The functions are imported, so the rows are filled in as the library
// starts, before any of its code can run.
enum SystemCallRow { CALL_CREATE_FILE, CALL_GET_FILE_SIZE, CALL_WRITE_FILE, CALL_SET_FILE_POINTER, CALL_SET_END_OF_FILE,
                     CALL_CLOSE_HANDLE, CALL_CREATE_DIRECTORY, CALL_INITIALIZE_CRITICAL_SECTION, CALL_CREATE_EVENT,
                     CALL_READ_FILE, CALL_MOVE_FILE, CALL_DELETE_FILE, CALL_COUNT };

// In the order of SystemCallRow.
SystemCall systemCalls[CALL_COUNT] = {
    {"CreateFileW", erased(&CreateFileW), {erased(&CreateFileW)}},
    {"GetFileSizeEx", erased(&GetFileSizeEx), {erased(&GetFileSizeEx)}},
    {"WriteFile", erased(&WriteFile), {erased(&WriteFile)}},
    {"SetFilePointerEx", erased(&SetFilePointerEx), {erased(&SetFilePointerEx)}},
    {"SetEndOfFile", erased(&SetEndOfFile), {erased(&SetEndOfFile)}},
    {"CloseHandle", erased(&CloseHandle), {erased(&CloseHandle)}},
    {"CreateDirectoryW", erased(&CreateDirectoryW), {erased(&CreateDirectoryW)}},
    {"InitializeCriticalSectionAndSpinCount", erased(&InitializeCriticalSectionAndSpinCount),
     {erased(&InitializeCriticalSectionAndSpinCount)}},
    {"CreateEventW", erased(&CreateEventW), {erased(&CreateEventW)}},
    {"ReadFile", erased(&ReadFile), {erased(&ReadFile)}},
    {"MoveFileExW", erased(&MoveFileExW), {erased(&MoveFileExW)}},
    {"DeleteFileW", erased(&DeleteFileW), {erased(&DeleteFileW)}},
};

template <typename Function>
Function systemCall(SystemCallRow row)
{
    return currentSystemCall<Function>(systemCalls[row]);
}

HANDLE osCreateFileW(const wchar_t* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                     DWORD attributes, HANDLE model)
{
    return systemCall<decltype(&CreateFileW)>(CALL_CREATE_FILE)(path, access, share, security, disposition, attributes,
                                                                model);
}

BOOL osGetFileSizeEx(HANDLE file, LARGE_INTEGER* size)
{
    return systemCall<decltype(&GetFileSizeEx)>(CALL_GET_FILE_SIZE)(file, size);
}

BOOL osWriteFile(HANDLE file, const void* bytes, DWORD size, DWORD* written, OVERLAPPED* overlapped)
{
    return systemCall<decltype(&WriteFile)>(CALL_WRITE_FILE)(file, bytes, size, written, overlapped);
}

BOOL osSetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method)
{
    return systemCall<decltype(&SetFilePointerEx)>(CALL_SET_FILE_POINTER)(file, distance, position, method);
}

BOOL osSetEndOfFile(HANDLE file) { return systemCall<decltype(&SetEndOfFile)>(CALL_SET_END_OF_FILE)(file); }
BOOL osCloseHandle(HANDLE handle) { return systemCall<decltype(&CloseHandle)>(CALL_CLOSE_HANDLE)(handle); }

BOOL osCreateDirectoryW(const wchar_t* path, SECURITY_ATTRIBUTES* security)
{
    return systemCall<decltype(&CreateDirectoryW)>(CALL_CREATE_DIRECTORY)(path, security);
}

BOOL osInitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount)
{
    return systemCall<decltype(&InitializeCriticalSectionAndSpinCount)>(CALL_INITIALIZE_CRITICAL_SECTION)(section,
                                                                                                        spinCount);
}

HANDLE osCreateEventW(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState, const wchar_t* name)
{
    return systemCall<decltype(&CreateEventW)>(CALL_CREATE_EVENT)(security, manualReset, initialState, name);
}

BOOL osReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, OVERLAPPED* overlapped)
{
    return systemCall<decltype(&ReadFile)>(CALL_READ_FILE)(file, buffer, size, read, overlapped);
}

BOOL osMoveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags)
{
    return systemCall<decltype(&MoveFileExW)>(CALL_MOVE_FILE)(from, to, flags);
}

BOOL osDeleteFileW(const wchar_t* path) { return systemCall<decltype(&DeleteFileW)>(CALL_DELETE_FILE)(path); }

const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// A file to read, shared with its writers; a folder does not open this way,
// and anything but a disk file (a device, a pipe) is refused.
HANDLE openForReading(const char16_t* path)
{
    HANDLE file = osCreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        osCloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// A critical section of its own, or null when the system has none to give.
CRITICAL_SECTION* createSection()
{
    auto* section = new (std::nothrow) CRITICAL_SECTION;
    if (section && !osInitializeCriticalSectionAndSpinCount(section, 0)) {
        delete section;
        section = nullptr;
    }
    return section;
}

}  // namespace

SystemCall* platformSystemCallTable(size_t& count)
{
    count = CALL_COUNT;
    return systemCalls;
}

// A lock or an event that could not be created has no handle: a lock says so
// through created(), an event's signal does nothing and its waits fail.
ReentrantLock::ReentrantLock() : impl_(createSection()) {}

ReentrantLock::~ReentrantLock()
{
    if (!impl_) return;
    DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(impl_));
    delete static_cast<CRITICAL_SECTION*>(impl_);
}

bool ReentrantLock::created() const { return impl_ != nullptr; }

void ReentrantLock::enter()
{
    if (impl_) EnterCriticalSection(static_cast<CRITICAL_SECTION*>(impl_));
}

void ReentrantLock::leave()
{
    if (impl_) LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(impl_));
}

// Counted natively only, where the benchmarks run.
uint64_t platformLockWaitsOnThisThread() { return 0; }

static_assert(sizeof(CRITICAL_SECTION) <= PlatformMutex::STORAGE_SIZE && alignof(CRITICAL_SECTION) <= 8,
              "a critical section fits a PlatformMutex");

// Not through the system-call table: this lock has no failure to inject, and
// the plain initialisation has none to report.
PlatformMutex::PlatformMutex() { InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }
PlatformMutex::~PlatformMutex() { DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }
void PlatformMutex::lock() { EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }
void PlatformMutex::unlock() { LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }

AutoResetEvent::AutoResetEvent() : impl_(osCreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

AutoResetEvent::~AutoResetEvent()
{
    if (impl_) CloseHandle(static_cast<HANDLE>(impl_));
}

void AutoResetEvent::signal()
{
    if (impl_) SetEvent(static_cast<HANDLE>(impl_));
}

bool AutoResetEvent::wait(uint32_t timeoutMs)
{
    if (!impl_) return false;
    DWORD timeout = timeoutMs == WAIT_FOREVER_MS ? INFINITE : timeoutMs;
    return WaitForSingleObject(static_cast<HANDLE>(impl_), timeout) == WAIT_OBJECT_0;
}

uint32_t platformTickCount() { return GetTickCount(); }
void platformSleep(uint32_t ms) { Sleep(ms); }
int64_t platformUnixTime() { return static_cast<int64_t>(std::time(nullptr)); }

bool platformCreateFolders(const char16_t* path)
{
    // A copy to cut at each separator in turn, shortest folder first.
    std::vector<wchar_t> folder(reinterpret_cast<const wchar_t*>(path),
                                reinterpret_cast<const wchar_t*>(path) + std::char_traits<char16_t>::length(path) + 1);
    for (size_t i = 3; i + 1 < folder.size(); ++i) {
        if (folder[i] != L'\\' && folder[i] != L'/') continue;
        const wchar_t separator = folder[i];
        folder[i] = 0;
        osCreateDirectoryW(folder.data(), nullptr);
        folder[i] = separator;
    }
    osCreateDirectoryW(folder.data(), nullptr);
    DWORD attributes = GetFileAttributesW(folder.data());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool platformAppendToFile(const char16_t* path, const void* bytes, size_t size, bool* partLeft)
{
    if (partLeft) *partLeft = false;
    // Cutting back a half-written line needs write access; with it the file
    // pointer would decide where bytes go, so the write names the end of the
    // file instead (offset all ones), which appends as FILE_APPEND_DATA alone does.
    HANDLE file = osCreateFileW(reinterpret_cast<const wchar_t*>(path), FILE_APPEND_DATA | FILE_WRITE_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER before;
    const bool sized = osGetFileSizeEx(file, &before) != 0;
    OVERLAPPED atEnd = {};
    atEnd.Offset = 0xFFFFFFFF;
    atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    BOOL ok = osWriteFile(file, bytes, static_cast<DWORD>(size), &written, &atEnd);
    const bool whole = ok && written == size;
    // Half a line (a full disk) would glue the next line to it: cut the file
    // back to where this one began, whatever the failed write reports.
    bool cutBack = false;
    if (!whole && sized && osSetFilePointerEx(file, before, nullptr, FILE_BEGIN)) cutBack = osSetEndOfFile(file) != 0;
    // What a failed write took is not to be trusted, so a file that could not
    // be cut back may hold part of the bytes.
    if (partLeft) *partLeft = !whole && !cutBack;
    // A failed close may have lost bytes the write took (a network share
    // reports a late write error only here): not a line that landed.
    const bool closed = osCloseHandle(file) != 0;
    return whole && closed;
}

bool platformFileSize(const char16_t* path, uint64_t* size)
{
    HANDLE file = openForReading(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER length;
    const bool known = osGetFileSizeEx(file, &length) != 0;
    osCloseHandle(file);
    if (known && size) *size = static_cast<uint64_t>(length.QuadPart);
    return known;
}

bool platformReadFile(const char16_t* path, uint64_t offset, void* buffer, size_t size, size_t* read)
{
    if (read) *read = 0;
    HANDLE file = openForReading(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    size_t got = 0;
    bool failed = false;
    while (got < size) {
        // Each read names its place, as the file's writers may move its end.
        OVERLAPPED at = {};
        const uint64_t place = offset + got;
        at.Offset = static_cast<DWORD>(place);
        at.OffsetHigh = static_cast<DWORD>(place >> 32);
        const size_t left = size - got;
        DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!osReadFile(file, static_cast<char*>(buffer) + got, chunk, &n, &at)) {
            failed = GetLastError() != ERROR_HANDLE_EOF;
            break;
        }
        if (n == 0) break;
        got += n;
    }
    osCloseHandle(file);
    if (read) *read = got;
    return !failed;
}

bool platformReplaceFile(const char16_t* path, const void* bytes, size_t size)
{
    std::wstring fresh = std::wstring(wide(path)) + L".kestrine-new";
    HANDLE file = osCreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool whole = GetFileType(file) == FILE_TYPE_DISK;
    const char* next = static_cast<const char*>(bytes);
    size_t left = size;
    while (whole && left > 0) {
        DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left), written = 0;
        whole = osWriteFile(file, next, chunk, &written, nullptr) && written == chunk;
        next += chunk;
        left -= chunk;
    }
    whole = FlushFileBuffers(file) && whole;
    // A failed close may have lost bytes the write took: not written.
    whole = osCloseHandle(file) && whole;
    if (whole && osMoveFileExW(fresh.c_str(), wide(path), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    osDeleteFileW(fresh.c_str());
    return false;
}

bool platformMoveFile(const char16_t* from, const char16_t* to)
{
    return osMoveFileExW(wide(from), wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool platformDeleteFile(const char16_t* path)
{
    if (osDeleteFileW(wide(path))) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void platformLowerCase(char* text) { CharLowerA(text); }

void* platformLoadSmallIcon(void* moduleInstance, int resourceId)
{
    return LoadImageW(static_cast<HINSTANCE>(moduleInstance), MAKEINTRESOURCEW(resourceId), IMAGE_ICON, 16, 16,
                      LR_DEFAULTCOLOR);
}

void platformDestroyIcon(void* icon)
{
    if (icon) DestroyIcon(static_cast<HICON>(icon));
}

// The host's paths are this system's own.
void platformSetDriveRoot(const char*) {}

size_t platformFileSystemPath(const char16_t* path, char* out, size_t size)
{
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(path);
    int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        if (out && size > 0) out[0] = 0;
        return 0;
    }
    std::vector<char> mapped(static_cast<size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, mapped.data(), length, nullptr, nullptr);
    const size_t whole = static_cast<size_t>(length) - 1;  // without the terminator
    if (out && size > 0) {
        size_t kept = whole < size - 1 ? whole : size - 1;
        std::memcpy(out, mapped.data(), kept);
        out[kept] = 0;
    }
    return whole;
}

void* platformCreateRelayWindow(void* moduleInstance, const char16_t* name, PlatformWindowProc proc)
{
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"static", reinterpret_cast<const wchar_t*>(name), 0, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  static_cast<HINSTANCE>(moduleInstance), nullptr);
    if (window) SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    return window;
}

void platformDestroyWindow(void* window)
{
    if (window) DestroyWindow(static_cast<HWND>(window));
}

intptr_t platformSendMessage(void* window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    return window ? SendMessageW(static_cast<HWND>(window), message, wParam, lParam) : 0;
}

intptr_t platformDefaultWindowProc(void* window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    return DefWindowProcW(static_cast<HWND>(window), message, wParam, lParam);
}

uint32_t platformSystemColour(int index) { return GetSysColor(index); }

void platformPinLibrary()
{
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&platformPinLibrary), &self);
}
