// The host's path rules and the profile folder they are relative to.
#include "host/profile_paths.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/wide_text.h"
#include "platform/platform.h"

#include <atomic>
#include <cstring>
#include <mutex>  // std::lock_guard

namespace {

constexpr unsigned PROFILE_PATH_SIZE = 1024;  // the narrow buffer "DB/GetProfilePath" fills
constexpr unsigned PROFILE_FOLDER_SIZE = 260;

char16_t folder[PROFILE_FOLDER_SIZE];
std::atomic<bool> folderFetched{false};
PlatformMutex folderMutex;  // only taken until the folder is fetched, and to forget it

bool isAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

void fetchProfileFolder()
{
    folder[0] = 0;
    char narrow[PROFILE_PATH_SIZE];
    std::memset(narrow, 0, sizeof narrow);
    if (callService(hostnames::DB_GET_PROFILE_PATH, PROFILE_PATH_SIZE, reinterpret_cast<LParam>(narrow)) != 0) return;
    narrow[PROFILE_PATH_SIZE - 1] = 0;
    // An empty folder would turn "Log\x" into "\Log\x", the root of the current drive.
    if (!narrow[0] || !mmi.a2u || !mmi.snwprintf) return;
    char16_t* wide = mmi.a2u(narrow);
    if (!wide) return;
    // A cut folder would lack its backslash and point elsewhere; better none.
    if (mmi.snwprintf(folder, PROFILE_FOLDER_SIZE, u"%s%s", wide, u"\\") < 0) folder[0] = 0;
    if (mmi.free) mmi.free(wide);
}

void forgetProfileFolder()
{
    std::lock_guard<PlatformMutex> guard(folderMutex);
    folder[0] = 0;
    folderFetched.store(false, std::memory_order_release);
}

}  // namespace

void openProfilePaths() { forgetProfileFolder(); }

void closeProfilePaths() { forgetProfileFolder(); }

bool isAbsolutePath(const char16_t* path)
{
    if (!path || !path[0] || !path[1] || !path[2]) return false;
    return (path[1] == u':' && path[2] == u'\\') || (path[0] == u'\\' && path[1] == u'\\');
}

bool toAbsolutePath(char16_t* out, unsigned n, const char16_t* path)
{
    if (!out || n == 0) return false;
    const size_t length = wideLength(path);
    const bool fits = length < n;
    // Environment variables, "." and rooted paths are the user's own choice.
    if (!path || isAbsolutePath(path) || !isAsciiLetterOrDigit(path[0]) || !mmi.snwprintf) {
        wideCopy(out, n, fits ? path : nullptr);
        return fits;
    }
    const char16_t* folder = profileFolder();
    if (wideLength(folder) + length < n && mmi.snwprintf(out, n, u"%s%s", folder, path) >= 0) return true;
    // Too long once in the folder: the path as it was stored, or nothing.
    wideCopy(out, n, fits ? path : nullptr);
    return false;
}

void toRelativePath(char16_t* out, unsigned n, const char16_t* path)
{
    if (!out || n == 0) return;
    const char16_t* base = profileFolder();
    if (base[0] && isAbsolutePath(path) && wideStartsWithIgnoreCase(path, base) && mmi.snwprintf) {
        mmi.snwprintf(out, n, u"%s", path + wideLength(base));
        return;
    }
    wideCopy(out, n, path);
}

const char16_t* profileFolder()
{
    if (!folderFetched.load(std::memory_order_acquire)) {
        std::lock_guard<PlatformMutex> guard(folderMutex);
        if (!folderFetched.load(std::memory_order_relaxed)) {
            fetchProfileFolder();
            folderFetched.store(true, std::memory_order_release);
        }
    }
    return folder;
}
