// Replays a parsed scenario against the simulated host with the plug-in
// loaded, and prints the transcript as it happens.
#pragma once

#include "scenario.h"

#include <iosfwd>
#include <string>

struct RunnerOptions {
    bool json = false;
    std::string translationsFile;  // when set: every text the plug-in asked to translate, one per line
    std::string pluginPath;  // Windows build: the DLL to load; empty for the default
    std::string baseFolder;  // where relative file names of the scenario are found
};

// Runs every command in order, then shuts the host down if the scenario did
// not. Throws ScenarioError for a command that cannot be carried out (an
// unknown contact, a bad number, ...).
void runScenario(const Scenario& scenario, const RunnerOptions& options, std::ostream& out);
