// What keeping each report for the recent-changes window adds to the cost of
// a report: nickname changes of many contacts written and examined on the
// virtual clock, in rounds with the list keeping its default 1000 reports
// (full already, so each report also pushes the oldest out, as in a long
// session) and with it keeping none, one host for both so that everything
// else is the same. A figure with its target, ok or OVER; never a test.
#include "bench_host.h"
#include "host/host_clock.h"
#include "recent_changes/recent_changes.h"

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

}  // namespace

int main()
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

    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double perReportWith = median(with) / CONTACTS * 1e6, perReportWithout = median(without) / CONTACTS * 1e6;
    printFigure("7. added cost per report of the recent-changes list, %", (median(ratios) - 1) * 100, "<=",
                ADDED_COST_LIMIT_PERCENT);
    std::printf("   (per report: %.2f us keeping 1000, %.2f us keeping none; %u wake-ups; %zu kept at the end)\n",
                perReportWith, perReportWithout, wakeUps.load(), copied.size());
    return 0;
}
