// The journal's line format: tab-separated fields, each text UTF-8 with its
// backslashes, tabs and line breaks escaped, so a line is always one line.
#include "recent_changes/journal_line.h"

#include "host/utf8.h"
#include "tracking/tracked_types.h"

#include <cstring>

namespace {

constexpr char REPORT_MARK = 'R';
constexpr char SESSION_MARK = 'S';
constexpr char CHANGE_MARK = 'c';
constexpr char REMOVAL_MARK = 'r';
constexpr size_t REPORT_FIELDS = 9;   // mark, time, contact, name, type, change or removal, old, new, message
constexpr size_t SESSION_FIELDS = 2;  // mark, time

// The letter behind the backslash of an escaped byte, or 0 for one written as it is.
constexpr char escapeOf(char16_t c)
{
    return c == u'\\' ? '\\' : c == u'\t' ? 't' : c == u'\r' ? 'r' : c == u'\n' ? 'n' : 0;
}

// The text as UTF-8 (host/utf8.h's rules: an unpaired surrogate is U+FFFD)
// with its escapes, at `p`, which has room for 3 bytes a unit (an escape
// takes 2); the byte after it. It runs for every text of every report, so
// it stays a plain loop.
char* writeText(char* p, std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0x80) {
            p = writeUtf16UnitAsUtf8(p, text.data(), i, text.size());
        } else if (const char escape = escapeOf(c)) {
            *p++ = '\\';
            *p++ = escape;
        } else {
            *p++ = static_cast<char>(c);
        }
    }
    return p;
}

constexpr size_t NUMBER_ROOM = 22;  // "0x" and 16 hex digits, or 20 decimal ones

// The number in decimal, or in hex behind "0x", at `p`; the byte after it.
char* writeNumber(char* p, uint64_t value, bool hex)
{
    char digits[NUMBER_ROOM];  // filled from the end
    char* first = digits + sizeof digits;
    if (hex) {
        do *--first = "0123456789ABCDEF"[value & 15];
        while (value >>= 4);
        *--first = 'x';
        *--first = '0';
    } else {
        do *--first = static_cast<char>('0' + value % 10);
        while (value /= 10);
    }
    const size_t length = static_cast<size_t>(digits + sizeof digits - first);
    std::memcpy(p, first, length);
    return p + length;
}

void appendNumber(std::string& out, uint64_t value, bool hex)
{
    char digits[NUMBER_ROOM];
    out.append(digits, static_cast<size_t>(writeNumber(digits, value, hex) - digits));
}

// Strict UTF-8 of one field, its escapes undone; false on anything else.
bool readText(const char* bytes, size_t size, std::u16string& out)
{
    out.clear();
    for (size_t i = 0; i < size;) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '\\') {
            if (i + 1 >= size) return false;
            switch (bytes[i + 1]) {
            case '\\': out += u'\\'; break;
            case 't': out += u'\t'; break;
            case 'r': out += u'\r'; break;
            case 'n': out += u'\n'; break;
            default: return false;
            }
            i += 2;
            continue;
        }
        if (b < 0x20 || b == 0x7F) return false;  // a writer escapes or never writes these
        int extra = b < 0x80 ? 0 : b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xF0 && b < 0xF5 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= size + (extra == 0 ? 1 : 0)) return false;
        char32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = c << 6 | (next & 0x3F);
        }
        static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Digits only (hex after "0x"), no sign, no leading blanks, within 64 bits.
bool readNumber(const char* bytes, size_t size, bool hex, uint64_t& out)
{
    if (hex) {
        if (size < 3 || bytes[0] != '0' || bytes[1] != 'x') return false;
        bytes += 2;
        size -= 2;
    }
    if (size == 0 || size > (hex ? 16u : 19u)) return false;
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        value = value * (hex ? 16 : 10) + digit;
    }
    out = value;
    return true;
}

struct Field {
    const char* at;
    size_t size;
};

bool isField(const Field& field, const char* text) { return field.size == std::strlen(text) && std::memcmp(field.at, text, field.size) == 0; }

}  // namespace

std::string encodeJournalLine(const JournalLine& line)
{
    if (line.kind == JOURNAL_SESSION_START) {
        std::string out;
        out += SESSION_MARK;
        out += '\t';
        appendNumber(out, static_cast<uint64_t>(line.time < 0 ? 0 : line.time), false);
        return out += JOURNAL_LINE_BREAK;
    }
    JournalReport report;
    report.time = line.time;
    report.contact = line.contact;
    report.name = line.name;
    report.typeIndex = line.typeIndex;
    report.isRemoval = line.isRemoval;
    report.oldValue = line.oldValue;
    report.newValue = line.newValue;
    report.message = line.message;
    return encodeJournalReport(report);
}

std::string encodeJournalReport(const JournalReport& line)
{
    std::string out;
    appendJournalReport(out, line);
    return out;
}

void appendJournalReport(std::string& out, const JournalReport& line)
{
    if (line.typeIndex < 0 || line.typeIndex >= TRACKED_TYPE_COUNT) return;
    // Written through a cursor into room made once: a journal line is made
    // for every report, while the journal is on.
    const char* typeName = trackedTypes[line.typeIndex].name;
    const size_t typeLength = std::strlen(typeName), breakLength = std::strlen(JOURNAL_LINE_BREAK);
    const size_t units = line.name.size() + line.oldValue.size() + line.newValue.size() + line.message.size();
    const size_t start = out.size();
    out.resize(start + 16 + 2 * NUMBER_ROOM + typeLength + breakLength + 3 * units);
    char* const begin = &out[0];
    char* p = begin + start;
    *p++ = REPORT_MARK;
    *p++ = '\t';
    p = writeNumber(p, static_cast<uint64_t>(line.time < 0 ? 0 : line.time), false);
    *p++ = '\t';
    p = writeNumber(p, line.contact, true);
    *p++ = '\t';
    p = writeText(p, line.name);
    *p++ = '\t';
    std::memcpy(p, typeName, typeLength);
    p += typeLength;
    *p++ = '\t';
    *p++ = line.isRemoval ? REMOVAL_MARK : CHANGE_MARK;
    for (std::u16string_view text : {line.oldValue, line.newValue, line.message}) {
        *p++ = '\t';
        p = writeText(p, text);
    }
    std::memcpy(p, JOURNAL_LINE_BREAK, breakLength);
    p += breakLength;
    out.resize(static_cast<size_t>(p - begin));
}

bool decodeJournalLine(const char* bytes, size_t size, JournalLine& out)
{
    Field fields[REPORT_FIELDS];
    size_t count = 0;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && bytes[i] != '\t') continue;
        if (count == REPORT_FIELDS) return false;  // more fields than any line has
        fields[count++] = {bytes + start, i - start};
        start = i + 1;
    }
    uint64_t number = 0;
    JournalLine line;
    if (count == SESSION_FIELDS && isField(fields[0], "S")) {
        if (!readNumber(fields[1].at, fields[1].size, false, number) || number > INT64_MAX) return false;
        line.kind = JOURNAL_SESSION_START;
        line.time = static_cast<int64_t>(number);
        out = std::move(line);
        return true;
    }
    if (count != REPORT_FIELDS || !isField(fields[0], "R")) return false;
    if (!readNumber(fields[1].at, fields[1].size, false, number) || number > INT64_MAX) return false;
    line.time = static_cast<int64_t>(number);
    if (!readNumber(fields[2].at, fields[2].size, true, line.contact)) return false;
    if (!readText(fields[3].at, fields[3].size, line.name)) return false;
    line.typeIndex = -1;
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i)
        if (isField(fields[4], trackedTypes[i].name)) line.typeIndex = i;
    if (line.typeIndex < 0) return false;
    if (isField(fields[5], "r")) line.isRemoval = true;
    else if (!isField(fields[5], "c")) return false;
    if (!readText(fields[6].at, fields[6].size, line.oldValue) || !readText(fields[7].at, fields[7].size, line.newValue) ||
        !readText(fields[8].at, fields[8].size, line.message))
        return false;
    out = std::move(line);
    return true;
}
