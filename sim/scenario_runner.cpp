// The scenario runner: each verb of the scenario language carried out on
// the simulated host. After every command the plug-in's threads settle, so a
// scenario prints the same transcript on every run.
#include "scenario_runner.h"

#include "host/host_clock.h"
#include "host/memory.h"
#include "host/sim_host.h"
#include "host/run_folder.h"
#include "plugin_loader.h"
#include "text_convert.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>

namespace {

constexpr uint32_t DEFAULT_START_TICK = 3600000;

struct RunState {
    const Scenario& scenario;
    const RunnerOptions& options;
    std::ostream& out;
    SimHost& host;
    const RunFolder* folder = nullptr;  // where the scenario's files are
    const ScenarioCommand* command = nullptr;
    bool clockSet = false;
    // The machine has been up for an hour: a scenario does not start inside
    // the first 30 s after the computer started, unless it asks to.
    uint32_t startTick = DEFAULT_START_TICK;

    [[noreturn]] void fail(const std::string& message) const
    {
        throw ScenarioError(scenario.file, command ? command->line : 0, message);
    }
};

uint64_t parseNumber(const RunState& run, const std::string& text, uint64_t max)
{
    try {
        size_t used = 0;
        // Decimal unless written with 0x; a leading zero does not make it octal.
        size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
        bool hex = text.compare(sign, 2, "0x") == 0 || text.compare(sign, 2, "0X") == 0;
        long long value = std::stoll(text, &used, hex ? 16 : 10);
        if (used != text.size()) throw std::invalid_argument(text);
        if (value < 0) {
            if (-static_cast<long double>(value) > static_cast<long double>(max / 2 + 1)) throw std::out_of_range(text);
            return static_cast<uint64_t>(value) & max;
        }
        if (static_cast<uint64_t>(value) > max) throw std::out_of_range(text);
        return static_cast<uint64_t>(value);
    } catch (const std::logic_error&) {
        run.fail("'" + text + "' is not a number in range");
    }
}

// "500", "500ms", "5s", "2m".
uint32_t parseDuration(const RunState& run, const std::string& text)
{
    struct Unit {
        const char* suffix;
        uint64_t ms;
    };
    const Unit units[] = {{"ms", 1}, {"s", 1000}, {"m", 60000}};
    for (const Unit& unit : units) {
        size_t n = std::string(unit.suffix).size();
        if (text.size() > n && text.compare(text.size() - n, n, unit.suffix) == 0) {
            uint64_t value = parseNumber(run, text.substr(0, text.size() - n), 0xFFFFFFFFu) * unit.ms;
            if (value > 0xFFFFFFFFu) run.fail("the duration '" + text + "' is too long");
            return static_cast<uint32_t>(value);
        }
    }
    return static_cast<uint32_t>(parseNumber(run, text, 0xFFFFFFFFu));
}

ContactHandle contactNamed(const RunState& run, const std::string& name)
{
    if (name == "null") return nullptr;
    ContactHandle contact = run.host.database.findContact(name);
    if (!contact) run.fail("no contact is called '" + name + "'");
    return contact;
}

std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

StoredValue parseValue(const RunState& run, const std::string& type, const std::string& value)
{
    if (type == "byte") return StoredValue::byte(static_cast<uint8_t>(parseNumber(run, value, 0xFF)));
    if (type == "word") return StoredValue::word(static_cast<uint16_t>(parseNumber(run, value, 0xFFFF)));
    if (type == "dword") return StoredValue::dword(static_cast<uint32_t>(parseNumber(run, value, 0xFFFFFFFFu)));
    if (type == "wide") return StoredValue::wideText(simUtf8ToUtf16(value));
    if (type == "utf8") return StoredValue::utf8Text(value);
    if (type == "ansi") return StoredValue::ansiText(simWideToAnsi(simUtf8ToUtf16(value)));
    if (type == "blob") {
        if (value.size() % 2) run.fail("a blob is written as pairs of hex digits");
        std::string bytes;
        for (size_t i = 0; i < value.size(); i += 2)
            bytes += static_cast<char>(parseNumber(run, "0x" + value.substr(i, 2), 0xFF));
        return StoredValue::blob(bytes);
    }
    run.fail("unknown value type '" + type + "' (byte, word, dword, wide, utf8, ansi, blob)");
}

void setCompanions(RunState& run)
{
    struct Switch {
        const char* name;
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
            if (word == s.name || word == "all") {
                set.*(s.flag) = true;
                known = true;
            }
        }
        if (word == "none") known = true;
        if (!known) run.fail("unknown companion '" + word + "'");
    }
    run.host.setCompanions(set);
}

void addProtocol(RunState& run)
{
    const ScenarioCommand& c = *run.command;
    SimProtocol protocol;
    protocol.name = c.words[0];
    protocol.type = static_cast<int>(parseNumber(run, c.option("type", "1000"), 0x7FFFFFFF));
    protocol.status = static_cast<int>(parseNumber(run, c.option("status", "40071"), 0x7FFFFFFF));
    protocol.displayName = c.option("display", protocol.name);
    protocol.xStatus = static_cast<int>(parseNumber(run, c.option("xstatus", "0"), 0x7FFFFFFF));
    for (const std::string& cap : splitList(c.option("caps"))) {
        size_t colon = cap.find(':');
        if (colon == std::string::npos) run.fail("caps are written as number:value, e.g. caps=1:0x20");
        protocol.caps[static_cast<int>(parseNumber(run, cap.substr(0, colon), 0x7FFFFFFF))] =
            static_cast<uint32_t>(parseNumber(run, cap.substr(colon + 1), 0xFFFFFFFFu));
    }
    if (c.options.count("services")) {
        protocol.services.clear();
        for (const std::string& service : splitList(c.option("services"))) protocol.services.insert("/" + service);
    }
    run.host.addProtocol(protocol);
}

ContactHandle addContact(RunState& run, bool raiseEvent)
{
    const ScenarioCommand& c = *run.command;
    if (run.host.database.findContact(c.words[0])) run.fail("a contact is already called '" + c.words[0] + "'");
    if (c.words[0] == "null") run.fail("'null' names the plug-in-wide settings, not a contact");
    ContactHandle contact = run.host.database.addContact({c.words[0], c.option("protocol")}, raiseEvent);
    run.host.setDisplayName(contact, c.option("display", c.words[0]));
    return contact;
}

void addMeta(RunState& run)
{
    const ScenarioCommand& c = *run.command;
    std::vector<ContactHandle> subs;
    for (const std::string& name : splitList(c.option("subs"))) subs.push_back(contactNamed(run, name));
    if (subs.empty()) run.fail("a metacontact needs subs=a,b");
    ScenarioCommand asContact = c;
    asContact.options["protocol"] = c.option("protocol", "MetaContacts");
    const ScenarioCommand* saved = run.command;
    run.command = &asContact;
    ContactHandle meta = addContact(run, false);
    run.command = saved;
    ContactHandle mostOnline = c.options.count("most-online") ? contactNamed(run, c.option("most-online")) : subs[0];
    run.host.addMetacontact(meta, subs, mostOnline);
}

void startPlugin(RunState& run)
{
    PluginExports exports;
    std::string error;
    if (!loadPluginExports(run.options.pluginPath, exports, error)) run.fail(error);
    if (!run.host.load(exports)) run.fail("the host could not start the plug-in");
}

void callService(RunState& run)
{
    const ScenarioCommand& c = *run.command;
    WParam w = c.words.size() > 1 ? reinterpret_cast<WParam>(contactNamed(run, c.words[1])) : 0;
    LParam l = c.words.size() > 2 ? static_cast<LParam>(parseNumber(run, c.words[2], 0xFFFFFFFFu)) : 0;
    if (!run.host.services.exists(c.words[0])) {
        run.host.record("call", {{"service", c.words[0]}, {"result", "no such service"}});
        return;
    }
    intptr_t result = run.host.services.call(c.words[0], w, l);
    run.host.record("call", {{"service", c.words[0]}, {"result", std::to_string(result)}});
}

void showSettings(RunState& run)
{
    const ScenarioCommand& c = *run.command;
    ContactHandle contact = contactNamed(run, c.words[0]);
    for (const auto& item : run.host.database.settings(contact, c.words[1]))
        run.host.record("setting", {{"contact", c.words[0]},
                                    {"module", c.words[1]},
                                    {"setting", item.first},
                                    {"value", describeStoredValue(item.second)},
                                    {"resident", run.host.database.isResident(c.words[1] + "/" + item.first) ? "yes" : "no"}});
}

// "click N [left|right]": the user clicks popup N (1, 2, ... as raised).
void clickPopup(RunState& run)
{
    const ScenarioCommand& c = *run.command;
    std::string button = c.words.size() > 1 ? c.words[1] : "left";
    if (button != "left" && button != "right") run.fail("a popup is clicked 'left' or 'right'");
    int number = static_cast<int>(parseNumber(run, c.words[0], 0x7FFFFFFF));
    if (!run.host.clickPopup(number, button == "left")) run.fail("popup " + c.words[0] + " is not open");
}

// "logfile PATH": each line of the file, its line break included, bytes as
// they are.
void showLogFile(RunState& run)
{
    const std::string& file = run.command->words[0];
    std::ifstream in(run.folder->fileSystemPath(file), std::ios::binary);
    if (!in) {
        run.host.record("log-file", {{"file", file}, {"result", "missing"}});
        return;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        end = end == std::string::npos ? bytes.size() : end + 1;
        run.host.record("log-line", {{"file", file}, {"text", bytes.substr(start, end - start)}});
        start = end;
    }
}


// "ack PROTOCOL|null STATUS [result=N] [type=N]": an acknowledgement as a
// protocol sends it; `null` sends one without a module.
void acknowledge(RunState& run)
{
    const ScenarioCommand& c = *run.command;
    bool noModule = c.words[0] == "null";
    if (!noModule && !run.host.protocol(c.words[0])) run.fail("no protocol is called '" + c.words[0] + "'");
    int status = static_cast<int>(parseNumber(run, c.words[1], 0x7FFFFFFF));
    int result = static_cast<int>(parseNumber(run, c.option("result", "0"), 0xFFFFFFFFu));
    int type = static_cast<int>(parseNumber(run, c.option("type", "12"), 0xFFFFFFFFu));
    run.host.acknowledgeStatus(noModule ? nullptr : c.words[0].c_str(), status, result, type);
}

void requireNotStarted(const RunState& run)
{
    if (run.host.loaded()) run.fail("'" + run.command->verb + "' must come before the plug-in is loaded");
}

void requireStarted(const RunState& run)
{
    if (!run.host.loaded()) run.fail("'" + run.command->verb + "' needs the plug-in loaded first");
    if (run.host.shutDown()) run.fail("'" + run.command->verb + "' comes after shutdown");
}

void runCommand(RunState& run)
{
    const ScenarioCommand& c = *run.command;
    SimHost& host = run.host;
    using Action = std::function<void()>;
    const std::pair<const char*, Action> actions[] = {
        {"clock", [&] { requireNotStarted(run); /* applied before the run starts */ }},
        {"companions", [&] { setCompanions(run); }},
        {"protocol", [&] { addProtocol(run); }},
        {"contact", [&] { addContact(run, false); }},
        {"meta", [&] { addMeta(run); }},
        {"write", [&] {
             if (!host.database.write(contactNamed(run, c.words[0]), c.words[1], c.words[2], parseValue(run, c.words[3], c.words[4])))
                 run.fail("the write was refused");
         }},
        {"delete", [&] { host.database.remove(contactNamed(run, c.words[0]), c.words[1], c.words[2]); }},
        {"load", [&] { requireNotStarted(run); startPlugin(run); }},
        {"modules-loaded", [&] { requireStarted(run); host.modulesLoaded(); }},
        {"start", [&] { requireNotStarted(run); startPlugin(run); host.modulesLoaded(); }},
        {"ack", [&] { acknowledge(run); }},
        {"add-contact", [&] { addContact(run, true); }},
        {"wait", [&] { hostclock::advance(parseDuration(run, c.words[0])); }},
        {"menu", [&] { host.openContactMenu(contactNamed(run, c.words[0])); }},
        {"options", [&] {
             requireStarted(run);
             size_t pages = host.openOptions().size();
             host.record("options-dialog", {{"pages", std::to_string(pages)}});
         }},
        {"click", [&] { clickPopup(run); }},
        {"call", [&] { callService(run); }},
        {"language", [&] {
             std::string path = c.words[0];
             if (!path.empty() && path[0] != '/' && !run.options.baseFolder.empty()) path = run.options.baseFolder + "/" + path;
             if (!host.translation.loadFile(path)) run.fail("cannot read the language file '" + c.words[0] + "'");
         }},
        {"settings", [&] { showSettings(run); }},
        {"note", [&] { host.record("note", {{"text", c.words[0]}}); }},
        {"history-template", [&] {
             if (c.words[2] != "on" && c.words[2] != "off") run.fail("a history template is switched 'on' or 'off'");
             host.setHistoryTemplateEnabled(static_cast<int>(parseNumber(run, c.words[0], 0xFFFF)),
                                            static_cast<int>(parseNumber(run, c.words[1], 1)), c.words[2] == "on");
         }},
        {"logfile", [&] { showLogFile(run); }},
        {"remove-file", [&] {
             std::error_code ignored;
             std::filesystem::remove(run.folder->fileSystemPath(c.words[0]), ignored);
         }},
        {"shutdown", [&] { requireStarted(run); host.shutdown(); host.joinThreads(); }},
    };
    for (const auto& action : actions) {
        if (c.verb == action.first) {
            action.second();
            hostclock::settle();
            return;
        }
    }
    run.fail("unknown command '" + c.verb + "'");
}

}  // namespace

void runScenario(const Scenario& scenario, const RunnerOptions& options, std::ostream& out)
{
    SimHost& host = SimHost::instance();
    RunState run{scenario, options, out, host};
    for (const ScenarioCommand& c : scenario.commands) {
        if (c.verb != "clock") continue;
        run.command = &c;
        run.startTick = static_cast<uint32_t>(parseNumber(run, c.words[0], 0xFFFFFFFFu));
    }
    run.command = nullptr;
    host.reset(run.startTick);
    RunFolder folder(host);
    run.folder = &folder;
    bool json = options.json;
    host.transcript.setSink([&out, json](const TranscriptEntry& entry) {
        out << (json ? formatEntryJson(entry) : formatEntryReadable(entry)) << '\n';
    });
    try {
        for (const ScenarioCommand& c : scenario.commands) {
            run.command = &c;
            runCommand(run);
        }
        run.command = nullptr;
        if (host.loaded() && !host.shutDown()) {
            host.shutdown();
        }
        host.joinThreads();
    } catch (...) {
        // Leave no plug-in thread behind a failed run.
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.joinThreads();
        host.transcript.setSink(nullptr);
        // The next run loads the library afresh: the plug-in keeps the
        // profile folder it first asked for.
        unloadPluginLibrary();
        throw;
    }
    if (!options.translationsFile.empty()) {
        std::ofstream asked(options.translationsFile, std::ios::binary);
        for (const std::string& text : host.translation.askedFor()) asked << text << '\n';
    }
    host.record("end", {{"live-blocks", std::to_string(simmemory::liveBlocks())}});
    host.transcript.setSink(nullptr);
    unloadPluginLibrary();
    out.flush();
}
