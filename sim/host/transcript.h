// What the plug-in produced or asked of the host and its companions, in the
// order it happened, each entry stamped with the simulator's time.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct TranscriptEntry {
    uint64_t timeMs;
    std::string kind;
    std::vector<std::pair<std::string, std::string>> fields;  // in the order given

    const std::string* field(const std::string& name) const;
};

class Transcript {
public:
    using Sink = std::function<void(const TranscriptEntry&)>;

    // Stamps entries with `clock()` (milliseconds since the host started).
    void setClock(std::function<uint64_t()> clock);
    void setSink(Sink sink);  // also called for every entry, e.g. to print as it happens
    void add(std::string kind, std::vector<std::pair<std::string, std::string>> fields = {});

    std::vector<TranscriptEntry> entries() const;
    std::vector<TranscriptEntry> entriesOfKind(const std::string& kind) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::function<uint64_t()> clock_;
    Sink sink_;
    std::vector<TranscriptEntry> entries_;
};

// True for a kind of entry the host records ("popup", "log-line", ...): the
// kinds a scenario may name to show or hide; docs/scenarios.md lists them.
bool isTranscriptKind(const std::string& kind);

// "  12.345  kind  name=value name="text with spaces"".
std::string formatEntryReadable(const TranscriptEntry& entry);
// {"t":12345,"kind":"...","name":"value",...}
std::string formatEntryJson(const TranscriptEntry& entry);
