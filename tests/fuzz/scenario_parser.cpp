// The scenario language's parser with arbitrary text: it either returns the
// commands or rejects the text with a message naming the file and line, and
// nothing else escapes it. What it returns it returns again for the same
// text.
#include "scenario.h"

#include <cstdint>
#include <cstdlib>
#include <string>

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
    } catch (const ScenarioError& error) {
        if (std::string(error.what()).rfind("fuzz.scenario:", 0) != 0) std::abort();  // names the file
    }
    return 0;
}
