// The scenario language's verbs, one row each: how many words and which
// options the parser lets through, and what the runner does with the
// command. The one table of the language; docs/scenarios.md describes it.
#pragma once

#include <cstddef>
#include <set>
#include <string>

struct ScenarioRun;  // scenario_run.h

struct ScenarioVerb {
    const char* name;
    int minWords;  // positional words after the verb
    int maxWords;
    std::set<std::string> options;  // the names a name=value word may have
    // Carries the command out on the run's host. Throws ScenarioError
    // (through run.fail) when it cannot.
    void (*action)(ScenarioRun& run);
    // What is wrong with a positional word, checked as the line is parsed,
    // or "" when nothing is; null for a verb that checks its words as it
    // carries the command out.
    std::string (*wordError)(const std::string& word);
};

// The row of the verb `name`; null when the language has none of that name.
const ScenarioVerb* findScenarioVerb(const std::string& name);

// Every row in the table's order, for the tests of the table itself.
struct ScenarioVerbTable {
    const ScenarioVerb* rows;
    size_t count;
};
ScenarioVerbTable scenarioVerbTable();
