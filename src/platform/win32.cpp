// Win32 implementation of the platform primitives, for the product build.
#include "platform/seams.h"

#include <windows.h>

#include <ctime>
#include <cstring>
#include <string>
#include <vector>

ReentrantLock::ReentrantLock() : impl_(new CRITICAL_SECTION)
{
    InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(impl_));
}

ReentrantLock::~ReentrantLock()
{
    DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(impl_));
    delete static_cast<CRITICAL_SECTION*>(impl_);
}

void ReentrantLock::enter() { EnterCriticalSection(static_cast<CRITICAL_SECTION*>(impl_)); }
void ReentrantLock::leave() { LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(impl_)); }

AutoResetEvent::AutoResetEvent() : impl_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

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
        CreateDirectoryW(folder.data(), nullptr);
        folder[i] = separator;
    }
    CreateDirectoryW(folder.data(), nullptr);
    DWORD attributes = GetFileAttributesW(folder.data());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool platformAppendToFile(const char16_t* path, const void* bytes, size_t size)
{
    // Cutting back a half-written line needs write access; with it the file
    // pointer would decide where bytes go, so the write names the end of the
    // file instead (offset all ones), which appends as FILE_APPEND_DATA alone does.
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path), FILE_APPEND_DATA | FILE_WRITE_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER before;
    const bool sized = GetFileSizeEx(file, &before) != 0;
    OVERLAPPED atEnd = {};
    atEnd.Offset = 0xFFFFFFFF;
    atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes, static_cast<DWORD>(size), &written, &atEnd);
    const bool whole = ok && written == size;
    // Half a line (a full disk) would glue the next line to it: cut the file
    // back to where this one began, whatever the failed write reports.
    if (!whole && sized && SetFilePointerEx(file, before, nullptr, FILE_BEGIN)) SetEndOfFile(file);
    CloseHandle(file);
    return whole;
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
