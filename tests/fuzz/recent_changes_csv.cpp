// The recent-changes window's CSV file, read back as a spreadsheet reads it:
// after the byte-order mark, valid UTF-8 that splits into the same rows and
// fields that were written (lone surrogates become U+FFFD), quotes only
// where a field needs them, and none of them read as a formula. And the search without regard to case finds
// every piece of a text in it, in any letter case.
#include "recent_changes/case_folding.h"
#include "recent_changes/recent_changes_csv.h"
#include "recent_changes/recent_changes_filter.h"
#include "support/fuzz_input.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool isSurrogate(char16_t c) { return c >= 0xD800 && c < 0xE000; }

// The field as it must come back: each surrogate that is not half of a pair
// replaced, and behind an apostrophe when it would start a formula.
std::u16string expectedBack(const std::u16string& field)
{
    std::u16string out;
    if (!field.empty() && std::u16string_view(u"=+-@\t\r").find(field[0]) != std::u16string_view::npos) out += u'\'';
    for (size_t i = 0; i < field.size(); ++i) {
        char16_t c = field[i];
        bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < field.size() && field[i + 1] >= 0xDC00 && field[i + 1] < 0xE000;
        if (pair) {
            out += c;
            out += field[++i];
        } else {
            out += isSurrogate(c) ? char16_t(0xFFFD) : c;
        }
    }
    return out;
}

// Strict UTF-8 to UTF-16; aborts on anything a spreadsheet would not read.
std::u16string decodeUtf8(const std::string& bytes)
{
    std::u16string out;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        int extra = -1;  // the continuation bytes the first byte announces; -1 for none it may be
        if (b < 0x80) extra = 0;
        else if (b >= 0xC2 && b < 0xE0) extra = 1;
        else if (b >= 0xE0 && b < 0xF0) extra = 2;
        else if (b >= 0xF0 && b < 0xF5) extra = 3;
        if (extra < 0 || i + static_cast<size_t>(extra) >= bytes.size() + (extra == 0 ? 1 : 0)) std::abort();
        char32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) std::abort();
            c = c << 6 | (next & 0x3F);
        }
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) std::abort();  // overlong, or no character
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += 1 + extra;
    }
    return out;
}

// RFC 4180 as spreadsheet programs read it: rows end in CR LF outside quotes.
std::vector<std::vector<std::u16string>> parse(const std::u16string& text)
{
    std::vector<std::vector<std::u16string>> rows;
    std::vector<std::u16string> row;
    std::u16string field;
    bool quoted = false, wasQuoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (quoted) {
            if (c != u'"') field += c;
            else if (i + 1 < text.size() && text[i + 1] == u'"') field += text[i++];
            else quoted = false;
        } else if (c == u'"') {
            if (!field.empty() || wasQuoted) std::abort();  // a quote inside an unquoted field
            quoted = wasQuoted = true;
        } else if (c == u',') {
            row.push_back(field);
            field.clear();
            wasQuoted = false;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            wasQuoted = false;
            ++i;
        } else {
            if (wasQuoted || c == u'\r' || c == u'\n') std::abort();  // text after a closing quote, a bare line break
            field += c;
        }
    }
    if (quoted || !field.empty() || !row.empty()) std::abort();  // the file ends with a whole row
    return rows;
}

// The text with every letter case-folded, back in UTF-16.
std::u16string folded(const std::u16string& text)
{
    std::u16string out;
    for (char32_t c : foldedText(text)) {
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    std::vector<CsvRow> rows(1 + input.below(4));
    const size_t columns = 1 + input.below(5);
    for (CsvRow& row : rows)
        for (size_t i = 0; i < columns; ++i) row.push_back(input.wideText());

    const std::string file = csvDocument(rows);
    if (file.compare(0, 3, "\xEF\xBB\xBF") != 0) std::abort();
    const std::vector<std::vector<std::u16string>> back = parse(decodeUtf8(file.substr(3)));
    if (back.size() != rows.size()) std::abort();
    for (size_t r = 0; r < rows.size(); ++r) {
        if (back[r].size() != columns) std::abort();
        for (size_t i = 0; i < columns; ++i) {
            if (back[r][i] != expectedBack(rows[r][i])) std::abort();
            if (!back[r][i].empty() && std::u16string_view(u"=+-@\t\r").find(back[r][i][0]) != std::u16string_view::npos)
                std::abort();  // a spreadsheet would take it for a formula
        }
    }

    // Every piece of a text is found in it, whatever the case of either.
    const std::u16string& text = rows[0][0];
    // A piece is whole letters: the search reads a pair of surrogates as one.
    auto splitsAPair = [&text](size_t at) {
        return at > 0 && at < text.size() && text[at] >= 0xDC00 && text[at] < 0xE000 && text[at - 1] >= 0xD800 &&
               text[at - 1] < 0xDC00;
    };
    size_t from = input.below(static_cast<uint32_t>(text.size() + 1));
    if (splitsAPair(from)) --from;
    size_t to = from + input.below(static_cast<uint32_t>(text.size() - from + 1));
    if (splitsAPair(to)) ++to;
    const std::u16string piece = text.substr(from, to - from);
    if (!containsIgnoringCase(text, piece) || !containsIgnoringCase(folded(text), piece) ||
        !containsIgnoringCase(text, folded(piece)))
        std::abort();
    return 0;
}
