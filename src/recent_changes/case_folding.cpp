// Folding a whole text for the search, code point by code point.
#include "recent_changes/case_folding.h"

char32_t foldCaseBeyondAscii(char32_t c)
{
    // The last run that starts at or before c.
    unsigned low = 0, high = caseFoldingRunCount;
    while (low < high) {
        const unsigned middle = low + (high - low) / 2;
        if (caseFoldingRuns[middle].first <= c) low = middle + 1;
        else high = middle;
    }
    if (low == 0) return c;
    const CaseFoldingRun& run = caseFoldingRuns[low - 1];
    const uint32_t offset = c - run.first;
    if (offset >= uint32_t{run.count} * run.stride || offset % run.stride != 0) return c;
    return static_cast<char32_t>(static_cast<int32_t>(c) + run.delta);
}

std::u32string foldedText(const std::u16string& text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        out.push_back(foldCase(c));
    }
    return out;
}
