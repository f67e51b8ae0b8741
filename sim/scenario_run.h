// One run of a scenario as the verbs see it: the scenario, the host it runs
// on, the run's folder and the command being carried out; and the readers
// of the numbers and durations the commands' words hold.
#pragma once

#include "host/run_folder.h"
#include "host/sim_host.h"
#include "printed_kinds.h"
#include "scenario.h"
#include "scenario_runner.h"

#include <cstdint>
#include <string>

struct ScenarioRun {
    const Scenario& scenario;
    const RunnerOptions& options;
    SimHost& host;
    const RunFolder* folder = nullptr;  // where the scenario's files are; set before the first command
    PrintedKinds* printed = nullptr;    // what the transcript prints; set before the first command
    const ScenarioCommand* command = nullptr;  // the one being carried out; null between commands

    // Stops the run at the command's line.
    [[noreturn]] void fail(const std::string& message) const
    {
        throw ScenarioError(scenario.file, command ? command->line : 0, message);
    }
};

// Decimal, or hexadecimal with 0x; a negative number is taken as its two's
// complement below `max` + 1. Fails the run when `text` is none, or out of range.
uint64_t parseNumber(const ScenarioRun& run, const std::string& text, uint64_t max);
// "500", "500ms", "5s", "2m": milliseconds.
uint32_t parseDuration(const ScenarioRun& run, const std::string& text);
