// The scenario language's verbs: the one table of them, each row's words,
// options and action, and the helpers the actions share. After every
// command the runner lets the plug-in's threads settle (scenario_runner.cpp).
#include "scenario_verbs.h"

#include "host/file_contents.h"
#include "host/host_clock.h"
#include "host/recent_changes_services.h"
#include "host/service_parameters.h"
#include "host/sim_host.h"
#include "host/statuses.h"
#include "host/transcript.h"
#include "plugin_loader.h"
#include "scenario_run.h"
#include "text_convert.h"

#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>

// Works in two stages: std::stoll reads the text as a signed 64-bit value, then that value is
// checked against `max`, so a caller can cast the result to the type `max` belongs to without
// losing bits. An empty text, stray characters and a value out of range all end in the one message
// of the catch below.
uint64_t parseNumber(const ScenarioRun& run, const std::string& text, uint64_t max)
{
    // Both std::invalid_argument and std::out_of_range derive from std::logic_error, so what stoll
    // throws and what is thrown by hand here reach the same handler.
    try {
        size_t used = 0;
        // Decimal unless written with 0x; a leading zero does not make it octal.
        size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
        // The sign is stepped over first, so "-0x10" is seen as hexadecimal too. With base 16
        // stoll accepts the 0x prefix itself; with base 10 "010" is ten.
        bool hex = text.compare(sign, 2, "0x") == 0 || text.compare(sign, 2, "0X") == 0;
        long long value = std::stoll(text, &used, hex ? 16 : 10);
        // stoll stops quietly at the first character it cannot use: for "12ab" it returns 12 with
        // `used` at 2. Comparing with the whole length turns that into an error.
        if (used != text.size()) throw std::invalid_argument(text);
        if (value < 0) {
            // The lowest negative allowed is that of a signed type of the same width: for max 0xFF
            // the limit is 128, so -128 passes and -129 does not. The comparison is in long double
            // because negating the smallest long long would overflow.
            if (-static_cast<long double>(value) > static_cast<long double>(max / 2 + 1)) throw std::out_of_range(text);
            // Converting to unsigned wraps modulo 2^64, and the mask keeps the low bits: with max
            // 0xFF, -1 becomes 0xFF and -128 becomes 0x80.
            return static_cast<uint64_t>(value) & max;
        }
        if (static_cast<uint64_t>(value) > max) throw std::out_of_range(text);
        return static_cast<uint64_t>(value);
    } catch (const std::logic_error&) {
        // fail throws and is marked noreturn, which is why no return follows. Its ScenarioError is
        // a runtime_error and carries the line of the command being run.
        run.fail("'" + text + "' is not a number in range");
    }
}

// "500", "500ms", "5s", "2m".
uint32_t parseDuration(const ScenarioRun& run, const std::string& text)
{
    struct Unit {
        const char* suffix;
        uint64_t ms;
    };
    // "ms" has to stand before "s": "500ms" also ends in "s", and cutting just that would leave
    // "500m", which parseNumber refuses.
    const Unit units[] = {{"ms", 1}, {"s", 1000}, {"m", 60000}};
    for (const Unit& unit : units) {
        size_t n = std::string(unit.suffix).size();
        // The text must be longer than the suffix, so a bare "s" or "ms" matches no unit and fails
        // as a number at the end of the function.
        if (text.size() > n && text.compare(text.size() - n, n, unit.suffix) == 0) {
            // The product is formed in 64 bits, where the largest 32-bit number times 60000 still
            // fits, so the check below sees the true value. "2m" gives 120000; "71582m" is the
            // longest in whole minutes, as 71583 * 60000 exceeds 0xFFFFFFFF.
            uint64_t value = parseNumber(run, text.substr(0, text.size() - n), 0xFFFFFFFFu) * unit.ms;
            if (value > 0xFFFFFFFFu) run.fail("the duration '" + text + "' is too long");
            return static_cast<uint32_t>(value);
        }
    }
    // A text without a unit is taken as milliseconds already.
    return static_cast<uint32_t>(parseNumber(run, text, 0xFFFFFFFFu));
}

namespace {

// Turns a contact's name into its handle. A null result means the word "null" was written, not
// that the lookup failed: an unknown name stops the run here, so callers need no check of their
// own.
ContactHandle contactNamed(const ScenarioRun& run, const std::string& name)
{
    if (name == "null") return nullptr;
    ContactHandle contact = run.host.database.findContact(name);
    if (!contact) run.fail("no contact is called '" + name + "'");
    return contact;
}

// Splits at commas and drops empty parts: "a,,b" gives a and b, and an empty text gives an empty
// list. Blanks around a part are kept, as nothing is trimmed.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Builds the typed value that "write" and "write-each" store. Numbers are bounded by the width of
// their type, so the casts lose nothing: a byte takes 255 or -1 (both 0xFF) but not 256. A text
// comes in as UTF-8 and is converted to the encoding the type names.
StoredValue parseValue(const ScenarioRun& run, const std::string& type, const std::string& value)
{
    if (type == "byte") return StoredValue::byte(static_cast<uint8_t>(parseNumber(run, value, 0xFF)));
    if (type == "word") return StoredValue::word(static_cast<uint16_t>(parseNumber(run, value, 0xFFFF)));
    if (type == "dword") return StoredValue::dword(static_cast<uint32_t>(parseNumber(run, value, 0xFFFFFFFFu)));
    if (type == "wide") return StoredValue::wideText(simUtf8ToUtf16(value));
    if (type == "utf8") return StoredValue::utf8Text(value);
    if (type == "ansi") return StoredValue::ansiText(simWideToAnsi(simUtf8ToUtf16(value)));
    if (type == "blob") {
        // Checked here: a pair read as a number would be named "0x.." in the message, a text not in the line.
        if (value.size() % 2 || value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            run.fail("a blob is written as pairs of hex digits");
        std::string bytes;
        // Two digits make one byte, so "0aff" becomes the bytes 0x0A and 0xFF. An empty value
        // passes the check above and gives an empty blob.
        for (size_t i = 0; i < value.size(); i += 2)
            bytes += static_cast<char>(parseNumber(run, "0x" + value.substr(i, 2), 0xFF));
        return StoredValue::blob(bytes);
    }
    run.fail("unknown value type '" + type + "' (byte, word, dword, wide, utf8, ansi, blob)");
}

// Builds a whole new set from the command's words and hands it to the host in one call, after the
// last word has been accepted. An unknown word therefore stops the run before the host's
// companions are touched.
void setCompanions(ScenarioRun& run)
{
    struct Switch {
        const char* name;
        // A pointer to a member of CompanionSet: the table ties a word to the flag it sets, so a
        // new companion needs one row here and no new branch.
        bool CompanionSet::*flag;
    };
    const Switch switches[] = {
        {"history-events", &CompanionSet::historyEvents}, {"popups", &CompanionSet::popupsWide},
        {"popups-narrow", &CompanionSet::popupsNarrow},   {"speech-register", &CompanionSet::speechRegister},
        {"speech-sayex", &CompanionSet::speechSayEx},     {"speech-say", &CompanionSet::speechSay},
        {"speech-sayw", &CompanionSet::speechSayW},       {"variables-ex", &CompanionSet::variablesEx},
        {"variables", &CompanionSet::variables},          {"metacontacts", &CompanionSet::metacontacts},
        {"fingerprint", &CompanionSet::fingerprint},      {"updater", &CompanionSet::updater},
        {"dbeditor", &CompanionSet::dbEditor},
    };
    CompanionSet set;
    for (const std::string& word : run.command->words) {
        bool known = false;
        for (const Switch& s : switches) {
            // The loop goes on after a match because "all" has to reach each row.
            if (word == s.name || word == "all") {
                set.*(s.flag) = true;
                known = true;
            }
        }
        // "none" sets nothing and clears nothing: it is there to be accepted as a word, and
        // "popups none" still leaves popups on.
        if (word == "none") known = true;
        if (!known) run.fail("unknown companion '" + word + "'");
    }
    run.host.setCompanions(set);
}

// Fills a SimProtocol from the command's options and registers it as the last step, so a malformed
// option stops the run before the host knows the protocol.
void addProtocol(ScenarioRun& run)
{
    const ScenarioCommand& c = *run.command;
    SimProtocol protocol;
    protocol.name = c.words[0];
    protocol.type = static_cast<int>(parseNumber(run, c.option("type", "1000"), 0x7FFFFFFF));
    protocol.status =
        static_cast<int>(parseNumber(run, c.option("status", std::to_string(STATUS_OFFLINE)), 0x7FFFFFFF));
    // Without display= the protocol is shown under its own name.
    protocol.displayName = c.option("display", protocol.name);
    protocol.xStatus = static_cast<int>(parseNumber(run, c.option("xstatus", "0"), 0x7FFFFFFF));
    for (const std::string& cap : splitList(c.option("caps"))) {
        size_t colon = cap.find(':');
        if (colon == std::string::npos) run.fail("caps are written as number:value, e.g. caps=1:0x20");
        // The first colon divides number from value, and both may be hexadecimal: "1:0x20" stores
        // 32 under 1. A number given twice keeps the later value.
        protocol.caps[static_cast<int>(parseNumber(run, cap.substr(0, colon), 0x7FFFFFFF))] =
            static_cast<uint32_t>(parseNumber(run, cap.substr(colon + 1), 0xFFFFFFFFu));
    }
    // Asks whether the option was given, not what it holds: left out, the services a SimProtocol
    // starts with stay; given, the list replaces them all. services=A,B stores "/A" and "/B".
    if (c.options.count("services")) {
        protocol.services.clear();
        for (const std::string& service : splitList(c.option("services"))) protocol.services.insert("/" + service);
    }
    run.host.addProtocol(protocol);
}

// Shared by "contact", "add-contact" and "meta". It reads name and options from run.command, so a
// caller that wants other options has to point run.command at another command first, as addMeta
// does. `raiseEvent` is true for "add-contact" alone.
ContactHandle addContact(ScenarioRun& run, bool raiseEvent)
{
    const ScenarioCommand& c = *run.command;
    if (run.host.database.findContact(c.words[0])) run.fail("a contact is already called '" + c.words[0] + "'");
    // contactNamed answers "null" before it looks in the database, so a contact of that name could
    // not be reached by later commands.
    if (c.words[0] == "null") run.fail("'null' names the plug-in-wide settings, not a contact");
    ContactHandle contact = run.host.database.addContact({c.words[0], c.option("protocol")}, raiseEvent);
    run.host.setDisplayName(contact, c.option("display", c.words[0]));
    return contact;
}

// "contacts PREFIX COUNT protocol=P [display=TEXT]": PREFIX1 to PREFIXCOUNT,
// each shown as TEXT and its number (default: its name).
void addContacts(ScenarioRun& run)
{
    const ScenarioCommand& c = *run.command;
    const uint64_t count = parseNumber(run, c.words[1], 100000);
    if (c.words[0].empty() || c.words[0] == "null") run.fail("the contacts need a prefix for their names");
    // Counts from 1, so "a 3" makes a1, a2 and a3, and a count of 0 makes none. A name already
    // taken stops the run with the earlier contacts already added.
    for (uint64_t i = 1; i <= count; ++i) {
        const std::string name = c.words[0] + std::to_string(i);
        if (run.host.database.findContact(name)) run.fail("a contact is already called '" + name + "'");
        ContactHandle contact = run.host.database.addContact({name, c.option("protocol")}, false);
        // With display=Friend the second contact is shown as "Friend2". Asking whether the option
        // is there keeps a missing display= apart from an empty one.
        run.host.setDisplayName(contact, c.options.count("display") ? c.option("display") + std::to_string(i) : name);
    }
}

// "write-each PREFIX COUNT MODULE SETTING TYPE VALUE [within=DURATION]": the
// write of "write" for PREFIX1 to PREFIXCOUNT in turn; with `within`, time
// moves on by DURATION / COUNT after each write.
void writeEach(ScenarioRun& run)
{
    const ScenarioCommand& c = *run.command;
    const uint64_t count = parseNumber(run, c.words[1], 100000);
    // Parsed once, ahead of the loop, so a malformed value stops the run before anything is
    // written.
    const StoredValue value = parseValue(run, c.words[4], c.words[5]);
    // Whole milliseconds: within=1s over 3 writes gives steps of 333, 999 in all. A duration
    // shorter than COUNT milliseconds gives a step of 0, and the test on count keeps a COUNT of 0
    // from dividing by zero.
    const uint32_t step = count ? parseDuration(run, c.option("within", "0")) / static_cast<uint32_t>(count) : 0;
    for (uint64_t i = 1; i <= count; ++i) {
        // The contact is looked up on its own turn, so a gap in the numbering stops the run after
        // the writes before it were made.
        if (!run.host.database.write(contactNamed(run, c.words[0] + std::to_string(i)), c.words[2], c.words[3], value))
            run.fail("the write was refused");
        // Without a step the writes follow each other with the clock untouched; the runner's
        // settle comes once, after the whole command.
        if (step) hostclock::advance(step);
    }
}

void addMeta(ScenarioRun& run)
{
    const ScenarioCommand& c = *run.command;
    std::vector<ContactHandle> subs;
    // The subcontacts are looked up before the metacontact is created, so they must be there
    // already, and the metacontact cannot be named as its own sub.
    for (const std::string& name : splitList(c.option("subs"))) subs.push_back(contactNamed(run, name));
    if (subs.empty()) run.fail("a metacontact needs subs=a,b");
    // addContact takes its options from run.command, so a copy with the protocol filled in stands
    // in for the command during that call. The copy keeps the line number, so an error still names
    // the right line.
    ScenarioCommand asContact = c;
    asContact.options["protocol"] = c.option("protocol", "MetaContacts");
    const ScenarioCommand* saved = run.command;
    run.command = &asContact;
    ContactHandle meta = addContact(run, false);
    // Must be put back before the function ends: asContact is a local, and the rest of the command
    // reads through run.command.
    run.command = saved;
    // Without most-online= the first name in subs counts as the most online.
    ContactHandle mostOnline = c.options.count("most-online") ? contactNamed(run, c.option("most-online")) : subs[0];
    run.host.addMetacontact(meta, subs, mostOnline);
}

// The part "load" and "start" share; both check first that the plug-in is not loaded yet. It does
// not raise the modules-loaded event: "start" does so itself right afterwards, and "load" leaves
// it to the "modules-loaded" verb.
void startPlugin(ScenarioRun& run)
{
    PluginExports exports;
    std::string error;
    if (!loadPluginExports(run.options.pluginPath, exports, error)) run.fail(error);
    if (!run.host.load(exports)) run.fail("the host could not start the plug-in");
}

// "call SERVICE [CONTACT [NUMBER]]". A service that takes an address where
// the contact or the number goes gets none: it would follow the handle or the
// number as one. Null passes, as services take it for "none".
void callService(ScenarioRun& run)
{
    const ScenarioCommand& c = *run.command;
    // Contact and number are read before the service is looked up, so an unknown contact stops the
    // run even when the service does not exist either.
    WParam w = c.words.size() > 1 ? reinterpret_cast<WParam>(contactNamed(run, c.words[1])) : 0;
    LParam l = c.words.size() > 2 ? static_cast<LParam>(parseNumber(run, c.words[2], 0xFFFFFFFFu)) : 0;
    // A missing service is a result for the transcript, not an error: the scenario goes on.
    if (!run.host.services.exists(c.words[0])) {
        run.host.record("call", {{"service", c.words[0]}, {"result", "no such service"}});
        return;
    }
    // A service without an entry in the parameter table is called with the words as they are.
    if (const ServiceParameters* parameters = findServiceParameters(c.words[0])) {
        if (w && parameters->wParam == PARAMETER_ADDRESS) run.fail("'" + c.words[0] + "' takes an address, not a contact");
        if (l && parameters->lParam == PARAMETER_ADDRESS) run.fail("'" + c.words[0] + "' takes an address, not a number");
    }
    intptr_t result = run.host.services.call(c.words[0], w, l);
    run.host.record("call", {{"service", c.words[0]}, {"result", std::to_string(result)}});
}

// Prints one "setting" line for each setting of the module, and none when the module has no
// settings. The contact "null" shows the plug-in-wide ones.
void showSettings(ScenarioRun& run)
{
    const ScenarioCommand& c = *run.command;
    ContactHandle contact = contactNamed(run, c.words[0]);
    // Whether a setting is resident is asked by "module/setting" without the contact, so the
    // answer is the same for each contact.
    for (const auto& item : run.host.database.settings(contact, c.words[1]))
        run.host.record("setting", {{"contact", c.words[0]},
                                    {"module", c.words[1]},
                                    {"setting", item.first},
                                    {"value", describeStoredValue(item.second)},
                                    {"resident", run.host.database.isResident(c.words[1] + "/" + item.first) ? "yes" : "no"}});
}

// "click N [left|right]": the user clicks popup N (1, 2, ... as raised).
void clickPopup(ScenarioRun& run)
{
    const ScenarioCommand& c = *run.command;
    std::string button = c.words.size() > 1 ? c.words[1] : "left";
    if (button != "left" && button != "right") run.fail("a popup is clicked 'left' or 'right'");
    int number = static_cast<int>(parseNumber(run, c.words[0], 0x7FFFFFFF));
    // The button reaches the host as a flag, true for left. A number without an open popup stops
    // the run, so a scenario cannot pass over a popup that failed to appear.
    if (!run.host.clickPopup(number, button == "left")) run.fail("popup " + c.words[0] + " is not open");
}

// "logfile PATH": each line of the file, its line break included, bytes as
// they are; a path that names no file that can be read (a folder among them)
// is missing.
void showLogFile(ScenarioRun& run)
{
    const std::string& file = run.command->words[0];
    std::string bytes;
    if (!readFileContents(run.folder->fileSystemPath(file), bytes)) {
        run.host.record("log-file", {{"file", file}, {"result", "missing"}});
        return;
    }
    // `end` lies one past the line break, so "a\nb" gives the lines "a\n" and "b". A break at the
    // end of the file adds no empty line, and an empty file prints nothing, which sets it apart
    // from a missing one.
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        end = end == std::string::npos ? bytes.size() : end + 1;
        run.host.record("log-line", {{"file", file}, {"text", bytes.substr(start, end - start)}});
        start = end;
    }
}

// "ack PROTOCOL|null STATUS [result=N] [type=N]": an acknowledgement as a
// protocol sends it; `null` sends one without a module.
void acknowledge(ScenarioRun& run)
{
    const ScenarioCommand& c = *run.command;
    bool noModule = c.words[0] == "null";
    if (!noModule && !run.host.protocol(c.words[0])) run.fail("no protocol is called '" + c.words[0] + "'");
    int status = static_cast<int>(parseNumber(run, c.words[1], 0x7FFFFFFF));
    // Read up to 0xFFFFFFFF and then cast to int, so that result=-1 arrives as -1: parseNumber
    // gives 0xFFFFFFFF and the cast turns it back.
    int result = static_cast<int>(parseNumber(run, c.option("result", "0"), 0xFFFFFFFFu));
    int type = static_cast<int>(parseNumber(run, c.option("type", "12"), 0xFFFFFFFFu));
    // The name is passed as a pointer into the command's own word, which lives in the scenario and
    // so outlasts the call.
    run.host.acknowledgeStatus(noModule ? nullptr : c.words[0].c_str(), status, result, type);
}

void requireNotStarted(const ScenarioRun& run)
{
    if (run.host.loaded()) run.fail("'" + run.command->verb + "' must come before the plug-in is loaded");
}

// Guards the verbs that need a running plug-in: loaded, and not yet shut down. The two cases have
// messages of their own, so the scenario's writer sees which order is wrong.
void requireStarted(const ScenarioRun& run)
{
    if (!run.host.loaded()) run.fail("'" + run.command->verb + "' needs the plug-in loaded first");
    if (run.host.shutDown()) run.fail("'" + run.command->verb + "' comes after shutdown");
}

// The host raises the modules-loaded event once: raised again, it would set
// the plug-in's work going a second time, which its shutdown never stops.
void raiseModulesLoaded(ScenarioRun& run)
{
    requireStarted(run);
    if (run.host.modulesLoadedRaised()) run.fail("the modules-loaded event was raised already");
    run.host.modulesLoaded();
}

// There is no check for a loaded plug-in, so a scenario can prepare its settings before "load" or
// "start" and change them afterwards. Contact and value are both read before the write, so a bad
// word leaves the database as it was.
void writeSetting(ScenarioRun& run)
{
    const ScenarioCommand& c = *run.command;
    if (!run.host.database.write(contactNamed(run, c.words[0]), c.words[1], c.words[2], parseValue(run, c.words[3], c.words[4])))
        run.fail("the write was refused");
}

// Unlike writeSetting this looks at no result of the call; what it stops the run for itself is an
// unknown contact.
void deleteSetting(ScenarioRun& run)
{
    const ScenarioCommand& c = *run.command;
    run.host.database.remove(contactNamed(run, c.words[0]), c.words[1], c.words[2]);
}

void openOptionsDialog(ScenarioRun& run)
{
    requireStarted(run);
    size_t pages = run.host.openOptions().size();
    run.host.record("options-dialog", {{"pages", std::to_string(pages)}});
}

// "language FILE", relative to the scenario's folder.
void loadLanguage(ScenarioRun& run)
{
    const ScenarioCommand& c = *run.command;
    std::string path = c.words[0];
    // A path that starts with "/" and one without a base folder are used as written; otherwise
    // "de.txt" with the base "a/b" becomes "a/b/de.txt". The error below names the path as the
    // scenario wrote it.
    if (!path.empty() && path[0] != '/' && !run.options.baseFolder.empty()) path = run.options.baseFolder + "/" + path;
    if (!run.host.translation.loadFile(path)) run.fail("cannot read the language file '" + c.words[0] + "'");
}

// "history-template EVENTTYPE NUMBER on|off".
void switchHistoryTemplate(ScenarioRun& run)
{
    const ScenarioCommand& c = *run.command;
    if (c.words[2] != "on" && c.words[2] != "off") run.fail("a history template is switched 'on' or 'off'");
    run.host.setHistoryTemplateEnabled(static_cast<int>(parseNumber(run, c.words[0], 0xFFFF)),
                                       static_cast<int>(parseNumber(run, c.words[1], 1)), c.words[2] == "on");
}

// With an error_code std::filesystem::remove reports failure there instead of throwing a
// filesystem_error, so a file that is not there does not stop the run.
void removeFile(ScenarioRun& run)
{
    std::error_code ignored;
    std::filesystem::remove(run.folder->fileSystemPath(run.command->words[0]), ignored);
}

// "menu CONTACT [ITEM]": the contact's menu opens; with ITEM the user then
// chooses that item, which must be shown.
void openMenu(ScenarioRun& run)
{
    const ScenarioCommand& c = *run.command;
    ContactHandle contact = contactNamed(run, c.words[0]);
    run.host.openContactMenu(contact);
    // The menu is opened first and the item looked for afterwards, as a user would do it. The last
    // argument tells the contact's menu (false) from the main menu (true).
    if (c.words.size() > 1 && !run.host.chooseMenuItem(contact, c.words[1], false))
        run.fail("the menu of '" + c.words[0] + "' shows no item '" + c.words[1] + "'");
}

// "main-menu [ITEM]": the main menu opens; without ITEM its items are
// printed, with ITEM the user chooses that item, which must be shown.
void chooseMainMenuItem(ScenarioRun& run)
{
    requireStarted(run);
    const bool choosing = !run.command->words.empty();
    // The flag asks for the items to be printed, which happens when no ITEM was given.
    run.host.openMainMenu(!choosing);
    if (choosing && !run.host.chooseMenuItem(nullptr, run.command->words[0], true))
        run.fail("the main menu shows no item '" + run.command->words[0] + "'");
}

// Takes a null text as an empty one, since simUtf16ToUtf8 is not to be handed a null pointer here.
std::string utf8Of(const char16_t* text) { return text ? simUtf16ToUtf8(text) : std::string(); }

// "recent-changes": what Kestrine's recent-changes window shows, as the
// plug-in's service describes it (the native build has no window to look at).
void showRecentChanges(ScenarioRun& run)
{
    // Works in two passes over one struct: a first call with row -1 fetches the window's title and
    // counts, then one call for each row fetches its columns. The struct is zeroed and its size
    // set before the service sees it.
    requireStarted(run);
    RecentChangesShown shown{};
    shown.cbSize = sizeof shown;
    shown.row = -1;
    // A service that is not there and a call that returns anything but 0 are both printed as a
    // closed window.
    if (!run.host.services.exists(kestrinenames::RECENT_CHANGES_SHOWN) ||
        run.host.services.call(kestrinenames::RECENT_CHANGES_SHOWN, 0, reinterpret_cast<LParam>(&shown)) != 0) {
        run.host.record("recent-changes", {{"window", "closed"}});
        return;
    }
    // Copied out because the same struct is handed to the service again for each row, so the
    // loop's bound does not hang on what those calls leave in it.
    const int rows = shown.shownRows;
    run.host.record("recent-changes", {{"window", "open"},
                                       {"contact", shown.contact ? run.host.nameOf(shown.contact) : "all"},
                                       {"shown", std::to_string(rows)},
                                       {"kept", std::to_string(shown.keptRows)},
                                       {"title", utf8Of(shown.title)},
                                       {"count", utf8Of(shown.countText)}});
    // The names go with shown.columns by position, so their order must follow that array, and a
    // further column needs a name here: a missing one would be a null pointer made into a string.
    const char* const names[RECENT_CHANGES_SHOWN_COLUMNS] = {"time", "contact", "type", "old", "new"};
    for (int row = 0; row < rows; ++row) {
        shown.row = row;
        // A row the service does not deliver ends the list, so fewer rows may be printed than
        // "shown" says.
        if (run.host.services.call(kestrinenames::RECENT_CHANGES_SHOWN, 0, reinterpret_cast<LParam>(&shown)) != 0) break;
        // The service counts rows from 0 and the transcript from 1. The columns are turned into
        // strings of their own before the next call fills the struct again.
        std::vector<std::pair<std::string, std::string>> fields = {{"row", std::to_string(row + 1)}};
        for (int i = 0; i < RECENT_CHANGES_SHOWN_COLUMNS; ++i) fields.push_back({names[i], utf8Of(shown.columns[i])});
        run.host.record("recent-changes-row", std::move(fields));
    }
}

// "restart": the host closes and starts again on the same profile; the
// library is let go, as a process that ends lets go of it, and "start"
// loads it afresh.
void restartHost(ScenarioRun& run)
{
    if (!run.host.loaded()) run.fail("'restart' needs the plug-in loaded first");
    // The host closes before the library is let go, since the plug-in's code has to stay loaded
    // for as long as the host may call it.
    run.host.restart();
    unloadPluginLibrary();
}

// "show" and "hide" name kinds of transcript line; "end" is always printed.
std::string transcriptKindError(const std::string& word)
{
    if (word == "end") return "the 'end' line is always printed";
    if (!isTranscriptKind(word)) return "unknown kind of transcript line '" + word + "'";
    return "";
}

// Every verb of the language, in the order docs/scenarios.md lists them.
const ScenarioVerb verbs[] = {
    // Read before the run starts (scenario_runner.cpp); in its place it only checks it is not late.
    {"clock", 1, 1, {}, [](ScenarioRun& run) { requireNotStarted(run); }, nullptr},
    {"companions", 0, 32, {}, setCompanions, nullptr},
    {"protocol", 1, 1, {"type", "status", "display", "caps", "services", "xstatus"}, addProtocol, nullptr},
    {"contact", 1, 1, {"protocol", "display"}, [](ScenarioRun& run) { addContact(run, false); }, nullptr},
    {"meta", 1, 1, {"protocol", "display", "subs", "most-online"}, addMeta, nullptr},
    {"contacts", 2, 2, {"protocol", "display"}, addContacts, nullptr},
    {"write", 5, 5, {}, writeSetting, nullptr},
    {"write-each", 6, 6, {"within"}, writeEach, nullptr},
    {"delete", 3, 3, {}, deleteSetting, nullptr},
    {"load", 0, 0, {}, [](ScenarioRun& run) { requireNotStarted(run); startPlugin(run); }, nullptr},
    {"modules-loaded", 0, 0, {}, raiseModulesLoaded, nullptr},
    {"start", 0, 0, {}, [](ScenarioRun& run) { requireNotStarted(run); startPlugin(run); run.host.modulesLoaded(); }, nullptr},
    {"ack", 2, 2, {"result", "type"}, acknowledge, nullptr},
    {"add-contact", 1, 1, {"protocol", "display"}, [](ScenarioRun& run) { addContact(run, true); }, nullptr},
    {"wait", 1, 1, {}, [](ScenarioRun& run) { hostclock::advance(parseDuration(run, run.command->words[0])); }, nullptr},
    {"menu", 1, 2, {}, openMenu, nullptr},
    {"main-menu", 0, 1, {}, chooseMainMenuItem, nullptr},
    {"options", 0, 0, {}, openOptionsDialog, nullptr},
    {"click", 1, 2, {}, clickPopup, nullptr},
    {"call", 1, 3, {}, callService, nullptr},
    {"language", 1, 1, {}, loadLanguage, nullptr},
    {"settings", 2, 2, {}, showSettings, nullptr},
    {"history-template", 3, 3, {}, switchHistoryTemplate, nullptr},
    {"note", 1, 1, {}, [](ScenarioRun& run) { run.host.record("note", {{"text", run.command->words[0]}}); }, nullptr},
    {"logfile", 1, 1, {}, showLogFile, nullptr},
    {"remove-file", 1, 1, {}, removeFile, nullptr},
    {"recent-changes", 0, 0, {}, showRecentChanges, nullptr},
    {"show", 0, 64, {}, [](ScenarioRun& run) { run.printed->show(run.command->words); }, transcriptKindError},
    {"hide", 0, 64, {}, [](ScenarioRun& run) { run.printed->hide(run.command->words); }, transcriptKindError},
    {"shutdown", 0, 0, {}, [](ScenarioRun& run) { requireStarted(run); run.host.shutdown(); run.host.joinThreads(); }, nullptr},
    {"restart", 0, 0, {}, restartHost, nullptr},
};

}  // namespace

// Compares the names exactly, upper and lower case apart, from the top of the table. The pointer
// leads into the static table, so it stays valid and is not the caller's to free.
const ScenarioVerb* findScenarioVerb(const std::string& name)
{
    for (const ScenarioVerb& verb : verbs)
        if (name == verb.name) return &verb;
    // runCommand turns this null into its "unknown command" error.
    return nullptr;
}

// Hands out the table itself, not a copy; the count is taken from the array, so a new row is
// included without a change here.
ScenarioVerbTable scenarioVerbTable() { return {verbs, std::size(verbs)}; }
