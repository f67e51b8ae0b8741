// kestrine-sim: loads the plug-in into the simulated host and replays a
// scenario file, printing the transcript.
#include "scenario_runner.h"

#include <cstring>
#include <iostream>

namespace {

// Turns the command line into RunnerOptions and one scenario path, then parses and runs that file
// with the transcript on standard output. Error messages go to standard error; the exit code is 2
// for bad usage, 1 for a ScenarioError and 0 when the run completes.
int usage()
{
    std::cerr << "usage: kestrine-sim [--json] [--dll PATH] [--translations FILE] SCENARIO\n";
    return 2;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv)
{
    RunnerOptions options;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) options.json = true;
        else if (std::strcmp(argv[i], "--dll") == 0 && i + 1 < argc) options.pluginPath = argv[++i];
        else if (std::strcmp(argv[i], "--translations") == 0 && i + 1 < argc) options.translationsFile = argv[++i];
        else if (argv[i][0] == '-' || !file.empty()) return usage();
        else file = argv[i];
    }
    if (file.empty()) return usage();
    options.baseFolder = folderOf(file);
    try {
        runScenario(readScenarioFile(file), options, std::cout);
    } catch (const ScenarioError& error) {
        // Pushes out the transcript so far before the error message appears.
        std::cout.flush();
        std::cerr << "kestrine-sim: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
