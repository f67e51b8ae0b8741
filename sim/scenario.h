// The scenario language: one command per line, words separated by blanks,
// texts in double quotes, options as name=value. See docs/scenarios.md.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct ScenarioCommand {
    int line = 0;
    std::string verb;
    std::vector<std::string> words;              // positional words after the verb, unquoted
    std::map<std::string, std::string> options;  // name=value words

    // The option's value, or `fallback` when it was not given.
    std::string option(const std::string& name, const std::string& fallback = "") const;
};

struct Scenario {
    std::string file;  // as given, for messages
    std::vector<ScenarioCommand> commands;
};

// A malformed scenario: the message names the file and the line.
class ScenarioError : public std::runtime_error {
public:
    ScenarioError(const std::string& file, int line, const std::string& message);
};

// Parses a whole scenario. Throws ScenarioError at the first malformed line.
Scenario parseScenario(const std::string& file, const std::string& contents);
// Reads and parses the file; throws ScenarioError, at line 0, when the path
// names no file that can be read (nothing there, a folder, a device).
Scenario readScenarioFile(const std::string& path);
