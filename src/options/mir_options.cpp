// Loading of options descriptor tables and the text and path helpers the
// options pages share. Everything reads the plug-in-wide settings (null contact).
#include "options/mir_options.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/translation_guard.h"
#include "host/wide_text.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

constexpr unsigned MAX_TEXT_LENGTH = 1024;
constexpr unsigned PROFILE_PATH_SIZE = 1024;  // the narrow buffer "DB/GetProfilePath" fills
constexpr unsigned PROFILE_FOLDER_SIZE = 260;

char16_t folder[PROFILE_FOLDER_SIZE];
std::atomic<bool> folderFetched{false};
std::mutex folderMutex;  // only taken until the folder is fetched

bool isAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}



// Stores the low `width` bytes; a wider target keeps the rest, as the
// records hold some 16-bit settings in 32-bit fields.
void storeLowBytes(void* target, uint32_t value, unsigned width)
{
    if (width == 1) {
        uint8_t v = static_cast<uint8_t>(value);
        std::memcpy(target, &v, 1);
    } else if (width == 2) {
        uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(target, &v, 2);
    } else {
        std::memcpy(target, &value, 4);
    }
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

}  // namespace

unsigned textLengthOf(const OptionsControl& row)
{
    return row.maxValue == 0 || row.maxValue >= MAX_TEXT_LENGTH ? MAX_TEXT_LENGTH : row.maxValue;
}

char16_t* ReadSettingText(const char* module, const char* setting, char16_t* out, unsigned n,
                          const char16_t* fallback)
{
    if (!out || n == 0) return out;
    // A text in any of the host's three forms; anything else, or nothing, is the default.
    char16_t* stored = readSettingWide(nullptr, module, setting);
    wideCopy(out, n, stored ? stored : fallback);
    if (stored) mmi.free(stored);
    return out;
}

void LoadOptionsTable(const OptionsControl* table, int count, const char* module)
{
    if (!table) return;
    for (int i = 0; i < count; ++i) {
        const OptionsControl& row = table[i];
        if (!row.target) continue;
        const auto* fallbackText = reinterpret_cast<const char16_t*>(row.fallbackValue);
        switch (row.kind) {
        case OPT_CHECK: storeLowBytes(row.target, readNumberSetting(nullptr, module, row.settingKey, static_cast<uint32_t>(row.fallbackValue)), 1); break;
        case OPT_SPIN:
        case OPT_RADIO:
        case OPT_COMBO_INDEX:
            storeLowBytes(row.target, readNumberSetting(nullptr, module, row.settingKey, static_cast<uint32_t>(row.fallbackValue)), 2);
            break;
        case OPT_COLOUR: storeLowBytes(row.target, readNumberSetting(nullptr, module, row.settingKey, static_cast<uint32_t>(row.fallbackValue)), 4); break;
        case OPT_TEXT:
        case OPT_COMBO_TEXT:
        case OPT_COMBO_DATA:
            ReadSettingText(module, row.settingKey, static_cast<char16_t*>(row.target), textLengthOf(row),
                            translateWide(fallbackText));
            break;
        case OPT_PATH: {
            // A file name is not a text to translate. It is read whole, never
            // cut: a cut path names another file, and writing there is worse
            // than writing nothing, so a path that does not fit loads empty.
            char16_t* stored = readSettingWide(nullptr, module, row.settingKey);
            auto* target = static_cast<char16_t*>(row.target);
            if (!ToAbsolutePath(target, textLengthOf(row), stored ? stored : fallbackText)) target[0] = 0;
            if (stored) mmi.free(stored);
            break;
        }
        default: break;  // OPT_PROTOCOLS lives on the page only
        }
    }
}

bool IsAbsolutePath(const char16_t* path)
{
    if (!path || !path[0] || !path[1] || !path[2]) return false;
    return (path[1] == u':' && path[2] == u'\\') || (path[0] == u'\\' && path[1] == u'\\');
}

bool ToAbsolutePath(char16_t* out, unsigned n, const char16_t* path)
{
    if (!out || n == 0) return false;
    const size_t length = wideLength(path);
    const bool fits = length < n;
    // Environment variables, "." and rooted paths are the user's own choice.
    if (!path || IsAbsolutePath(path) || !isAsciiLetterOrDigit(path[0]) || !mmi.snwprintf) {
        wideCopy(out, n, fits ? path : nullptr);
        return fits;
    }
    const char16_t* folder = profileFolder();
    if (wideLength(folder) + length < n && mmi.snwprintf(out, n, u"%s%s", folder, path) >= 0) return true;
    // Too long once in the folder: the path as it was stored, or nothing.
    wideCopy(out, n, fits ? path : nullptr);
    return false;
}

void ToRelativePath(char16_t* out, unsigned n, const char16_t* path)
{
    if (!out || n == 0) return;
    const char16_t* base = profileFolder();
    if (base[0] && IsAbsolutePath(path) && wideStartsWithIgnoreCase(path, base) && mmi.snwprintf) {
        mmi.snwprintf(out, n, u"%s", path + wideLength(base));
        return;
    }
    wideCopy(out, n, path);
}

const char16_t* profileFolder()
{
    if (!folderFetched.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(folderMutex);
        if (!folderFetched.load(std::memory_order_relaxed)) {
            fetchProfileFolder();
            folderFetched.store(true, std::memory_order_release);
        }
    }
    return folder;
}

void resetProfileFolderForTests()
{
    std::lock_guard<std::mutex> guard(folderMutex);
    folder[0] = 0;
    folderFetched.store(false, std::memory_order_release);
}
