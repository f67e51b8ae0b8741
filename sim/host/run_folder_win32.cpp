// Windows build: the run's folder is a fresh folder in the system's
// temporary folder, and the host's profile while the run lasts.
#include "host/run_folder.h"

#include <string>
#include <system_error>

#include <windows.h>

namespace {

// Tries a few names: another run may be making its own folder at once.
constexpr int FOLDER_NAME_TRIES = 100;

// The profile path is handed to the plug-in as narrow text: a folder whose
// name is not plain ASCII is not used, and the run keeps the default.
bool isAscii(const std::wstring& text)
{
    for (wchar_t c : text)
        if (c >= 0x80) return false;
    return true;
}

std::wstring makeRunFolder()
{
    wchar_t temporary[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
    if (length == 0 || length > MAX_PATH) return L"";
    std::wstring base = std::wstring(temporary, length) + L"kestrine-sim-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    static unsigned serial = 0;
    for (int i = 0; i < FOLDER_NAME_TRIES; ++i) {
        std::wstring folder = base + std::to_wstring(++serial);
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return L"";
}

}  // namespace

RunFolder::RunFolder(SimHost& host) : host_(host)
{
    std::wstring folder = makeRunFolder();
    if (folder.empty()) return;
    profileFolder_ = folder;
    if (!isAscii(folder)) return;
    host_.setProfilePath(std::string(folder.begin(), folder.end()));
}

RunFolder::~RunFolder()
{
    host_.setProfilePath(DEFAULT_PROFILE_PATH);
    std::error_code ignored;
    if (!profileFolder_.empty()) std::filesystem::remove_all(profileFolder_, ignored);
}
