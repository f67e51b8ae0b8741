// The recent-changes filter and its search without regard to letter case.
#include "recent_changes/recent_changes_filter.h"

namespace {

// Upper-case letters and their distance to the lower-case ones. A block of
// `step` 2 alternates capital and small letter, starting with a capital.
struct FoldRange {
    char16_t first, last;
    int delta;
    int step;
};

const FoldRange foldRanges[] = {
    {0x0041, 0x005A, 32, 1},   // A-Z
    {0x00C0, 0x00D6, 32, 1},   // Latin-1 capitals before the multiplication sign
    {0x00D8, 0x00DE, 32, 1},   // and after it
    {0x0100, 0x012F, 1, 2},    // Latin Extended-A, in pairs
    {0x0132, 0x0137, 1, 2},
    {0x0139, 0x0148, 1, 2},
    {0x014A, 0x0177, 1, 2},
    {0x0178, 0x0178, -121, 1}, // Y with diaeresis, whose small letter is in Latin-1
    {0x0179, 0x017E, 1, 2},
    {0x0391, 0x03A1, 32, 1},   // Greek
    {0x03A3, 0x03AB, 32, 1},
    {0x0400, 0x040F, 80, 1},   // Cyrillic
    {0x0410, 0x042F, 32, 1},
    {0xFF21, 0xFF3A, 32, 1},   // full-width A-Z
};

bool containsAt(const std::u16string& text, size_t at, const std::u16string& needle)
{
    for (size_t i = 0; i < needle.size(); ++i)
        if (searchFold(text[at + i]) != searchFold(needle[i])) return false;
    return true;
}

}  // namespace

char16_t searchFold(char16_t c)
{
    for (const FoldRange& range : foldRanges) {
        if (c < range.first || c > range.last) continue;
        if ((c - range.first) % range.step != 0) return c;  // already the small letter of a pair
        return static_cast<char16_t>(c + range.delta);
    }
    return c;
}

bool containsIgnoringCase(const std::u16string& text, const std::u16string& needle)
{
    if (needle.size() > text.size()) return false;
    for (size_t at = 0; at + needle.size() <= text.size(); ++at)
        if (containsAt(text, at, needle)) return true;
    return false;
}

bool recentChangeMatches(const RecentChangesFilter& filter, const RecentChange& change,
                         const std::u16string& contactName)
{
    if (filter.contact && change.contact != filter.contact) return false;
    if (change.typeIndex < 0 || change.typeIndex >= TRACKED_TYPE_COUNT) return false;
    if (!(filter.types & (1u << change.typeIndex))) return false;
    if (filter.search.empty()) return true;
    const std::u16string* const searched[] = {&contactName, &change.oldValue, &change.newValue, &change.message};
    for (const std::u16string* text : searched)
        if (containsIgnoringCase(*text, filter.search)) return true;
    return false;
}
