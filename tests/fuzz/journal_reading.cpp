// A journal file of any bytes, read back as the plug-in reads it at start:
// never a crash, never more reports than asked for, a file of another
// format read as nothing, and every line it takes back the same line once
// written again.
#include "recent_changes/journal.h"
#include "recent_changes/journal_line.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool sameLine(const JournalLine& a, const JournalLine& b)
{
    return a.kind == b.kind && a.time == b.time && a.contact == b.contact && a.name == b.name &&
           a.typeIndex == b.typeIndex && a.isRemoval == b.isRemoval && a.oldValue == b.oldValue &&
           a.newValue == b.newValue && a.message == b.message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input is the file; how many reports are asked for comes from its
    // first byte ('K' of a journal's header asks for 11).
    const std::string file(reinterpret_cast<const char*>(data), size);
    const size_t newest = size ? data[0] % 64 : 0;

    JournalReadBack back;
    const bool read = readJournalBytes(file.data(), file.size(), newest, back);
    const std::string header = std::string(JOURNAL_HEADER) + JOURNAL_LINE_BREAK;
    const bool ours = file.empty() || (file.size() >= header.size() && file.compare(0, header.size(), header) == 0);
    if (read != ours) std::abort();
    if (!read && (!back.lines.empty() || back.reports)) std::abort();  // another format is read as nothing
    if (back.reports > newest) std::abort();
    size_t reports = 0;
    for (const JournalLine& line : back.lines) {
        if (line.kind == JOURNAL_REPORT) ++reports;
        const std::string again = encodeJournalLine(line);
        if (again.size() < 2 || again.compare(again.size() - 2, 2, JOURNAL_LINE_BREAK) != 0) std::abort();
        JournalLine twice;
        if (!decodeJournalLine(again.data(), again.size() - 2, twice) || !sameLine(line, twice)) std::abort();
    }
    if (reports != back.reports) std::abort();
    // A session's start is kept only with a report after it.
    for (size_t i = 0; i < back.lines.size(); ++i)
        if (back.lines[i].kind == JOURNAL_SESSION_START &&
            (i + 1 == back.lines.size() || back.lines[i + 1].kind != JOURNAL_REPORT))
            std::abort();

    // One line alone: taken or refused, never more.
    JournalLine one;
    if (decodeJournalLine(reinterpret_cast<const char*>(data), size, one)) {
        const std::string again = encodeJournalLine(one);
        JournalLine twice;
        if (again.empty() || !decodeJournalLine(again.data(), again.size() - 2, twice) || !sameLine(one, twice))
            std::abort();
    }
    return 0;
}
