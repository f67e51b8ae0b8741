// The recent-changes list's figures, each with its target, ok or OVER; never
// a test. On the virtual clock, the plug-in linked in:
//  - what keeping each report adds to the cost of a report: nickname changes
//    of many contacts written and examined, in rounds with the list keeping
//    its default 1000 reports (full already, so each report also pushes the
//    oldest out, as in a long session) and with it keeping none, one host for
//    both so that everything else is the same;
//  - what the journal adds to a report, the same way, journal on and off;
//  - filling the list from a journal of 100 000 lines at start, against
//    reading the file's bytes alone;
//  - a refresh of the window's view with 1 000 and with 100 000 rows kept,
//    for the same number of new rows, and one search keystroke over 100 000;
//  - what a contact alternating 64 K-character messages makes the list and
//    an open window's view take.
#include "bench_host.h"
#include "host/host_clock.h"
#include "host/temporary_drive_root.h"
#include "platform/platform.h"
#include "recent_changes/journal.h"
#include "recent_changes/journal_line.h"
#include "recent_changes/recent_changes.h"
#include "recent_changes/recent_changes_view.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int CONTACTS = 1000;  // reports per round: one round fills the list
constexpr int ROUNDS = 41;     // of each kind
constexpr double ADDED_COST_LIMIT_PERCENT = 5;
constexpr double JOURNAL_COST_LIMIT_PERCENT = 5;
constexpr size_t JOURNAL_LINES = 100000;
constexpr double FILL_RATIO_LIMIT = 3;
constexpr double REFRESH_RATIO_LIMIT = 2;
constexpr double KEYSTROKE_LIMIT_MS = 16;
constexpr int NEW_ROWS = 100;  // per timed refresh

// A reader's wake-up, as the window's: it only takes note.
std::atomic<unsigned> wakeUps{0};
void noteWakeUp(void*) { wakeUps.fetch_add(1, std::memory_order_relaxed); }

// One round: every contact's nickname changes, and every examination runs.
// Returns the seconds it took.
double reportRound(const std::vector<ContactHandle>& contacts, int round)
{
    const StoredValue nick = StoredValue::wideText(u"nick " + std::u16string(1, static_cast<char16_t>(u'a' + round % 26)));
    auto start = std::chrono::steady_clock::now();
    for (ContactHandle contact : contacts) host().database.write(contact, "ICQ", "Nick", nick);
    hostclock::advance(5000);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}


double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Figure 7: the list's cost per report.
void listCost()
{
    std::vector<ContactHandle> contacts = freshHost(CONTACTS, true);
    setRecentChangesWake(noteWakeUp, nullptr);
    for (int warmUp = 0; warmUp < 3; ++warmUp) reportRound(contacts, warmUp);
    std::vector<double> ratios, with, without;
    std::vector<RecentChangePtr> copied;
    for (int round = 0; round < ROUNDS; ++round) {
        setRecentChangesLimit(0);
        without.push_back(reportRound(contacts, 3 * round));
        setRecentChangesLimit(RECENT_CHANGES_DEFAULT_LIMIT);
        reportRound(contacts, 3 * round + 1);  // fills the list, untimed
        with.push_back(reportRound(contacts, 3 * round + 2));
        ratios.push_back(with.back() / without.back());
        // The reader copies, as the window does at its wake-up: outside the time.
        copied.clear();
        copyRecentChanges(0, copied);
    }
    setRecentChangesWake(nullptr, nullptr);
    stopHost();
    const double perReportWith = median(with) / CONTACTS * 1e6, perReportWithout = median(without) / CONTACTS * 1e6;
    printFigure("7. added cost per report of the recent-changes list, %", (median(ratios) - 1) * 100, "<=",
                ADDED_COST_LIMIT_PERCENT);
    std::printf("   (per report: %.2f us keeping 1000, %.2f us keeping none; %u wake-ups; %zu kept at the end)\n",
                perReportWith, perReportWithout, wakeUps.load(), copied.size());
}

// The journal's cost per report: on and off in turns, the list on in both.
void journalCost()
{
    std::vector<ContactHandle> contacts = prepareHost(CONTACTS);
    host().database.write(nullptr, "Kestrine", JOURNAL_ON_KEY, StoredValue::byte(1));
    host().database.write(nullptr, "Kestrine", JOURNAL_SIZE_KEY, StoredValue::dword(256u * 1024 * 1024));
    startPlugin();
    for (int warmUp = 0; warmUp < 3; ++warmUp) reportRound(contacts, warmUp);
    std::vector<double> ratios, with, without;
    for (int round = 0; round < ROUNDS; ++round) {
        setJournalOn(false);
        without.push_back(reportRound(contacts, 2 * round));
        setJournalOn(true);
        with.push_back(reportRound(contacts, 2 * round + 1));
        ratios.push_back(with.back() / without.back());
    }
    stopHost();
    printFigure("8. added cost per report of the journal, %", (median(ratios) - 1) * 100, "<=", JOURNAL_COST_LIMIT_PERCENT);
    std::printf("   (per report: %.2f us journaling, %.2f us not)\n", median(with) / CONTACTS * 1e6,
                median(without) / CONTACTS * 1e6);
}

// A journal of JOURNAL_LINES reports, read back at start into a list that
// keeps them all, against reading its bytes.
void fillFromJournal()
{
    std::vector<ContactHandle> contacts = prepareHost(100);
    std::string bytes = std::string(JOURNAL_HEADER) + JOURNAL_LINE_BREAK + "S\t1767603600\r\n";
    for (size_t i = 0; i < JOURNAL_LINES; ++i) {
        JournalLine line;
        line.time = 1767603600 + static_cast<int64_t>(i);
        line.contact = reinterpret_cast<uintptr_t>(contacts[i % contacts.size()]);
        line.name = u"Contact " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
        line.typeIndex = static_cast<int>(i % TRACKED_TYPE_COUNT);
        line.oldValue = u"an old value of some length";
        line.newValue = u"a new value " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
        bytes += encodeJournalLine(line);
    }
    host().database.write(nullptr, "Kestrine", JOURNAL_ON_KEY, StoredValue::byte(1));
    host().database.write(nullptr, "Kestrine", JOURNAL_SIZE_KEY, StoredValue::dword(64u * 1024 * 1024));
    host().database.write(nullptr, "Kestrine", RECENT_CHANGES_LIMIT_KEY, StoredValue::dword(RECENT_CHANGES_MAX_LIMIT));
    host().database.write(nullptr, "Kestrine", RECENT_CHANGES_BUDGET_KEY, StoredValue::dword(1024u * 1024 * 1024));
    const std::u16string path = u"C:\\Profile\\Log\\kestrine-journal.txt";
    platformCreateFolders(u"C:\\Profile\\Log");
    startPlugin();
    std::vector<double> fills, reads;
    for (int round = 0; round < 7; ++round) {
        platformReplaceFile(path.c_str(), bytes.data(), bytes.size());
        closeRecentChanges();
        auto start = std::chrono::steady_clock::now();
        openRecentChanges();
        fills.push_back(seconds(start));
        std::string read(bytes.size(), '\0');
        size_t got = 0;
        start = std::chrono::steady_clock::now();
        platformReadFile(path.c_str(), 0, read.data(), read.size(), &got);
        reads.push_back(seconds(start));
    }
    std::vector<RecentChangePtr> kept;
    copyRecentChanges(0, kept);
    stopHost();
    printFigure("9. list filled from a 100 000-line journal / its bytes read", median(fills) / median(reads), "<=",
                FILL_RATIO_LIMIT);
    std::printf("   (%.1f ms to fill %zu reports from %.1f MB, %.2f ms to read the bytes)\n", median(fills) * 1e3,
                kept.size(), bytes.size() / 1e6, median(reads) * 1e3);
}

// Reports written straight to the list, as dispatch's observer gets them.
void noteReports(const std::vector<ContactHandle>& contacts, int count, int round)
{
    const std::u16string value = u"value " + std::u16string(1, static_cast<char16_t>(u'a' + round % 26));
    const char16_t* variables[] = {u"old", u"an old value", u"new", value.c_str()};
    for (int i = 0; i < count; ++i)
        noteRecentChange({contacts[static_cast<size_t>(i) % contacts.size()], i % TRACKED_TYPE_COUNT, false, variables, 4,
                          0, nullptr});
}

// One refresh of NEW_ROWS rows with `kept` rows in the view, newest first.
double refreshCost(size_t kept, std::vector<ContactHandle>& contacts)
{
    setRecentChangesLimit(kept);
    noteReports(contacts, static_cast<int>(kept), 0);
    RecentChangesView view(nullptr);
    view.refresh();
    std::vector<double> times;
    for (int round = 1; round <= 41; ++round) {
        noteReports(contacts, NEW_ROWS, round);
        auto start = std::chrono::steady_clock::now();
        view.refresh();
        times.push_back(seconds(start));
    }
    return median(times);
}

void viewCosts()
{
    std::vector<ContactHandle> contacts = prepareHost(1000);
    for (int c = 0; c < 1000; ++c) host().setDisplayName(contacts[static_cast<size_t>(c)], "Contact " + std::to_string(c));
    host().database.write(nullptr, "Kestrine", RECENT_CHANGES_BUDGET_KEY, StoredValue::dword(1024u * 1024 * 1024));
    startPlugin();
    const double small = refreshCost(1000, contacts), large = refreshCost(RECENT_CHANGES_MAX_LIMIT, contacts);
    printFigure("10. refresh of 100 new rows, 100 000 kept / 1 000 kept", large / small, "<=", REFRESH_RATIO_LIMIT);
    std::printf("   (%.3f ms with 1 000 kept, %.3f ms with 100 000 kept)\n", small * 1e3, large * 1e3);

    // A search typed letter by letter, then cleared, over 100 000 rows.
    RecentChangesView view(nullptr);
    view.refresh();
    std::vector<double> first, typed, cleared;
    for (int round = 0; round < 9; ++round) {
        auto start = std::chrono::steady_clock::now();
        view.setSearch(u"v");
        first.push_back(seconds(start));
        start = std::chrono::steady_clock::now();
        view.setSearch(u"va");
        typed.push_back(seconds(start));
        view.setSearch(u"value q");
        start = std::chrono::steady_clock::now();
        view.setSearch(u"");
        cleared.push_back(seconds(start));
        view.setSearch(u"CONTACT 99");
        view.setSearch(u"");
    }
    const double worst = std::max({median(first), median(typed), median(cleared)});
    printFigure("11. search keystroke over 100 000 rows, worst, ms", worst * 1e3, "<=", KEYSTROKE_LIMIT_MS);
    std::printf("   (first letter %.2f ms, one more %.2f ms, search cleared %.2f ms)\n", median(first) * 1e3,
                median(typed) * 1e3, median(cleared) * 1e3);
    stopHost();
}

// A contact alternating 64 K-character status messages, 1 000 reports, with
// the window's view open: the heap the list and the view take.
void longValuesMemory()
{
    std::vector<ContactHandle> contacts = prepareHost(1);
    startPlugin();
    const size_t before = mallinfo2().uordblks;
    const std::u16string longText(65536, u'm');
    const std::u16string a = longText + u"a", b = longText + u"b";
    RecentChangesView view(nullptr);
    for (int i = 0; i < 1000; ++i) {
        const char16_t* variables[] = {u"old", (i % 2 ? a : b).c_str(), u"new", (i % 2 ? b : a).c_str()};
        noteRecentChange({contacts[0], TYPE_STATUS_MESSAGE, false, variables, 4, 0, nullptr});
        if (i % 100 == 0) view.refresh();
    }
    view.refresh();
    const double grown = (mallinfo2().uordblks - before) / 1e6;
    printFigure("12. heap for 1000 reports of 64 K characters, window open, MB", grown, "<=",
                RECENT_CHANGES_DEFAULT_BUDGET / 1e6 * 1.25);
    std::printf("   (%zu rows in the view)\n", view.totalCount());
    stopHost();
}

}  // namespace

int main()
{
    TemporaryDriveRoot driveRoot;  // the journal's files lie in a folder of this run's own
    listCost();
    journalCost();
    fillFromJournal();
    viewCosts();
    longValuesMemory();
    return 0;
}
