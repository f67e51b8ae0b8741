// The CSV writer of the recent-changes window, and the same rows as the
// clipboard takes them.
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
void appendCsvField(std::string& out, const std::u16string& text)
{
    const std::u16string field = spreadsheetText(text);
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

std::u16string spreadsheetText(const std::u16string& field)
{
    if (field.empty()) return field;
    switch (field[0]) {
    case u'=': case u'+': case u'-': case u'@': case u'\t': case u'\r': return u"'" + field;
    default: return field;
    }
}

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

std::u16string tabSeparatedText(const std::vector<CsvRow>& rows)
{
    std::u16string out;
    for (const CsvRow& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out += u'\t';
            const std::u16string field = spreadsheetText(row[i]);
            if (field.find_first_of(u"\t\r\n") == std::u16string::npos) {
                out += field;
                continue;
            }
            out += u'"';
            for (char16_t c : field) {
                if (c == u'"') out += u'"';
                out += c;
            }
            out += u'"';
        }
        out += u"\r\n";
    }
    return out;
}
