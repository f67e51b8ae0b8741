// The journal's files: appending a line whole or not at all, rolling over
// at the size bound, starting afresh, and reading the newest lines back.
//
// DESIGN. One mutex guards the journal's state and every file operation on
// it, so the worker's appends, the window's switch and "Clear", and
// pre-shutdown never meet half-way; nothing else is done under it. A report's
// line waits in memory until the queue's journal call, due
// JOURNAL_WRITE_DELAY_MS after the first line that waits, writes all that
// waits in one append; a file operation per report would cost more than the
// report. The file is opened and closed for every write, as the log file is,
// so a file that failed once is simply tried again with the next. Its size
// is kept after the first look. A file whose
// first line is not this format's is never appended to: it is moved to the
// previous file's place and the journal starts anew, so two formats never
// share a file.
#include "recent_changes/journal.h"

#include "host/bindings.h"
#include "host/plugin_facts.h"
#include "host/profile_paths.h"
#include "host/settings_keys.h"
#include "host/wide_text.h"
#include "platform/platform.h"
#include "tracking/delayed_call_queue.h"
#include "tracking/queue_gate.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>  // std::lock_guard
#include <new>
#include <string>

namespace {

constexpr unsigned JOURNAL_PATH_SIZE = 1024;
constexpr size_t HEADER_LOOK = sizeof JOURNAL_HEADER + 1;  // the header and its line break

struct Journal {
    PlatformMutex mutex;
    bool open = false;
    std::atomic<bool> on{false};  // readable without the lock: a report costs nothing while off
    uint32_t maxSize = JOURNAL_DEFAULT_SIZE;
    char16_t file[JOURNAL_PATH_SIZE] = {};      // empty: no place to write (a path that would not fit)
    char16_t previous[JOURNAL_PATH_SIZE] = {};
    bool sizeKnown = false;
    uint64_t size = 0;       // of the file, once known
    bool formatChecked = false;  // its first line was looked at since the opening
    bool endsInACutLine = false;  // a double fault left part of a line: the next begins with a line break
    std::atomic<size_t> skipped{0};  // lines the last opening passed over
    std::string waiting;         // whole lines not written yet, oldest first
    // The queue holds the call that writes them. Atomic: the queue's teardown
    // clears it with the queue's lock held, and must not take this one then.
    std::atomic<bool> writeQueued{false};
};

Journal journal;

std::string headerLine() { return std::string(JOURNAL_HEADER) + JOURNAL_LINE_BREAK; }

// The folder the file is in, made when missing, as the log file's are.
void makeFolderOf(const char16_t* path)
{
    std::u16string folder(path);
    const size_t slash = folder.rfind(u'\\');
    if (slash == std::u16string::npos || slash < 3) return;
    folder.resize(slash);
    platformCreateFolders(folder.c_str());
}

// Lock held. Moves the file to the previous file's place; the one there
// goes. False when the file is still where it was.
bool rollOver()
{
    if (!platformMoveFile(journal.file, journal.previous)) {
        platformDeleteFile(journal.previous);
        if (!platformMoveFile(journal.file, journal.previous)) return false;
    }
    journal.sizeKnown = true;
    journal.size = 0;
    journal.endsInACutLine = false;
    return true;
}

// Lock held. Learns the file's size and whether it is of this format; one
// that is not goes to the previous file's place.
bool lookAtFile()
{
    if (!journal.sizeKnown) {
        uint64_t size = 0;
        journal.size = platformFileSize(journal.file, &size) ? size : 0;
        journal.sizeKnown = true;
    }
    if (journal.formatChecked || journal.size == 0) return true;
    char first[HEADER_LOOK] = {};
    size_t read = 0;
    if (!platformReadFile(journal.file, 0, first, sizeof first, &read)) return false;
    const std::string header = headerLine();
    if (read < header.size() || std::memcmp(first, header.data(), header.size()) != 0) {
        if (!rollOver()) return false;
    } else {
        // A file that ends inside a line (the host stopped inside a write):
        // the next line begins with a line break, so it starts a line.
        char last[2] = {};
        if (!platformReadFile(journal.file, journal.size - 2, last, 2, &read)) return false;
        journal.endsInACutLine = read < 2 || last[0] != '\r' || last[1] != '\n';
    }
    journal.formatChecked = true;
    return true;
}

// Lock held: whole lines appended in one write, behind the header when the
// file is new, after a roll-over when they would not fit. Lines that fail
// are not tried again.
void appendLinesLocked(const char* bytes, size_t size)
{
    if (size == 0 || !journal.open || !journal.on.load() || !journal.file[0] || shutdownHasBegun()) return;
    makeFolderOf(journal.file);
    if (!lookAtFile()) return;
    if (journal.size > 0 && journal.size + size > journal.maxSize && !rollOver()) return;  // the bound holds
    std::string out;
    try {
        if (journal.endsInACutLine) out += JOURNAL_LINE_BREAK;
        if (journal.size == 0) out += headerLine();
        out.append(bytes, size);
    } catch (const std::bad_alloc&) {
        return;
    }
    bool partLeft = false;
    if (platformAppendToFile(journal.file, out.data(), out.size(), &partLeft)) {
        journal.size += out.size();
        journal.endsInACutLine = false;
        journal.formatChecked = true;
    } else {
        // What the file holds now is not known: it is looked at again.
        journal.sizeKnown = false;
        if (partLeft) journal.endsInACutLine = true;
    }
}

// Lock held: what waits, in writes that each fit the bound (a file never
// grows past it, and rolls over between two lines).
void writeWaitingLocked()
{
    const std::string& lines = journal.waiting;
    size_t at = 0;
    while (at < lines.size()) {
        const uint64_t room = journal.sizeKnown && journal.size < journal.maxSize ? journal.maxSize - journal.size
                                                                                : journal.maxSize;
        size_t end = at;
        for (;;) {
            const size_t next = lines.find('\n', end);
            const size_t lineEnd = next == std::string::npos ? lines.size() : next + 1;
            if (end > at && lineEnd - at > room) break;  // the rest goes in the next write, after a roll-over
            end = lineEnd;
            if (end >= lines.size()) break;
        }
        appendLinesLocked(lines.data() + at, end - at);
        at = end;
    }
    journal.waiting.clear();
}

bool takesLinesLocked() { return journal.open && journal.on.load() && journal.file[0] && !shutdownHasBegun(); }

// Lock held: what waits is written soon, or at once when much waits.
void writeWaitingSoonLocked()
{
    if (journal.waiting.size() >= JOURNAL_BATCH_BYTES) {
        writeWaitingLocked();
        return;
    }
    if (journal.writeQueued.load()) return;
    QueueUse use;
    if (use.queue() && use.queue()->add(JOURNAL_WRITE_DELAY_MS, nullptr, nullptr, CALL_JOURNAL))
        journal.writeQueued.store(true);
    else
        writeWaitingLocked();  // no queue to wait on (tests, a closing one): at once
}

void markSessionStartLocked()
{
    JournalLine start;
    start.kind = JOURNAL_SESSION_START;
    start.time = platformUnixTime();
    writeWaitingLocked();
    const std::string line = encodeJournalLine(start);
    appendLinesLocked(line.data(), line.size());
}

// The whole of a file, or nothing when it cannot be read.
bool readWholeFile(const char16_t* path, std::string& out)
{
    uint64_t size = 0;
    if (!platformFileSize(path, &size) || size > SIZE_MAX / 2) return false;
    out.assign(static_cast<size_t>(size), '\0');
    size_t read = 0;
    if (!platformReadFile(path, 0, out.data(), out.size(), &read)) return false;
    out.resize(read);
    return true;
}

// The last line feed in [from, to), or null.
const char* lastLineFeed(const char* from, const char* to)
{
    while (to > from)
        if (*--to == '\n') return to;
    return nullptr;
}

bool isSessionStart(const char* line, size_t size) { return size > 2 && line[0] == 'S' && line[1] == '\t'; }

}  // namespace

bool readJournalBytes(const char* bytes, size_t size, size_t newest, JournalReadBack& out)
{
    if (size == 0) return true;
    const std::string header = headerLine();
    if (size < header.size() || std::memcmp(bytes, header.data(), header.size()) != 0) return false;
    std::vector<JournalLine> found;  // newest first
    size_t reports = 0;
    bool lastWasReport = false;  // a session start is kept only when a report of it was
    // A file that does not end in a line break ends in a cut line.
    size_t end = size;
    if (end > header.size() && !(bytes[end - 1] == '\n' && bytes[end - 2] == '\r')) {
        const char* lastBreak = lastLineFeed(bytes + header.size(), bytes + end);
        end = lastBreak ? static_cast<size_t>(lastBreak - bytes) + 1 : header.size();
        ++out.skipped;
    }
    while (end > header.size()) {
        // The line before `end` (which is just past its line feed).
        const size_t lineEnd = end - 1;  // its line feed
        const char* before = lastLineFeed(bytes + header.size(), bytes + lineEnd);
        const size_t start = before ? static_cast<size_t>(before - bytes) + 1 : header.size();
        end = start;
        size_t length = lineEnd - start;
        if (length == 0 || bytes[start + length - 1] != '\r') {
            ++out.skipped;  // a line feed alone: no line of this writer's
            continue;
        }
        --length;
        const char* line = bytes + start;
        // Once enough reports are found only the start of their session is looked for.
        if (reports >= newest && !isSessionStart(line, length)) continue;
        JournalLine decoded;
        if (!decodeJournalLine(line, length, decoded)) {
            if (reports < newest) ++out.skipped;
            continue;
        }
        if (decoded.kind == JOURNAL_SESSION_START) {
            if (lastWasReport) found.push_back(std::move(decoded));
            lastWasReport = false;
            if (reports >= newest) break;
            continue;
        }
        found.push_back(std::move(decoded));
        ++reports;
        lastWasReport = true;
    }
    std::reverse(found.begin(), found.end());
    out.reports += reports;
    out.lines.insert(out.lines.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

JournalReadBack openJournal(size_t newest)
{
    JournalReadBack back;
    std::lock_guard<PlatformMutex> guard(journal.mutex);
    journal.open = true;
    journal.on.store(readByteSetting(nullptr, KESTRINE_MODULE, JOURNAL_ON_KEY, 0) != 0);
    journal.maxSize = std::max(JOURNAL_LEAST_SIZE, readNumberSetting(nullptr, KESTRINE_MODULE, JOURNAL_SIZE_KEY,
                                                                     JOURNAL_DEFAULT_SIZE));
    if (!toAbsolutePath(journal.file, JOURNAL_PATH_SIZE, JOURNAL_FILE) ||
        !toAbsolutePath(journal.previous, JOURNAL_PATH_SIZE, JOURNAL_PREVIOUS_FILE))
        journal.file[0] = journal.previous[0] = 0;
    journal.sizeKnown = journal.formatChecked = journal.endsInACutLine = false;
    journal.skipped.store(0);
    journal.waiting.clear();
    journal.writeQueued.store(false);
    if (!journal.on.load() || !journal.file[0]) return back;
    try {
        // The newest from the file, the rest from the previous one, which is older.
        std::string bytes;
        JournalReadBack current;
        if (readWholeFile(journal.file, bytes)) readJournalBytes(bytes.data(), bytes.size(), newest, current);
        if (current.reports < newest && readWholeFile(journal.previous, bytes))
            readJournalBytes(bytes.data(), bytes.size(), newest - current.reports, back);
        back.reports += current.reports;
        back.skipped += current.skipped;
        back.lines.insert(back.lines.end(), std::make_move_iterator(current.lines.begin()),
                          std::make_move_iterator(current.lines.end()));
    } catch (const std::bad_alloc&) {
        back = JournalReadBack();  // without memory the list starts empty; the files stay
    }
    journal.skipped.store(back.skipped);
    markSessionStartLocked();
    return back;
}

size_t journalLinesSkipped() { return journal.skipped.load(); }

void closeJournal()
{
    std::lock_guard<PlatformMutex> guard(journal.mutex);
    journal.open = false;
    journal.on.store(false);
    journal.waiting.clear();  // a report made as shutdown began; nothing is written now
    journal.waiting.shrink_to_fit();
    journal.writeQueued.store(false);
}

void runJournalWrite(ContactHandle, void*)
{
    std::lock_guard<PlatformMutex> guard(journal.mutex);
    journal.writeQueued.store(false);
    writeWaitingLocked();
}

// With the queue's lock held: the journal's own is not taken (the worker
// takes the two the other way round); what waits is pre-shutdown's to write.
void dropJournalWrite(void*) { journal.writeQueued.store(false); }

void writeJournalNow()
{
    std::lock_guard<PlatformMutex> guard(journal.mutex);
    writeWaitingLocked();
}

bool journalIsOn() { return journal.on.load(std::memory_order_relaxed); }

void setJournalOn(bool on)
{
    std::lock_guard<PlatformMutex> guard(journal.mutex);
    if (!journal.open || shutdownHasBegun()) return;
    writeNumberSetting(nullptr, KESTRINE_MODULE, JOURNAL_ON_KEY, SETTING_BYTE, on ? 1 : 0);
    if (!on) writeWaitingLocked();  // what came while it was on
    if (journal.on.exchange(on) == on || !on) return;
    journal.sizeKnown = journal.formatChecked = false;
    markSessionStartLocked();
}

void appendToJournal(const JournalReport& report)
{
    if (!journalIsOn()) return;
    // Encoded straight behind what waits: no copy of the line of its own.
    std::lock_guard<PlatformMutex> guard(journal.mutex);
    if (!takesLinesLocked()) return;
    const size_t before = journal.waiting.size();
    try {
        appendJournalReport(journal.waiting, report);
    } catch (const std::bad_alloc&) {
        journal.waiting.resize(before);  // no part of a line; the other outputs do not depend on it
        return;
    }
    if (journal.waiting.size() != before) writeWaitingSoonLocked();
}

void startJournalAfresh()
{
    std::lock_guard<PlatformMutex> guard(journal.mutex);
    if (!journal.open || !journal.on.load() || !journal.file[0] || shutdownHasBegun()) return;
    journal.waiting.clear();  // lines of what was cleared
    platformDeleteFile(journal.previous);
    platformDeleteFile(journal.file);
    journal.sizeKnown = journal.formatChecked = journal.endsInACutLine = false;
    markSessionStartLocked();
}
