// The case folding's runs against Unicode's own data: every code point folds
// as CaseFolding.txt's simple foldings say, and every other is itself.
#include "recent_changes/case_folding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Debian's unicode-data package, which the generator reads too.
const char DEFAULT_DATA[] = "/usr/share/unicode/CaseFolding.txt";

// Maps each code point that has a simple folding to its target; a code point missing from the map
// folds to itself. A line such as "0041; C; 0061; # ..." becomes 0x41 to 0x61.
std::map<char32_t, char32_t> simpleFoldings(std::ifstream& data)
{
    std::map<char32_t, char32_t> foldings;
    std::string line;
    while (std::getline(data, line)) {
        // Without a '#' the whole line stays. A line that is only a comment becomes empty, gives
        // no fields and is skipped below.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string code, status, mapping;
        if (!std::getline(fields, code, ';') || !std::getline(fields, status, ';') || !std::getline(fields, mapping, ';'))
            continue;
        // Searched for rather than compared, because the field keeps the blank after the
        // semicolon. Full foldings (F) are left out since they map to several code points, and the
        // Turkic ones (T) since they hold for those languages only.
        if (status.find('C') == std::string::npos && status.find('S') == std::string::npos) continue;
        foldings[static_cast<char32_t>(std::stoul(code, nullptr, 16))] =
            static_cast<char32_t>(std::stoul(mapping, nullptr, 16));
    }
    return foldings;
}

TEST(CaseFolding, EveryCodePointFoldsAsUnicodeSays)
{
    const char* path = std::getenv("KESTRINE_CASE_FOLDING_DATA");
    std::ifstream data(path ? path : DEFAULT_DATA);
    if (!data) GTEST_SKIP() << "no CaseFolding.txt on this machine";
    const std::map<char32_t, char32_t> foldings = simpleFoldings(data);
    // A file that parses to next to nothing would turn the loop into a check that every code point
    // folds to itself.
    ASSERT_GT(foldings.size(), 1000u);
    size_t wrong = 0;
    for (char32_t c = 0; c < CASE_FOLDING_CODE_POINTS; ++c) {
        const auto found = foldings.find(c);
        const char32_t wanted = found == foldings.end() ? c : found->second;
        // The counter moves only on a mismatch, so every one is counted but just the first ten are
        // printed.
        if (foldCase(c) != wanted && wrong++ < 10)
            ADD_FAILURE() << std::hex << "U+" << static_cast<uint32_t>(c) << " folds to U+"
                          << static_cast<uint32_t>(foldCase(c)) << ", not U+" << static_cast<uint32_t>(wanted);
    }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
