// The host's translation: identity, or a language table loaded from a file in
// the language-pack form (a line "[English text]" followed by its
// translation). Returned texts live as long as the process.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

class Translation {
public:
    // Adds the file's entries to the table; false when it cannot be read,
    // or the path names a folder or anything else that is not a file.
    bool loadFile(const std::string& path);
    // Same, from the file's contents (UTF-8).
    void loadText(const std::string& contents);
    void clear();
    // Clears the table and lets go of every translation handed out, which
    // clear() keeps: only once nothing can hold one any more, that is when
    // the plug-in has been unloaded (a fuzz target that loads a table per input).
    void releaseTexts();
    const char* translate(const char* english);
    const char16_t* translate(const char16_t* english);
    size_t size() const;
    // Every text asked for since the table was cleared, in UTF-8: what a
    // language pack for the plug-in has to cover.
    std::set<std::string> askedFor() const;

private:
    struct Entry {
        std::string ansi;
        std::u16string wide;
    };
    mutable std::mutex mutex_;
    std::map<std::string, const Entry*> table_;  // UTF-8 English text to its translation
    std::deque<Entry> storage_;                  // never shrinks: handed-out texts stay valid
    std::set<std::string> asked_;
};
