// The recent-changes filter and its search without regard to letter case.
#include "recent_changes/recent_changes_filter.h"

#include "recent_changes/case_folding.h"

namespace {

// The code point at `at` and where the next one starts; a surrogate without
// its partner is a code point of its own.
inline char32_t codePointAt(const char16_t* text, size_t size, size_t at, size_t& next)
{
    char32_t c = text[at];
    next = at + 1;
    if (c >= 0xD800 && c < 0xDC00 && next < size && text[next] >= 0xDC00 && text[next] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[next++] - 0xDC00);
    return c;
}

// Whether needle[1..] follows at `at`, its first letter having matched.
bool restMatchesAt(const char16_t* text, size_t size, size_t at, const std::u32string& needle)
{
    for (size_t i = 1; i < needle.size(); ++i) {
        if (at >= size) return false;
        if (foldCase(codePointAt(text, size, at, at)) != needle[i]) return false;
    }
    return true;
}

}  // namespace

void setFilterSearch(RecentChangesFilter& filter, const std::u16string& search)
{
    filter.search = search;
    filter.foldedSearch = foldedText(search);
}

bool containsFolded(const std::u16string& text, const std::u32string& needle)
{
    if (needle.empty()) return true;
    const char16_t* chars = text.data();
    const size_t size = text.size();
    const char32_t first = needle[0];
    for (size_t at = 0, next = 0; at < size; at = next) {
        if (foldCase(codePointAt(chars, size, at, next)) == first && restMatchesAt(chars, size, next, needle))
            return true;
    }
    return false;
}

bool containsIgnoringCase(const std::u16string& text, const std::u16string& needle)
{
    return containsFolded(text, foldedText(needle));
}

bool recentChangeMatches(const RecentChangesFilter& filter, const RecentChange& change,
                         const std::u16string& contactName)
{
    if (filter.contact && change.contact != filter.contact) return false;
    if (change.typeIndex < 0 || change.typeIndex >= TRACKED_TYPE_COUNT) return false;
    if (!(filter.types & (1u << change.typeIndex))) return false;
    if (filter.foldedSearch.empty()) return true;
    const std::u16string* const searched[] = {&contactName, &change.oldValue, &change.newValue, &change.message};
    for (const std::u16string* text : searched)
        if (containsFolded(*text, filter.foldedSearch)) return true;
    return false;
}
