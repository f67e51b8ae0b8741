// Win32 implementation of the platform primitives, for the product build.
#include "platform/platform.h"

#include <windows.h>

#include <ctime>
#include <string>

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
    std::wstring folder(reinterpret_cast<const wchar_t*>(path));
    for (size_t sep = folder.find_first_of(L"\\/", 3); sep != std::wstring::npos;
         sep = folder.find_first_of(L"\\/", sep + 1))
        CreateDirectoryW(folder.substr(0, sep).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool platformAppendToFile(const char16_t* path, const void* bytes, size_t size)
{
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
    return ok && written == size;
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
