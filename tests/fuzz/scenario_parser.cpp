// The scenario language with arbitrary text: the parser either returns the
// commands or rejects the text with a message naming the file and line, and
// returns the same commands again for the same text. A scenario that parses
// then runs against the plug-in, and either runs through or stops with such
// a message: nothing else escapes the runner, nothing crashes it, nothing
// leaks. The run leaves out "remove-file", which may name any file of this
// machine, and skips scenarios with many contacts, which only take long.
#include "host/sim_host.h"
#include "scenario.h"
#include "scenario_runner.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Above this many contacts a run takes long (the host finds contacts one by
// one), which would read as a hang; the count's checks still run below it.
constexpr uint64_t MOST_CONTACTS_RUN = 64;

// Takes the scenario's "remove-file" commands out; false when a count of
// contacts would make the run long.
bool makeSafeToRun(Scenario& scenario)
{
    for (auto c = scenario.commands.begin(); c != scenario.commands.end();) {
        if (c->verb == "remove-file") {
            c = scenario.commands.erase(c);
            continue;
        }
        if ((c->verb == "contacts" || c->verb == "write-each") &&
            std::strtoull(c->words[1].c_str(), nullptr, 0) > MOST_CONTACTS_RUN)
            return false;
        ++c;
    }
    return true;
}

void runOnce(Scenario scenario)
{
    if (!makeSafeToRun(scenario)) return;
    std::ostringstream out;
    try {
        runScenario(scenario, RunnerOptions(), out);
    } catch (const ScenarioError& error) {
        if (std::string(error.what()).rfind("fuzz.scenario:", 0) != 0) std::abort();  // names the file
    }
    // The plug-in is unloaded: no translation it was handed can be held any more.
    SimHost::instance().translation.releaseTexts();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        Scenario first = parseScenario("fuzz.scenario", text);
        Scenario second = parseScenario("fuzz.scenario", text);
        if (first.commands.size() != second.commands.size()) std::abort();
        for (size_t i = 0; i < first.commands.size(); ++i) {
            const ScenarioCommand &a = first.commands[i], &b = second.commands[i];
            if (a.verb != b.verb || a.words != b.words || a.options != b.options || a.line != b.line) std::abort();
            if (a.line < 1) std::abort();
        }
        runOnce(first);
    } catch (const ScenarioError& error) {
        if (std::string(error.what()).rfind("fuzz.scenario:", 0) != 0) std::abort();  // names the file
    }
    return 0;
}
