// Unicode's simple case folding, for a search that ignores letter case in
// every script: a two-stage table generated from Unicode's CaseFolding.txt
// (case_folding_table.cpp, made by scripts/make_case_folding.py).
#pragma once

#include <cstdint>
#include <string>

constexpr int CASE_FOLDING_BLOCK_BITS = 7;
constexpr uint32_t CASE_FOLDING_BLOCK = 1u << CASE_FOLDING_BLOCK_BITS;
constexpr uint32_t CASE_FOLDING_CODE_POINTS = 0x110000;

// The Unicode version the table was made from ("15.0.0").
extern const char CASE_FOLDING_UNICODE_VERSION[];
// The block of each run of CASE_FOLDING_BLOCK code points, and each block's
// distance from a code point to its folding.
extern const uint8_t caseFoldingIndex[CASE_FOLDING_CODE_POINTS / CASE_FOLDING_BLOCK];
extern const int32_t caseFoldingDeltas[][CASE_FOLDING_BLOCK];

// The code point's simple case folding; anything beyond the last code point
// is itself.
inline char32_t foldCase(char32_t c)
{
    // Most text is ASCII: no table for it.
    if (c < 0x80) return c - U'A' < 26u ? c + 32 : c;
    if (c >= CASE_FOLDING_CODE_POINTS) return c;
    return static_cast<char32_t>(static_cast<int32_t>(c) +
                                 caseFoldingDeltas[caseFoldingIndex[c >> CASE_FOLDING_BLOCK_BITS]]
                                                  [c & (CASE_FOLDING_BLOCK - 1)]);
}

// `text` folded, one code point per letter; a pair of surrogates is one code
// point, a surrogate without its partner stays as it is.
std::u32string foldedText(const std::u16string& text);
