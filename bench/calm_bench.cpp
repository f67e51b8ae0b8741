// What the calm rules add to the cost of a noisy notification: status
// changes of many contacts, each raising a popup, a sound and a spoken
// sentence, examined on the virtual clock in rounds with every calm rule on
// and with every rule off, one host for both. With the rules on nothing is
// held (the user is online, no burst goes past its count, each contact
// changes once per flapping window), so both kinds raise the same outputs
// and the difference is the rules' own work: the account the change came
// from and its own-status look-up, the contact's "Always notify" flag, the
// burst's recent ticks, the flapping window opened and ended, and the books
// that show nothing is missed. A figure with its target, ok or OVER; never
// a test.
#include "bench_host.h"
#include "calm/calm_options.h"
#include "host/host_clock.h"
#include "tracking/tracked_types.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int CONTACTS = 1000;  // notifications per round
constexpr int ROUNDS = 21;      // of each kind
constexpr double RATIO_LIMIT = 1.5;

void writeWide(const char* key, uint32_t value, bool dword)
{
    host().database.write(nullptr, "Kestrine", key, dword ? StoredValue::dword(value)
                                                           : StoredValue::word(static_cast<uint16_t>(value)));
}

// Every rule on, or every rule off, read as the page's Apply would have it.
void useCalmRules(bool on)
{
    // Every status but online: the look-up runs, and holds nothing.
    const uint32_t quiet = on ? ~QuietBitOf(STATUS_ONLINE) & ~1u : 0;
    writeWide("CalmQuietPopupStatuses", quiet, true);
    writeWide("CalmQuietSoundStatuses", quiet, true);
    writeWide("CalmQuietSpeechStatuses", quiet, true);
    writeWide("CalmBurstCount", on ? CALM_MAX_BURST_COUNT : 0, false);  // a round is exactly the count
    writeWide("CalmBurstSeconds", 10, false);
    host().database.write(nullptr, "Kestrine", "CalmDigest", StoredValue::byte(on ? 1 : 0));
    writeTypeOption(TYPE_STATUS, "CalmMinutes", on ? 1 : 0);
    InitCalmOptions();
    if (CalmRulesOn() != on || CalmDigestOn() != on) {
        std::fprintf(stderr, "the calm rules did not take the settings\n");
        std::exit(1);
    }
}

struct Round {
    double seconds;
    size_t popups;  // raised: the same with the rules on, or they held something
};

// One round: every contact's status changes, every notification is raised,
// and the flapping windows the round opened end.
Round notificationRound(const std::vector<ContactHandle>& contacts, int round)
{
    const StoredValue status = StoredValue::word(static_cast<uint16_t>(round % 2 ? STATUS_ONLINE : STATUS_AWAY));
    auto start = std::chrono::steady_clock::now();
    for (ContactHandle contact : contacts) host().database.write(contact, "ICQ", "Status", status);
    hostclock::advance(61000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t popups = host().transcript.entriesOfKind("popup").size();
    host().transcript.clear();  // the simulator's record of each popup, not the plug-in's cost
    return {seconds, popups};
}

}  // namespace

int main()
{
    std::vector<ContactHandle> contacts = prepareHost(CONTACTS);
    CompanionSet companions;
    companions.historyEvents = companions.popupsWide = companions.speechSayW = true;
    host().setCompanions(companions);
    host().database.write(nullptr, "Kestrine", std::string(trackedTypes[TYPE_STATUS].name) + "_SpeakTrackChanges",
                          StoredValue::byte(1));
    writeTypeOption(TYPE_STATUS, "Delay", 0);
    startPlugin();
    hostclock::advance(31000);  // past the hold after connecting

    for (int warmUp = 0; warmUp < 2; ++warmUp) {
        useCalmRules(warmUp % 2 != 0);
        notificationRound(contacts, warmUp);
    }
    std::vector<double> ratios, on, off;
    size_t fewestOn = CONTACTS, fewestOff = CONTACTS;
    for (int round = 0; round < ROUNDS; ++round) {
        useCalmRules(false);
        const Round without = notificationRound(contacts, 2 * round);
        useCalmRules(true);
        const Round with = notificationRound(contacts, 2 * round + 1);
        off.push_back(without.seconds);
        on.push_back(with.seconds);
        ratios.push_back(with.seconds / without.seconds);
        fewestOff = std::min(fewestOff, without.popups);
        fewestOn = std::min(fewestOn, with.popups);
    }
    stopHost();

    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    printFigure("8. noisy notification with every calm rule on, x of off", median(ratios), "<=", RATIO_LIMIT);
    std::printf("   (per notification: %.2f us with the rules on, %.2f us off; fewest popups of a round: %zu on, %zu off, of %d)\n",
                median(on) / CONTACTS * 1e6, median(off) / CONTACTS * 1e6, fewestOn, fewestOff, CONTACTS);
    return 0;
}
