// Unicode's simple case folding, for a search that ignores letter case in
// every script: runs of code points generated from Unicode's CaseFolding.txt
// (case_folding_table.cpp, made by scripts/make_case_folding.py).
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t CASE_FOLDING_CODE_POINTS = 0x110000;

// `count` code points from `first`, `stride` apart (1 or 2), each folding to
// itself plus `delta`. Sorted by `first`, and no two overlap.
struct CaseFoldingRun {
    uint32_t first;
    int32_t delta;
    uint8_t count;
    uint8_t stride;
};

// The Unicode version the table was made from ("15.0.0").
extern const char CASE_FOLDING_UNICODE_VERSION[];
extern const CaseFoldingRun caseFoldingRuns[];
extern const unsigned caseFoldingRunCount;

// The simple case folding of a code point beyond ASCII: a binary search of
// the runs.
char32_t foldCaseBeyondAscii(char32_t c);

// The code point's simple case folding; anything beyond the last code point
// is itself.
inline char32_t foldCase(char32_t c)
{
    // Most text is ASCII: no table for it.
    if (c < 0x80) return c - U'A' < 26u ? c + 32 : c;
    return foldCaseBeyondAscii(c);
}

// `text` folded, one code point per letter; a pair of surrogates is one code
// point, a surrogate without its partner stays as it is.
std::u32string foldedText(const std::u16string& text);
