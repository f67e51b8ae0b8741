// One storm round, on real time: the virtual clock would make every thread
// take turns, and the point here is that the writers, the worker and the
// host's main thread really run at once.
#include "stress/storm_round.h"

#include "calm/calm_ledger.h"
#include "calm/calm_options.h"
#include "calm/calm_rules.h"
#include "host/host_clock.h"
#include "host/host_names.h"
#include "host/memory.h"
#include "host/recent_changes_services.h"
#include "host/sim_host.h"
#include "host/temporary_drive_root.h"
#include "linked_plugin.h"
#include "options/type_options.h"
#include "platform/seams.h"
#include "recent_changes/journal_line.h"
#include "recent_changes/recent_changes.h"
#include "support/full_protocol.h"
#include "tracking/tracked_types.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Rng = std::mt19937_64;

constexpr const char* FULL_PROTOCOL = "ICQ";      // carries every type
constexpr const char* PLAIN_PROTOCOL = "JABBER";  // no listening, no extended status
// A report call this long outlasts teardown's wait for the worker (49 sleeps of 10 ms).
constexpr auto HELD_REPORT_CALL = std::chrono::milliseconds(600);
// After unload each writer writes this often more (a late handler must find
// nothing to do), or they all stop once this long has passed.
constexpr auto WRITES_AFTER_UNLOAD_FOR = std::chrono::milliseconds(100);
constexpr uint64_t WRITES_AFTER_UNLOAD_EACH = 20;

// What the round's threads, wrappers and hooks share. Hooks are plain
// functions, so they reach it through `activeRound`.
struct RoundState {
    std::atomic<bool> preShutdownReturned{false};
    uintmax_t logBytesAtShutdown = 0;  // written by the main thread before the flag above
    std::string journalAtShutdown;       // the same
    std::atomic<bool> unloaded{false};
    std::atomic<bool> stopWriters{false};
    std::atomic<uint64_t> writes{0}, writesAfterShutdown{0};
    std::atomic<int> writersDone{0};
    std::atomic<uint64_t> historyCalls{0}, popupCalls{0};
    std::atomic<uint64_t> lateCalls{0};
    std::mutex lateMutex;
    std::string firstLateCall;             // under lateMutex
    std::atomic<uint64_t> reportCalls{0};  // the worker's calls of history, popup, sound and speech
    uint64_t slowReportEvery = 0;          // every so many of them take 0.2 ms more; 0: none
    uint64_t holdReportCall = 0;           // the one (1, 2, ...) held past teardown's wait; 0: none
    std::atomic<bool> heldWorker{false};
};

RoundState* activeRound = nullptr;

// The log file of every type: the storm leaves each type's FileName as it is.
uintmax_t logFileBytes()
{
    char path[1024];
    if (platformFileSystemPath(u"C:\\Profile\\Log\\kestrine.log", path, sizeof path) >= sizeof path) return 0;
    std::error_code error;
    uintmax_t bytes = std::filesystem::file_size(path, error);
    return error ? 0 : bytes;
}

// The journal's bytes, empty when there is none.
std::string journalBytes()
{
    char path[1024];
    if (platformFileSystemPath(u"C:\\Profile\\Log\\kestrine-journal.txt", path, sizeof path) >= sizeof path) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every line of the journal whole: the header, then lines of the format.
std::string checkJournal(const std::string& bytes)
{
    if (bytes.empty()) return "";
    const std::string header = std::string(JOURNAL_HEADER) + JOURNAL_LINE_BREAK;
    if (bytes.compare(0, header.size(), header) != 0) return "the journal does not start with its header";
    size_t at = header.size();
    while (at < bytes.size()) {
        const size_t end = bytes.find(JOURNAL_LINE_BREAK, at);
        if (end == std::string::npos) return "the journal ends in a cut line";
        JournalLine line;
        if (!decodeJournalLine(bytes.data() + at, end - at, line))
            return "a journal line is not whole: " + bytes.substr(at, std::min<size_t>(end - at, 80));
        at = end + 2;
    }
    return "";
}

int HOSTAPI markPreShutdownReturned(WParam, LParam)
{
    // Hooked after the plug-in's own handler, so this runs once that returned.
    if (!activeRound) return 0;
    activeRound->logBytesAtShutdown = logFileBytes();
    activeRound->journalAtShutdown = journalBytes();
    activeRound->preShutdownReturned.store(true);
    return 0;
}

// The services through which a report or a stored copy leaves the worker.
// None of them may be entered off the main thread once pre-shutdown returned,
// and the log file (no service) must not grow after it either.
const char* const reportServices[] = {
    hostnames::HE_ADD_TO_HISTORY, hostnames::POPUP_ADD_WIDE,   hostnames::SOUND_PLAY,
    hostnames::SPEAK_SAY_EX,      hostnames::DB_WRITE_SETTING, hostnames::DB_DELETE_SETTING,
};

void wrapReportServices(SimHost& host, RoundState& round)
{
    for (const char* name : reportServices) {
        ServiceFn original = host.services.find(name);
        if (!original) continue;
        std::string service = name;
        host.services.create(name, [&host, &round, original, service](WParam w, LParam l) -> intptr_t {
            if (round.preShutdownReturned.load() && !host.onMainThread()) {
                if (round.lateCalls.fetch_add(1) == 0) {
                    std::lock_guard<std::mutex> guard(round.lateMutex);
                    round.firstLateCall = service;
                }
            }
            if (service == hostnames::HE_ADD_TO_HISTORY) round.historyCalls.fetch_add(1);
            else if (service == hostnames::POPUP_ADD_WIDE) round.popupCalls.fetch_add(1);
            intptr_t result = original(w, l);
            // The worker is slowed or held once the call is done, so what the
            // call made (a popup) exists before the host closes what is open.
            const bool report = service != hostnames::DB_WRITE_SETTING && service != hostnames::DB_DELETE_SETTING;
            if (report && !host.onMainThread()) {
                uint64_t call = round.reportCalls.fetch_add(1) + 1;
                if (call == round.holdReportCall) {
                    round.heldWorker.store(true);
                    std::this_thread::sleep_for(HELD_REPORT_CALL);
                } else if (round.slowReportEvery && call % round.slowReportEvery == 0) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
            return result;
        });
    }
}

// The types' watched settings, from the table itself, so the storm follows it.
struct WatchedSetting {
    const char* module;  // null: the contact's protocol
    const char* setting;
    bool isText;
};

std::vector<WatchedSetting> watchedSettings()
{
    std::vector<WatchedSetting> out;
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) {
        const TrackedType& type = trackedTypes[t];
        out.push_back({type.module == PROTOCOL_MODULE ? nullptr : type.module, type.setting, type.isString});
    }
    return out;
}

// Settings no type watches; some share a watched name or module.
struct UnwatchedSetting {
    const char* module;  // null: the contact's protocol
    const char* setting;
};
const UnwatchedSetting unwatchedSettings[] = {
    {nullptr, "IdleTS"}, {nullptr, "LogonTS"},  {"CList", "MyHandle"}, {"UserInfo", "Nick"},
    {"CList", "Status"}, {nullptr, "StatusMsg"}, {nullptr, "Nickname"}, {"Kestrine", "Note"},
};

std::u16string textValue(Rng& rng)
{
    switch (rng() % 8) {
    case 0: return u"";
    case 1: return std::u16string(300, u'x');  // longer than every display buffer
    case 2: return u"Miranda IM 0.9.10";
    default: return std::u16string(1, static_cast<char16_t>(u'a' + rng() % 3));
    }
}

StoredValue statusValue(Rng& rng)
{
    switch (rng() % 16) {
    case 0: return StoredValue::blob("\x01\x02");
    case 1: return StoredValue::wideText(u"online");  // a text where a number belongs
    case 2: return StoredValue::dword(STATUS_ONLINE);
    case 3: return StoredValue::word(static_cast<uint16_t>(rng() % 3));  // connecting
    default: return StoredValue::word(static_cast<uint16_t>(STATUS_OFFLINE + rng() % 10));
    }
}

struct Contact {
    ContactHandle handle;
    const char* protocol;  // null: none
};

void writeOnce(SimHost& host, Rng& rng, const Contact& contact, const std::vector<WatchedSetting>& watched)
{
    const char* protocol = contact.protocol ? contact.protocol : "ICQ";
    unsigned pick = rng() % 100;
    if (pick < 60) {
        const WatchedSetting& s = watched[rng() % watched.size()];
        const char* module = s.module ? s.module : protocol;
        if (rng() % 20 == 0) {
            host.database.remove(contact.handle, module, s.setting);
            return;
        }
        StoredValue value = s.isText ? StoredValue::wideText(textValue(rng)) : statusValue(rng);
        host.database.write(contact.handle, module, s.setting, value);
    } else {
        const UnwatchedSetting& s = unwatchedSettings[rng() % (sizeof unwatchedSettings / sizeof unwatchedSettings[0])];
        host.database.write(contact.handle, s.module ? s.module : protocol, s.setting,
                            StoredValue::dword(static_cast<uint32_t>(rng())));
    }
}

void writerLoop(SimHost& host, RoundState& round, uint64_t seed, const std::vector<Contact>& contacts)
{
    Rng rng(seed);
    const std::vector<WatchedSetting> watched = watchedSettings();
    uint64_t afterUnload = 0;
    while (!round.stopWriters.load()) {
        writeOnce(host, rng, contacts[rng() % contacts.size()], watched);
        round.writes.fetch_add(1);
        if (round.preShutdownReturned.load()) round.writesAfterShutdown.fetch_add(1);
        if (round.unloaded.load() && ++afterUnload >= WRITES_AFTER_UNLOAD_EACH) break;
        if (rng() % 8 == 0) std::this_thread::yield();
    }
    round.writersDone.fetch_add(1);
}

// The options of one type as an options page's Apply leaves them: the
// settings written, then the type's tables reloaded.
void applyTypeOptions(SimHost& host, Rng& rng, int typeIndex)
{
    const std::string prefix = std::string(trackedTypes[typeIndex].name) + "_";
    auto byte = [&](const char* key, uint8_t value) {
        host.database.write(nullptr, "Kestrine", prefix + key, StoredValue::byte(value));
    };
    host.database.write(nullptr, "Kestrine", prefix + "Delay", StoredValue::word(static_cast<uint16_t>(rng() % 2)));
    byte("TrackOnlyWhenNotOffline", rng() % 2);
    byte("DontNotifyOnConnect", rng() % 2);
    byte("FileTrackChanges", rng() % 2);
    byte("FileTrackRemoves", rng() % 2);
    byte("PopupsTrackChanges", rng() % 4 != 0);
    byte("PopupsTrackRemoves", rng() % 2);
    byte("SpeakTrackChanges", rng() % 2);
    byte("SpeakTrackRemoves", rng() % 2);
    byte((std::string(rng() % 2 ? FULL_PROTOCOL : PLAIN_PROTOCOL) + "Enabled").c_str(), rng() % 8 != 0);
    ReloadTypeOptions(typeIndex, GeneralControlsOf(typeIndex), GENERAL_CONTROL_COUNT);
    if (const OptionsControl* popups = PopupsControlsOf(typeIndex))
        ReloadTypeOptions(typeIndex, popups, POPUPS_CONTROL_COUNT);
    if (const OptionsControl* speak = SpeakControlsOf(typeIndex))
        ReloadTypeOptions(typeIndex, speak, SPEAK_CONTROL_COUNT);
}

// The calm rules as their page's Apply leaves them: in most rounds' turns
// some rule on, with windows short enough to end inside a round or long
// enough to be held at pre-shutdown.
void applyCalmOptions(SimHost& host, Rng& rng)
{
    auto store = [&](const std::string& key, const StoredValue& value) {
        host.database.write(nullptr, "Kestrine", key, value);
    };
    const bool on = rng() % 4 != 0;
    const uint32_t quiet = on ? static_cast<uint32_t>(rng()) & 0x3FE : 0;  // the statuses after offline
    store("CalmQuietPopupStatuses", StoredValue::dword(quiet));
    store("CalmQuietSoundStatuses", StoredValue::dword(rng() % 2 ? quiet : 0));
    store("CalmQuietSpeechStatuses", StoredValue::dword(rng() % 2 ? quiet : 0));
    store("CalmBurstCount", StoredValue::word(static_cast<uint16_t>(on ? rng() % 6 : 0)));
    store("CalmBurstSeconds", StoredValue::word(static_cast<uint16_t>(1 + rng() % 2)));
    store("CalmDigest", StoredValue::byte(on && rng() % 2));
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t)
        store(std::string(trackedTypes[t].name) + "_CalmMinutes",
              StoredValue::word(static_cast<uint16_t>(on ? rng() % 2 : 0)));
    InitCalmOptions();
}

// The recent-changes window from the main thread: opened for a contact or
// every one, read row by row as a window draws it, or its limit changed.
void useRecentChanges(SimHost& host, Rng& rng, ContactHandle contact)
{
    switch (rng() % 4) {
    case 0:
        host.services.call(kestrinenames::RECENT_CHANGES_OPEN, rng() % 2 ? reinterpret_cast<WParam>(contact) : 0, 0);
        break;
    case 1: {
        static const size_t limits[] = {0, 10, 1000};
        setRecentChangesLimit(limits[rng() % 3]);
        break;
    }
    default: {
        RecentChangesShown shown{};
        shown.cbSize = sizeof shown;
        shown.row = -1;
        if (host.services.call(kestrinenames::RECENT_CHANGES_SHOWN, 0, reinterpret_cast<LParam>(&shown)) != 0) break;
        for (int row = 0; row < shown.shownRows && row < 50; ++row) {
            shown.row = row;
            if (host.services.call(kestrinenames::RECENT_CHANGES_SHOWN, 0, reinterpret_cast<LParam>(&shown)) != 0) break;
        }
        break;
    }
    }
}

void clickMenuItem(SimHost& host, Rng& rng, ContactHandle contact)
{
    std::vector<SimMenuItem> items = host.menuItems();
    std::vector<const SimMenuItem*> clickable;
    for (const SimMenuItem& item : items)
        if (!item.service.empty()) clickable.push_back(&item);
    if (clickable.empty()) return;
    host.services.call(clickable[rng() % clickable.size()]->service, reinterpret_cast<WParam>(contact), 0);
}

void addProtocols(SimHost& host)
{
    host.addProtocol(fullProtocol(FULL_PROTOCOL));
    SimProtocol plain;
    plain.name = PLAIN_PROTOCOL;
    plain.status = STATUS_ONLINE;
    host.addProtocol(plain);
}

// Contacts of both protocols, online, and a few without a protocol.
std::vector<Contact> addContacts(SimHost& host, int count)
{
    std::vector<Contact> contacts;
    for (int i = 0; i < count; ++i) {
        const char* protocol = i % 100 == 99 ? nullptr : i % 4 == 3 ? PLAIN_PROTOCOL : FULL_PROTOCOL;
        ContactHandle handle = host.database.addContact({"c" + std::to_string(i), protocol ? protocol : ""}, false);
        host.setDisplayName(handle, "Contact " + std::to_string(i));
        if (protocol) host.database.write(handle, protocol, "Status", StoredValue::word(STATUS_ONLINE));
        contacts.push_back({handle, protocol});
    }
    return contacts;
}

// Short delays, so examinations run during the storm; a delay of 1 s keeps
// calls queued until teardown drops them.
void writeStartingOptions(SimHost& host, Rng& rng)
{
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) {
        const std::string prefix = std::string(trackedTypes[t].name) + "_";
        host.database.write(nullptr, "Kestrine", prefix + "Delay", StoredValue::word(rng() % 3 == 0 ? 1 : 0));
        host.database.write(nullptr, "Kestrine", prefix + "FileTrackChanges", StoredValue::byte(rng() % 2));
    }
    // Half the rounds start with the calm rules on (held while busy, bursts of
    // more than a few in a second or two, one-minute flapping windows) and
    // keep a short list of recent reports.
    if (rng() % 2) {
        host.database.write(nullptr, "Kestrine", "CalmQuietPopupStatuses",
                            StoredValue::dword(QuietBitOf(STATUS_AWAY)));
        host.database.write(nullptr, "Kestrine", "CalmBurstCount", StoredValue::word(static_cast<uint16_t>(1 + rng() % 5)));
        host.database.write(nullptr, "Kestrine", "CalmBurstSeconds", StoredValue::word(1));
        host.database.write(nullptr, "Kestrine", "CalmDigest", StoredValue::byte(1));
        host.database.write(nullptr, "Kestrine", "StatusHistory_CalmMinutes", StoredValue::word(1));
        host.database.write(nullptr, "Kestrine", "RecentChangesLimit", StoredValue::dword(rng() % 2 ? 50 : 1000));
    }
    // Half the rounds journal every report, in a file small enough to roll over.
    if (rng() % 2) {
        host.database.write(nullptr, "Kestrine", "RecentChangesJournal", StoredValue::byte(1));
        host.database.write(nullptr, "Kestrine", "RecentChangesJournalSize", StoredValue::dword(16384));
    }
}

// Allocation faults of a round: from `atMs` into the storm (negative: from
// before Load) every allocation after the next `allowed` fails, until
// `liftAtMs` (negative: until the round is over).
struct FaultPlan {
    bool active = false;
    long long allowed = 0;
    int atMs = 0;
    int liftAtMs = -1;
};

FaultPlan planFaults(Rng& rng, uint32_t stormMs)
{
    FaultPlan plan;
    if (rng() % 4 != 0) return plan;
    plan.active = true;
    if (rng() % 4 == 0) {
        plan.atMs = -1;
        plan.allowed = static_cast<long long>(rng() % 3000);
    } else {
        plan.atMs = static_cast<int>(rng() % (stormMs + 1));
        plan.allowed = static_cast<long long>(rng() % 500);
    }
    if (rng() % 2 == 0) plan.liftAtMs = std::max(plan.atMs, 0) + static_cast<int>(rng() % (stormMs + 1));
    return plan;
}

// Nothing missed: per output, every change that reached the calm rules
// ended in exactly one place, and nothing is held once the host shut down.
std::string checkTheBooks()
{
    const CalmAccounts books = calmAccounts();
    if (!calmHeldTally().empty()) return "the calm rules still hold changes after unload";
    for (int kind = KIND_POPUP; kind < KIND_COUNT; ++kind) {
        uint64_t ended = 0;
        for (int f = 0; f < CALM_FATE_COUNT; ++f) ended += books.fate[f][kind];
        if (ended != books.reached[kind])
            return std::string("the books of ") + notificationKindNames[kind] + ": " + std::to_string(books.reached[kind]) +
                   " reached, " + std::to_string(ended) + " ended";
    }
    return std::string();
}

std::string checkHooksGone(SimHost& host)
{
    const char* events[] = {hostnames::EV_MODULES_LOADED, hostnames::EV_PRE_BUILD_CONTACT_MENU,
                            hostnames::EV_SETTING_CHANGED, hostnames::EV_CONTACT_ADDED,
                            hostnames::EV_PROTO_ACK, hostnames::EV_OPT_INITIALISE};
    for (const char* event : events)
        if (host.services.hookCount(event) != 0) return std::string("a hook left on ") + event + " after unload";
    // Only the round's own marker stays on pre-shutdown.
    if (host.services.hookCount(hostnames::EV_PRE_SHUTDOWN) != 1)
        return std::string("a hook left on ") + hostnames::EV_PRE_SHUTDOWN + " after unload";
    return std::string();
}

}  // namespace

StormRound runStormRound(uint64_t seed, const StormSettings& settings)
{
    SimHost& host = SimHost::instance();
    Rng rng(seed);
    StormRound result;
    RoundState round;
    activeRound = &round;

    host.reset();
    hostclock::stop();  // real time from here on
    TemporaryDriveRoot driveRoot;
    CompanionSet companions;
    companions.historyEvents = true;
    companions.popupsWide = true;
    companions.speechSayEx = true;
    companions.fingerprint = true;
    host.setCompanions(companions);
    addProtocols(host);
    const std::vector<Contact> contacts = addContacts(host, settings.contacts);
    writeStartingOptions(host, rng);
    wrapReportServices(host, round);

    result.stormMs = rng() % 10 == 0 ? 0 : static_cast<uint32_t>(rng() % (settings.longestStormMs + 1));
    const FaultPlan faults = planFaults(rng, result.stormMs);
    result.faultsInjected = faults.active;
    if (rng() % 5 == 0) round.slowReportEvery = 1 + rng() % 4;
    if (rng() % 5 == 0) round.holdReportCall = 1 + rng() % 60;
    const bool writersBeforeLoad = rng() % 2 == 0;

    const size_t blocksBefore = simmemory::liveBlocks();
    const size_t foreignBefore = simmemory::foreignFrees();
    std::vector<std::thread> writers;
    auto startWriters = [&] {
        for (int w = 0; w < settings.writers; ++w) {
            const uint64_t writerSeed = seed * 1000003u + static_cast<uint64_t>(w);
            writers.emplace_back(writerLoop, std::ref(host), std::ref(round), writerSeed, std::cref(contacts));
        }
    };
    if (writersBeforeLoad) startWriters();
    if (faults.active && faults.atMs < 0) simmemory::failAllocationsAfter(faults.allowed);

    const bool loaded = host.load(linkedPluginExports());
    if (loaded) {
        host.services.hook(hostnames::EV_PRE_SHUTDOWN, markPreShutdownReturned);
        host.modulesLoaded();
    }
    if (!writersBeforeLoad) startWriters();

    // The host's main thread until pre-shutdown.
    const Clock::time_point stormStart = Clock::now();
    bool faulting = faults.active && faults.atMs < 0;
    bool lifted = false;
    std::vector<ContactHandle> added;
    for (;;) {
        const int elapsedMs =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stormStart).count());
        if (elapsedMs >= static_cast<int>(result.stormMs)) break;
        if (faults.active && !faulting && elapsedMs >= faults.atMs) {
            simmemory::failAllocationsAfter(faults.allowed);
            faulting = true;
        }
        if (faulting && !lifted && faults.liftAtMs >= 0 && elapsedMs >= faults.liftAtMs) {
            result.failedAllocations += simmemory::failedAllocations();
            simmemory::allowAllAllocations();
            lifted = true;
        }
        if (!loaded) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const Contact& contact = contacts[rng() % contacts.size()];
        switch (rng() % 20) {
        case 0: case 1: case 2: case 3: case 4:
            applyTypeOptions(host, rng, static_cast<int>(rng() % TRACKED_TYPE_COUNT));
            ++result.optionsReloads;
            break;
        case 5: case 6: case 7: case 8: case 9:
            host.openContactMenu(contact.handle);
            ++result.menuOpenings;
            break;
        case 10: case 11: case 12: clickMenuItem(host, rng, contact.handle); break;
        case 13: {
            // A contact added now, with a first watched value at once.
            const std::string name = "new" + std::to_string(added.size());
            ContactHandle handle = host.database.addContact({name, FULL_PROTOCOL}, true);
            host.database.write(handle, FULL_PROTOCOL, "Status", StoredValue::word(STATUS_ONLINE));
            host.database.write(handle, FULL_PROTOCOL, "Nick", StoredValue::wideText(u"newcomer"));
            added.push_back(handle);
            break;
        }
        case 14: {
            // The user's own status moves: online, away, offline, connecting.
            static const int statuses[] = {STATUS_ONLINE, STATUS_AWAY, STATUS_OFFLINE, STATUS_OFFLINE - 1};
            host.acknowledgeStatus(FULL_PROTOCOL, statuses[rng() % 4]);
            break;
        }
        case 15: host.clickPopup(1 + static_cast<int>(rng() % 64), rng() % 2 == 0); break;
        case 16: applyCalmOptions(host, rng); ++result.optionsReloads; break;
        case 17: useRecentChanges(host, rng, contact.handle); break;
        default: std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000)); break;
        }
    }

    // Pre-shutdown, then unload, with the writers still writing: each stops
    // by itself after a few writes more, or when the wait here runs out.
    if (loaded) host.shutdown();
    round.unloaded.store(true);
    const Clock::time_point stopBy = Clock::now() + WRITES_AFTER_UNLOAD_FOR;
    while (Clock::now() < stopBy && round.writersDone.load() < settings.writers)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    round.stopWriters.store(true);
    for (std::thread& t : writers) t.join();
    host.joinThreads();  // the worker and every other thread the plug-in started
    if (faulting && !lifted) result.failedAllocations += simmemory::failedAllocations();
    simmemory::allowAllAllocations();

    result.writes = round.writes.load();
    result.writesAfterShutdown = round.writesAfterShutdown.load();
    result.historyEvents = round.historyCalls.load();
    result.popups = round.popupCalls.load();
    result.heldWorker = round.heldWorker.load();

    if (round.lateCalls.load() != 0) {
        std::lock_guard<std::mutex> guard(round.lateMutex);
        result.failure = std::to_string(round.lateCalls.load()) +
                         " call(s) of the worker after pre-shutdown returned, first " + round.firstLateCall;
    } else if (round.preShutdownReturned.load() && logFileBytes() != round.logBytesAtShutdown) {
        result.failure = "the log file grew from " + std::to_string(round.logBytesAtShutdown) + " to " +
                         std::to_string(logFileBytes()) + " bytes after pre-shutdown returned";
    } else if (round.preShutdownReturned.load() && journalBytes() != round.journalAtShutdown) {
        result.failure = "the journal changed after pre-shutdown returned";
    } else if (!checkJournal(journalBytes()).empty()) {
        result.failure = checkJournal(journalBytes());
    } else if (simmemory::liveBlocks() != blocksBefore) {
        result.failure = std::to_string(simmemory::liveBlocks()) + " live host blocks after unload, " +
                         std::to_string(blocksBefore) + " before load";
    } else if (simmemory::foreignFrees() != foreignBefore) {
        result.failure = std::to_string(simmemory::foreignFrees() - foreignBefore) +
                         " free(s) of blocks the host never handed out";
    } else if (loaded) {
        result.failure = checkHooksGone(host);
        if (result.failure.empty()) result.failure = checkTheBooks();
    }
    result.calmReached = calmAccounts().reached[KIND_POPUP] + calmAccounts().reached[KIND_SOUND];
    activeRound = nullptr;
    return result;
}
