// One line of the journal (docs/journal.md): a report or the start of a
// session, as UTF-8 text between tabs, and the strict reader that takes a
// line back or refuses it. Portable and free of the host: the reader runs at
// start on whatever the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The file's first line, without its line break: the format and its version.
constexpr char JOURNAL_HEADER[] = "Kestrine journal 1";
constexpr char JOURNAL_LINE_BREAK[] = "\r\n";

enum JournalLineKind { JOURNAL_REPORT, JOURNAL_SESSION_START };

struct JournalLine {
    JournalLineKind kind = JOURNAL_REPORT;
    int64_t time = 0;          // seconds since 1970, UTC
    uint64_t contact = 0;      // the host's handle of the contact, which its database keeps across restarts
    std::u16string name;       // the contact's display name at that time
    int typeIndex = 0;         // written by the type's name, read back to its index
    bool isRemoval = false;
    std::u16string oldValue;
    std::u16string newValue;
    std::u16string message;
};

// A report as the worker has it, its texts borrowed: encoded without a copy.
struct JournalReport {
    int64_t time = 0;
    uint64_t contact = 0;
    std::u16string_view name;
    int typeIndex = 0;
    bool isRemoval = false;
    std::u16string_view oldValue, newValue, message;
};

// The line's bytes, its line break included. A report of a type index out
// of range makes no line (empty).
std::string encodeJournalLine(const JournalLine& line);
std::string encodeJournalReport(const JournalReport& report);
// The same, appended to `out` (which then grows by the line, or not at all
// for a type out of range). May throw std::bad_alloc, leaving `out` longer.
void appendJournalReport(std::string& out, const JournalReport& report);

// Reads one line, given without its line break. False for anything that is
// not a line of this format exactly (a cut line, a foreign one, bytes that
// are no UTF-8, an unknown type): the reader skips it.
bool decodeJournalLine(const char* bytes, size_t size, JournalLine& out);
