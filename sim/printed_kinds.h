// Which kinds of transcript line a scenario run prints: "show" and "hide"
// change it as the run goes. The plug-in's threads record lines while the
// host's thread may change it, so it has a lock of its own.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

class PrintedKinds {
public:
    // Every kind, or none, until the first change.
    explicit PrintedKinds(bool everything);

    // Every kind from now on; with kinds named, these too.
    void show(const std::vector<std::string>& kinds);
    // No kind from now on; with kinds named, not these.
    void hide(const std::vector<std::string>& kinds);
    // The "end" line always: it says the run is over and whether memory was left.
    bool printed(const std::string& kind) const;

private:
    mutable std::mutex mutex_;
    bool everything_;  // every kind is printed but the exceptions, or only them
    std::set<std::string> exceptions_;
};
