// The journal: every report of the recent-changes list also appended to a
// file in the profile folder, so that the list survives a restart of the
// host (docs/journal.md). Off unless the user switches it on; off, nothing is
// written and the file is left alone.
#pragma once

#include "host/host_api.h"
#include "recent_changes/journal_line.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Module "Kestrine": "RecentChangesJournal" (byte, 0 off, the default) and
// "RecentChangesJournalSize" (double word, bytes): the size a file may grow
// to before it rolls over; the previous file is kept beside it, so the two
// hold at most twice that. Stored sizes below the least are taken as it.
constexpr char JOURNAL_ON_KEY[] = "RecentChangesJournal";
constexpr char JOURNAL_SIZE_KEY[] = "RecentChangesJournalSize";
constexpr uint32_t JOURNAL_DEFAULT_SIZE = 4u * 1024 * 1024;
constexpr uint32_t JOURNAL_LEAST_SIZE = 16u * 1024;
// Where the files are, by the host's path rules: beside the default log file.
constexpr char16_t JOURNAL_FILE[] = u"Log\\kestrine-journal.txt";
constexpr char16_t JOURNAL_PREVIOUS_FILE[] = u"Log\\kestrine-journal.old.txt";

// What was read back at start, oldest first.
struct JournalReadBack {
    std::vector<JournalLine> lines;  // reports and the session starts between them
    size_t reports = 0;              // of `lines`
    size_t skipped = 0;              // damaged or unknown lines passed over
};

// Modules loaded, main thread: reads the switch and the size, and, when
// journaling is on, reads back the newest `newest` reports (with the starts
// of their sessions) before marking this session's start in the file.
// Pre-shutdown, after shutdownHasBegun(): from then on nothing is read or
// written.
JournalReadBack openJournal(size_t newest);
void closeJournal();

bool journalIsOn();
// The damaged or unknown lines the last opening passed over.
size_t journalLinesSkipped();
// The window's switch, main thread: stores the choice; switched on, this
// session's start is marked in the file.
void setJournalOn(bool on);

// The worker, for each report (dispatch's observer): when journaling is on,
// its line is written within JOURNAL_WRITE_DELAY_MS, with the others of that
// time in one append, so a burst costs one file operation, not one per
// report. Each line lands whole or not at all, as the log file's.
constexpr uint32_t JOURNAL_WRITE_DELAY_MS = 200;
constexpr size_t JOURNAL_BATCH_BYTES = 64 * 1024;  // written at once when this much waits
void appendToJournal(const JournalReport& report);
// The queue's call (CALL_JOURNAL), on the worker: writes what waits. Dropped
// unrun at teardown, it leaves it to writeJournalNow.
void runJournalWrite(ContactHandle contact, void* param);
void dropJournalWrite(void* param);
// Pre-shutdown, first of all, main thread: writes what waits.
void writeJournalNow();

// The window's "Clear", main thread: with journaling on, the files are
// deleted and the journal starts afresh with this session's start.
void startJournalAfresh();

// Reads a journal file's bytes: the header first, then the newest `newest`
// reports of `bytes` and the session starts among them, oldest first, into
// `out` (after what it holds). False, with nothing added, when the file is of
// another format or version. Skipped lines are counted in out.skipped.
bool readJournalBytes(const char* bytes, size_t size, size_t newest, JournalReadBack& out);
