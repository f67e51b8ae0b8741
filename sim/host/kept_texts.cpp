// One kept copy of every text the contact list hands out.
#include "host/kept_texts.h"

#include "text_convert.h"

#include <map>
#include <mutex>
#include <utility>

// Converts a text to UTF-16 and ANSI on its first use and keeps both in a static map, whose nodes
// stay in place as others are added, so the returned pointers remain valid.
const void* keptText(const std::string& utf8, bool wide)
{
    static std::mutex mutex;
    static std::map<std::string, std::pair<std::string, std::u16string>> kept;
    std::lock_guard<std::mutex> guard(mutex);
    auto& entry = kept[utf8];
    if (entry.second.empty() && !utf8.empty()) {
        entry.second = simUtf8ToUtf16(utf8);
        entry.first = simWideToAnsi(entry.second);
    }
    return wide ? static_cast<const void*>(entry.second.c_str()) : static_cast<const void*>(entry.first.c_str());
}
