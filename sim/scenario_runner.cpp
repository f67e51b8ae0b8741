// The scenario runner: reads the clock a scenario asks for, starts a fresh
// host with a folder of its own for the run, and carries each command out
// through its verb's row (scenario_verbs.cpp). After every command the
// plug-in's threads settle, so a scenario prints the same transcript on
// every run.
#include "scenario_runner.h"

#include "host/host_clock.h"
#include "host/memory.h"
#include "host/run_folder.h"
#include "host/sim_host.h"
#include "plugin_loader.h"
#include "printed_kinds.h"
#include "scenario_run.h"
#include "scenario_verbs.h"

#include <fstream>
#include <ostream>

namespace {

// The machine has been up for an hour: a scenario does not start inside the
// first 30 s after the computer started, unless it asks to.
constexpr uint32_t DEFAULT_START_TICK = 3600000;

// "clock TICK" applies before the run, wherever it stands; the last one counts.
uint32_t startTickOf(ScenarioRun& run)
{
    uint32_t tick = DEFAULT_START_TICK;
    for (const ScenarioCommand& c : run.scenario.commands) {
        if (c.verb != "clock") continue;
        run.command = &c;
        tick = static_cast<uint32_t>(parseNumber(run, c.words[0], 0xFFFFFFFFu));
    }
    run.command = nullptr;
    return tick;
}

// A scenario that says what it shows prints nothing before its first "show";
// one that does not prints every line, as scenarios always have.
bool startsHidden(const Scenario& scenario)
{
    for (const ScenarioCommand& c : scenario.commands)
        if (c.verb == "show") return true;
    return false;
}

void runCommand(ScenarioRun& run)
{
    const ScenarioVerb* verb = findScenarioVerb(run.command->verb);
    if (!verb) run.fail("unknown command '" + run.command->verb + "'");
    verb->action(run);
    hostclock::settle();
}

}  // namespace

void runScenario(const Scenario& scenario, const RunnerOptions& options, std::ostream& out)
{
    SimHost& host = SimHost::instance();
    ScenarioRun run{scenario, options, host};
    host.reset(startTickOf(run));
    RunFolder folder(host);
    run.folder = &folder;
    PrintedKinds printed(!startsHidden(scenario));
    run.printed = &printed;
    bool json = options.json;
    host.transcript.setSink([&out, json, &printed](const TranscriptEntry& entry) {
        if (printed.printed(entry.kind)) out << (json ? formatEntryJson(entry) : formatEntryReadable(entry)) << '\n';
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
