// The CSV writer of the recent-changes window.
#include "recent_changes/recent_changes_csv.h"

#include "host/utf8.h"

namespace {

constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";

bool needsQuotes(const std::u16string& field)
{
    for (char16_t c : field)
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') return true;
    return false;
}

// One field, quoted when it needs to be. A '"' byte of UTF-8 is only ever
// the quote itself, so it is doubled after the encoding.
void appendCsvField(std::string& out, const std::u16string& field)
{
    const bool quoted = needsQuotes(field);
    std::string bytes;
    appendUtf16AsUtf8(bytes, field.data(), field.size());
    if (quoted) out += '"';
    for (char byte : bytes) {
        if (byte == '"') out += '"';
        out += byte;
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
