// Language tables of the simulated host.
#include "host/translation.h"

#include "host/file_contents.h"
#include "text_convert.h"

#include <sstream>

// Keeps one table from English text, keyed in UTF-8, to its translation, and answers lookups in
// ANSI or UTF-16 from it. Loading parses the contents line by line into stored entries that the
// table points at, adding to what is there already. Lookups also note each text asked for, found
// or not. A single mutex guards the table, the entries and that set.
bool Translation::loadFile(const std::string& path)
{
    std::string contents;
    if (!readFileContents(path, contents)) return false;
    loadText(contents);
    return true;
}

void Translation::loadText(const std::string& contents)
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::istringstream lines(contents);
    std::string line, pending;
    bool havePending = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        // The key waits for the next usable line: blank lines and those starting with ';' are
        // passed over, and another bracketed line replaces it.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            pending = line.substr(1, line.size() - 2);
            havePending = true;
        } else if (havePending && !line.empty() && line[0] != ';') {
            std::u16string wide = simUtf8ToUtf16(line);
            storage_.push_back(Entry{simWideToAnsi(wide), wide});
            // A deque growing at its end leaves its elements in place, so this pointer stays good.
            // A repeated key is pointed at the newer entry while the older one stays stored.
            table_[pending] = &storage_.back();
            havePending = false;
        }
    }
}

void Translation::releaseTexts()
{
    std::lock_guard<std::mutex> guard(mutex_);
    table_.clear();
    asked_.clear();
    storage_.clear();
}

void Translation::clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    table_.clear();
    asked_.clear();
}

std::set<std::string> Translation::askedFor() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return asked_;
}

const char* Translation::translate(const char* english)
{
    if (!english) return english;
    std::lock_guard<std::mutex> guard(mutex_);
    std::string key = simUtf16ToUtf8(simAnsiToWide(english));
    asked_.insert(key);
    auto found = table_.find(key);
    // A miss returns the caller's own pointer, so comparing addresses is enough to detect it.
    return found == table_.end() ? english : found->second->ansi.c_str();
}

const char16_t* Translation::translate(const char16_t* english)
{
    if (!english) return english;
    std::lock_guard<std::mutex> guard(mutex_);
    std::string key = simUtf16ToUtf8(std::u16string_view(english, simWideLength(english)));
    asked_.insert(key);
    auto found = table_.find(key);
    return found == table_.end() ? english : found->second->wide.c_str();
}

size_t Translation::size() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return table_.size();
}
