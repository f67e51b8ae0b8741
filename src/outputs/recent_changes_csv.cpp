// The CSV writer of the recent-changes window.
#include "outputs/recent_changes_csv.h"

namespace {

constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool needsQuotes(const std::u16string& field)
{
    for (char16_t c : field)
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') return true;
    return false;
}

// One field, quoted when it needs to be.
void appendCsvField(std::string& out, const std::u16string& field)
{
    const bool quoted = needsQuotes(field);
    if (quoted) out += '"';
    for (size_t i = 0; i < field.size(); ++i) {
        char16_t c = field[i];
        if (c == u'"') {
            out += "\"\"";
        } else if (isHighSurrogate(c) && i + 1 < field.size() && isLowSurrogate(field[i + 1])) {
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (field[i + 1] - 0xDC00));
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            appendUtf8(out, REPLACEMENT_CHARACTER);
        } else {
            appendUtf8(out, c);
        }
    }
    if (quoted) out += '"';
}

}  // namespace

std::string csvDocument(const std::vector<CsvRow>& rows)
{
    std::string out = BYTE_ORDER_MARK;
    for (const CsvRow& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out += ',';
            appendCsvField(out, row[i]);
        }
        out += "\r\n";
    }
    return out;
}
