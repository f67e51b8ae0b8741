// Host events against the loaded plug-in: the input decodes into the calm
// rules' starting options, then a run of setting writes and deletions (names
// biased to the watched ones and to Kestrine's own module, every value type,
// hostile values), virtual-clock waits, acknowledgements, contacts added,
// menus opened and their items chosen, popups clicked, the recent-changes
// window opened and read, the pause chosen and resumed, a restart of the
// host on the same profile, and the pre-shutdown event at any point, with
// the journal on or off over a journal file of any bytes; then the host
// unloads the plug-in. Checked on every input: no crash, no report and no
// journal line once shutdown has begun, every host block given back, every
// thread ended, and that nothing was missed: every change that reached a
// noisy output ended in exactly one place of the calm rules' books, nothing
// is held once the host has shut down, and, while the rules saw every
// notification of the run, what the books say the user was told is what the
// outputs were asked for.
#include "calm/calm_ledger.h"
#include "calm/calm_menus.h"
#include "calm/calm_options.h"
#include "calm/calm_rules.h"
#include "host/host_clock.h"
#include "host/host_names.h"
#include "host/memory.h"
#include "host/protocols.h"
#include "host/recent_changes_services.h"
#include "host/settings_keys.h"
#include "host/sim_host.h"
#include "linked_plugin.h"
#include "platform/seams.h"
#include "support/fuzz_input.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

SimHost& host = SimHost::instance();
// The files the plug-in writes (its journal) lie in a folder of this run's
// own, named to the platform layer by the environment, so nothing of it is
// held in memory the leak check would count; removed as the process ends.
std::string driveRoot;

void removeDriveRoot()
{
    std::error_code ignored;
    std::filesystem::remove_all(driveRoot, ignored);
}

const std::vector<uint32_t> startTicks = {3600000, 0, 20000, 0xFFFFFFFFu - 40000, 0x7FFFFFF0u};
const std::vector<std::string> watchedSettings = {"MirVer", "ListeningTo", "Nick", "Status",
                                                  "StatusMsg", "XStatusName", "XStatusMsg"};
const std::vector<std::string> typeNames = {"ClientHistory", "ListenHistory", "NickHistory", "StatusHistory",
                                            "SMH", "XSMHistory", "XStatusHistory"};
const std::vector<std::string> ownSuffixes = {
    "_Delay", "_TrackOnlyWhenNotOffline", "_DontNotifyOnConnect", "_PopupsTrackRemoves", "_FileTrackRemoves",
    "_History_Enabled", "_Popup_Enabled", "_Sound_Enabled", "_Speak_Enabled", "_File_Enabled", "_ICQEnabled"};
const std::vector<std::string> menuSuffixes = {"/Enable", "/Disable", "/EnableLog", "/DisableLog",
                                               "/EnableNotification", "/DisableNotification",
                                               "/Enabled", "/LogEnabled", "/NotificationEnabled"};
const std::vector<std::string> protocolNames = {"ICQ", "JABBER", "", std::string(60, 'L')};
// The main menu's pause, and the contact menu's "Always notify".
const std::vector<std::string> calmServices = {kestrinenames::CALM_PAUSE_15, kestrinenames::CALM_PAUSE_60,
                                               kestrinenames::CALM_PAUSE_UNTIL_RESUMED, kestrinenames::CALM_RESUME,
                                               kestrinenames::CALM_ALWAYS_NOTIFY};
// What the plug-in produces that must stop once shutdown has begun.
const std::vector<std::string> reportKinds = {"history-event", "popup", "sound-played", "speech", "db-write",
                                              "db-delete", "variables-format", "variables-format-ex"};

StoredValue hostileValue(FuzzInput& in)
{
    switch (in.below(9)) {
    case 0: return StoredValue::byte(in.byte());
    case 1: return StoredValue::word(static_cast<uint16_t>(in.chance(128) ? STATUS_OFFLINE + in.below(10) : in.word()));
    case 2: return StoredValue::dword(in.chance(128) ? STATUS_OFFLINE + in.below(10) : in.dword());
    case 3: return StoredValue::wideText(in.wideText());
    case 4: return StoredValue::utf8Text(in.bytes());
    case 5: return StoredValue::ansiText(in.bytes());
    case 6: return StoredValue::blob(in.bytes());
    case 7: return StoredValue::wideText(u"");
    default: return StoredValue{};  // a deletion
    }
}

std::string settingName(FuzzInput& in, const std::string& module)
{
    if (module == "Kestrine") {
        if (in.chance(40)) return in.pick(protocolNames) + "_" + in.pick(watchedSettings) + "_Current";
        if (in.chance(20)) return in.chance(128) ? CREATION_TICK_KEY : "ICQ_OnOfflineTickCount";
        return in.pick(typeNames) + in.pick(ownSuffixes);
    }
    if (in.chance(230)) return in.pick(watchedSettings);
    std::string raw = in.bytes();
    return raw.substr(0, raw.find('\0'));
}

std::string moduleName(FuzzInput& in, ContactHandle contact)
{
    // The contact's own protocol holds two of the six cases, because six of the seven tracked
    // types keep their setting there; the seventh is in CList.
    switch (in.below(6)) {
    case 0:
    case 1: return host.database.contactProtocol(contact);
    case 2: return "CList";
    case 3: return "Kestrine";
    case 4: return in.pick(protocolNames);
    default: {
        std::string raw = in.bytes();
        return raw.substr(0, raw.find('\0'));
    }
    }
}

// Kestrine's plug-in-wide calm options and the recent-changes limit, each
// stored or not, mostly small enough to hold something within a run.
void storeCalmOptions(FuzzInput& in)
{
    auto store = [&](const std::string& key, const StoredValue& value) {
        // A deletion drawn as a value is skipped, since there is nothing stored yet to delete. The
        // value has been drawn by the time the chance is taken, so its input bytes are used up
        // whether or not it is stored.
        if (value.type != SETTING_DELETED && in.chance(200)) host.database.write(nullptr, "Kestrine", key, value);
    };
    for (const char* key : {"CalmQuietPopupStatuses", "CalmQuietSoundStatuses", "CalmQuietSpeechStatuses"})
        store(key, StoredValue::dword(in.chance(200) ? in.word() & 0x3FE : in.dword()));
    // The small ranges put the limits within reach of one run of at most 96 steps: a count of 0 to
    // 3 here, 0 to 3 for the recent-changes limit, and 0 to 2 calm minutes, which long waits can
    // cover. The other branch tries the full range.
    store("CalmBurstCount", StoredValue::word(static_cast<uint16_t>(in.chance(200) ? in.below(4) : in.word())));
    store("CalmBurstSeconds", StoredValue::word(static_cast<uint16_t>(in.chance(200) ? in.below(30) : in.word())));
    store("CalmDigest", StoredValue::byte(in.byte()));
    store("CalmBurstTemplate", in.chance(128) ? StoredValue::wideText(u"%count% %type% %names%") : hostileValue(in));
    store("CalmDigestTemplate", in.chance(128) ? StoredValue::wideText(u"%changes% %names% %count%") : hostileValue(in));
    store("RecentChangesLimit", StoredValue::dword(in.chance(200) ? in.below(4) : in.dword()));
    for (const std::string& type : typeNames) {
        store(type + "_CalmMinutes", StoredValue::word(static_cast<uint16_t>(in.chance(200) ? in.below(3) : in.word())));
        store(type + "_CalmTemplate", in.chance(128) ? StoredValue::wideText(u"%count% %old% %new%") : hostileValue(in));
    }
}

std::filesystem::path journalFile()
{
    char path[4096];
    platformFileSystemPath(u"C:\\Profile\\Log\\kestrine-journal.txt", path, sizeof path);
    return std::filesystem::u8path(path);
}

std::string journalBytes()
{
    std::ifstream in(journalFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The journal switched on, its bound small, over a file of any bytes, often
// one that starts as a journal does.
void prepareJournal(FuzzInput& in)
{
    host.database.write(nullptr, "Kestrine", "RecentChangesJournal", StoredValue::byte(in.chance(230) ? 1 : in.byte()));
    if (in.chance(128)) host.database.write(nullptr, "Kestrine", "RecentChangesJournalSize", StoredValue::dword(in.below(40000)));
    if (in.chance(128)) return;
    std::filesystem::create_directories(journalFile().parent_path());
    std::ofstream out(journalFile(), std::ios::binary);
    if (in.chance(160)) out << "Kestrine journal 1\r\n";
    out << in.bytes();
}

void setUpHost(FuzzInput& in, std::vector<ContactHandle>& contacts)
{
    host.reset(in.pick(startTicks));
    std::error_code ignored;
    std::filesystem::remove_all(journalFile().parent_path(), ignored);  // no file of an earlier input
    const uint16_t bits = in.word();
    CompanionSet companions;
    companions.historyEvents = bits & 1;
    companions.popupsWide = bits & 2;
    companions.popupsNarrow = bits & 4;
    companions.speechSayEx = bits & 8;
    companions.speechSay = bits & 16;
    companions.speechSayW = bits & 32;
    companions.speechRegister = bits & 64;
    companions.variablesEx = bits & 128;
    companions.variables = bits & 256;
    companions.metacontacts = bits & 512;
    companions.fingerprint = bits & 1024;
    companions.updater = bits & 2048;
    companions.dbEditor = bits & 4096;
    host.setCompanions(companions);
    if (bits & 8192) storeCalmOptions(in);  // before Load, as a profile holds them
    if (bits & 16384) prepareJournal(in);
    for (const std::string& name : protocolNames) {
        SimProtocol protocol;
        protocol.name = name;
        protocol.status = in.chance(200) ? STATUS_ONLINE + static_cast<int>(in.below(9)) : STATUS_OFFLINE;
        protocol.caps[1] = in.chance(128) ? 0x80 : 0;
        if (name == "ICQ") protocol.services = {"/GetCaps", "/GetStatus", "/GetName", "/SetListeningTo", "/GetXStatus"};
        host.addProtocol(protocol);
    }
    for (int i = 0; i < 4; ++i) {
        ContactHandle c = host.database.addContact({"c" + std::to_string(i), in.pick(protocolNames)}, false);
        host.setDisplayName(c, "c" + std::to_string(i));
        contacts.push_back(c);
    }
    if (companions.metacontacts) {
        ContactHandle meta = host.database.addContact({"meta", "MetaContacts"}, false);
        host.addMetacontact(meta, {contacts[0], contacts[1]}, contacts[in.below(2)]);
        contacts.push_back(meta);
    }
}

// The recent-changes window: opened for a contact or every one, or read
// row by row as the host would read it.
void useRecentChanges(FuzzInput& in, ContactHandle contact)
{
    if (in.chance(128)) {
        host.services.call(kestrinenames::RECENT_CHANGES_OPEN, reinterpret_cast<WParam>(contact), 0);
        return;
    }
    RecentChangesShown shown{};
    // A wrong size, 0 to 63, stands for a caller built against another structure.
    shown.cbSize = in.chance(240) ? static_cast<int>(sizeof shown) : static_cast<int>(in.below(64));
    // Rows run from -2 to 37, so both negative ones and ones past the end are asked for.
    shown.row = static_cast<int>(in.below(40)) - 2;
    // A nonzero answer means the request was refused, so there is nothing filled in to check.
    if (host.services.call(kestrinenames::RECENT_CHANGES_SHOWN, 0, reinterpret_cast<LParam>(&shown)) != 0) return;
    // A row shown has every column, any other none; what is there is read
    // whole, so the sanitizer sees a text that is gone or unterminated.
    const bool isRow = shown.row >= 0 && shown.row < shown.shownRows;
    // Volatile, so that the compiler has to keep the reads below; without it the loops could be
    // dropped and the sanitizer would see nothing.
    volatile char16_t last = 0;
    for (const char16_t* column : shown.columns) {
        if ((column != nullptr) != isRow) std::abort();
        for (const char16_t* c = column; c && *c; ++c) last = *c;
    }
    for (const char16_t* text : {shown.title, shown.countText})
        for (const char16_t* c = text; c && *c; ++c) last = *c;
    (void)last;
}

// What the plug-in asks the companions and the host to raise on each noisy
// output, counted as it asks.
struct Raised {
    std::shared_ptr<std::atomic<uint64_t>> on[KIND_COUNT];
};

Raised countRaising()
{
    Raised raised;
    for (auto& counter : raised.on) counter = std::make_shared<std::atomic<uint64_t>>(0);
    const std::pair<const char*, int> services[] = {
        {hostnames::POPUP_ADD_WIDE, KIND_POPUP}, {hostnames::POPUP_ADD_NARROW, KIND_POPUP},
        {hostnames::SOUND_PLAY, KIND_SOUND},     {hostnames::SPEAK_SAY_EX, KIND_SPEAK},
        {hostnames::SPEAK_SAY_WIDE, KIND_SPEAK}, {hostnames::SPEAK_SAY, KIND_SPEAK}};
    for (const auto& [name, kind] : services) {
        ServiceFn original = host.services.find(name);
        if (!original) continue;
        std::shared_ptr<std::atomic<uint64_t>> counter = raised.on[kind];
        host.services.create(name, [original, counter](WParam w, LParam l) -> intptr_t {
            counter->fetch_add(1);
            return original(w, l);
        });
    }
    return raised;
}

// Nothing missed: the books balance, per output, with nothing held; and
// with the rules on from the start, what they say was told was raised.
void checkTheBooks(const Raised& raised, bool rulesSawEverything)
{
    const CalmAccounts books = calmAccounts();
    if (!calmHeldTally().empty()) std::abort();  // held after shutdown
    for (int kind = KIND_POPUP; kind < KIND_COUNT; ++kind) {
        uint64_t ended = 0;
        for (int f = 0; f < CALM_FATE_COUNT; ++f) ended += books.fate[f][kind];
        if (ended != books.reached[kind]) std::abort();  // a change ended nowhere, or twice
        if (books.fate[FATE_SUMMED][kind] < books.summariesTold[kind]) std::abort();
        if (books.fate[FATE_DIGESTED][kind] < books.digestsTold[kind]) std::abort();
        if (rulesSawEverything && books.fate[FATE_SHOWN][kind] + books.summariesTold[kind] + books.digestsTold[kind] !=
                                      raised.on[kind]->load())
            std::abort();  // told, by the books, what was not raised
    }
}

size_t reportsSoFar()
{
    size_t n = 0;
    // Counts over the whole transcript, so one number taken at shutdown is enough to notice any
    // later report of these kinds.
    for (const std::string& kind : reportKinds) n += host.transcript.entriesOfKind(kind).size();
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrine-fuzz-XXXXXX").string();
    if (mkdtemp(&pattern[0])) {
        driveRoot = pattern;
        setenv("KESTRINE_DRIVE_ROOT", driveRoot.c_str(), 1);
        std::atexit(removeDriveRoot);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    std::vector<ContactHandle> contacts;
    setUpHost(in, contacts);
    const Raised raised = countRaising();
    const size_t blocks = simmemory::liveBlocks();
    if (!host.load(linkedPluginExports())) std::abort();
    bool modulesLoaded = false, shutDown = false, rulesSawEverything = false;
    size_t reportsAtShutdown = 0;
    std::string journalAtShutdown;

    for (int step = 0; step < 96 && !in.empty(); ++step) {
        ContactHandle contact = in.chance(8) ? nullptr : contacts[in.below(static_cast<uint32_t>(contacts.size()))];
        switch (in.below(14)) {
        case 0:
        case 1:
        case 2: {
            std::string module = moduleName(in, contact);
            std::string setting = settingName(in, module);
            StoredValue value = hostileValue(in);
            if (value.type == SETTING_DELETED) host.database.remove(contact, module, setting);
            else host.database.write(contact, module, setting, value);
            hostclock::settle();
            break;
        }
        case 3: hostclock::advance(in.chance(128) ? in.below(4000) : in.below(120000)); break;
        case 4: {
            const std::string protocol = in.pick(protocolNames);
            host.acknowledgeStatus(in.chance(20) ? nullptr : protocol.c_str(),
                                   STATUS_OFFLINE + static_cast<int>(in.below(12)) - 2,
                                   in.chance(220) ? ACKRESULT_SUCCESS : static_cast<int>(in.below(4)),
                                   in.chance(220) ? ACKTYPE_STATUS : static_cast<int>(in.below(20)));
            hostclock::settle();
            break;
        }
        case 5: {
            ContactHandle added = host.database.addContact({"n" + std::to_string(step), in.pick(protocolNames)}, true);
            contacts.push_back(added);
            hostclock::settle();
            break;
        }
        case 6:
            if (!shutDown) host.openContactMenu(contact);
            break;
        case 7:
            // A menu item chosen: the host calls the item's service with the contact.
            if (!shutDown) {
                if (in.chance(64)) host.services.call(in.pick(calmServices), reinterpret_cast<WParam>(contact), 0);
                else host.services.call(in.pick(typeNames) + in.pick(menuSuffixes), reinterpret_cast<WParam>(contact), 0);
            }
            hostclock::settle();
            break;
        case 8:
            if (!shutDown) host.clickPopup(1 + static_cast<int>(in.below(8)), in.chance(128));
            hostclock::settle();
            break;
        case 9:
            if (!modulesLoaded && !shutDown) {
                host.modulesLoaded();
                modulesLoaded = true;
                rulesSawEverything = CalmRulesOn();
            }
            break;
        case 10:
            if (!shutDown && in.chance(64)) {
                host.shutdown();
                shutDown = true;
                reportsAtShutdown = reportsSoFar();
                journalAtShutdown = journalBytes();
            }
            break;
        case 11: useRecentChanges(in, contact); break;
        case 12:
            // The host closed and started again on the same profile: what
            // the journal holds is read back.
            if (!shutDown && modulesLoaded && in.chance(64)) {
                host.restart();
                if (!host.load(linkedPluginExports())) std::abort();
                host.modulesLoaded();
                hostclock::settle();
            }
            break;
        default:
            if (!shutDown) host.openOptions();
            break;
        }
        if (shutDown && reportsSoFar() != reportsAtShutdown) std::abort();  // a report once shutdown began
        if (shutDown && journalBytes() != journalAtShutdown) std::abort();  // a line written after pre-shutdown
        if (!modulesLoaded && step == 0) {
            host.modulesLoaded();
            modulesLoaded = true;
            rulesSawEverything = CalmRulesOn();
        }
    }
    if (!shutDown) host.shutdown();
    host.joinThreads();
    if (modulesLoaded) checkTheBooks(raised, rulesSawEverything);
    if (simmemory::liveBlocks() != blocks) std::abort();  // a block of the host never given back
    return 0;
}
