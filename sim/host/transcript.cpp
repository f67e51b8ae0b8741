// The transcript and its two printed forms.
#include "host/transcript.h"

#include <cstdio>

// Records timestamped entries in the order they are added and prints an entry as a readable line
// or as a JSON object. One mutex covers the clock, the sink and the list, so stamping, reporting
// and storing an entry are a single step whichever thread adds it. Queries return copies, which
// later additions do not change. Both printed forms share one quoting routine; the readable form
// applies it only to values that would be unclear bare.
const std::string* TranscriptEntry::field(const std::string& name) const
{
    // When a name occurs twice the first one wins. The pointer refers into this entry, so it lasts
    // only as long as the entry and its fields stay unchanged.
    for (const auto& item : fields)
        if (item.first == name) return &item.second;
    return nullptr;
}

void Transcript::setClock(std::function<uint64_t()> clock)
{
    std::lock_guard<std::mutex> guard(mutex_);
    clock_ = std::move(clock);
}

void Transcript::setSink(Sink sink)
{
    std::lock_guard<std::mutex> guard(mutex_);
    sink_ = std::move(sink);
}

void Transcript::add(std::string kind, std::vector<std::pair<std::string, std::string>> fields)
{
    // The clock and the sink both run with this lock held, so neither may call back into the same
    // transcript: the mutex is not recursive.
    std::lock_guard<std::mutex> guard(mutex_);
    TranscriptEntry entry{clock_ ? clock_() : 0, std::move(kind), std::move(fields)};
    // The sink has to see the entry before the next line moves its contents away.
    if (sink_) sink_(entry);
    entries_.push_back(std::move(entry));
}

std::vector<TranscriptEntry> Transcript::entries() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_;
}

std::vector<TranscriptEntry> Transcript::entriesOfKind(const std::string& kind) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<TranscriptEntry> out;
    for (const auto& entry : entries_)
        if (entry.kind == kind) out.push_back(entry);
    return out;
}

void Transcript::clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The clock and the sink stay set, so recording goes on as before.
    entries_.clear();
}

namespace {

// Every kind the host and the runner record, as the transcript table of
// docs/scenarios.md lists them.
const char* const transcriptKinds[] = {
    "plugin-info", "loaded", "unloaded", "load-refused",
    "hook", "unhook", "service-created", "event",
    "resident", "db-write", "db-delete",
    "menu-item-added", "menu-item", "menu-item-chosen",
    "options-page", "options-page-refused", "options-page-failed", "options-dialog",
    "thread-started",
    "history-register", "history-event",
    "sound-register", "speech-register", "sound-played", "speech",
    "variables-format-ex", "variables-format",
    "updater-register", "dbeditor-register",
    "popup", "popup-closed", "popup-data-freed",
    "history-window", "message-window",
    "call", "setting", "note", "restart",
    "log-line", "log-file",
    "recent-changes", "recent-changes-row",
    "end",
};

bool needsQuotes(const std::string& text)
{
    // An empty value is quoted so that it prints as name="" and not as a bare name=.
    if (text.empty()) return true;
    // Read as unsigned, since a UTF-8 byte from 0x80 could be negative as a plain char and pass
    // for a control character.
    for (unsigned char c : text)
        if (c <= ' ' || c == '"' || c == '\\' || c == '=') return true;
    return false;
}

// Quotes with the escapes both forms share; bytes from 0x80 pass through as UTF-8.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

}  // namespace

bool isTranscriptKind(const std::string& kind)
{
    for (const char* known : transcriptKinds)
        if (kind == known) return true;
    return false;
}

std::string formatEntryReadable(const TranscriptEntry& entry)
{
    char stamp[32];
    // 12345 ms gives 12 and 345, printed as "    12.345  "; the padding lines up the kinds of
    // successive entries.
    std::snprintf(stamp, sizeof stamp, "%6llu.%03llu  ", static_cast<unsigned long long>(entry.timeMs / 1000),
                  static_cast<unsigned long long>(entry.timeMs % 1000));
    std::string line = stamp + entry.kind;
    for (const auto& item : entry.fields)
        line += " " + item.first + "=" + (needsQuotes(item.second) ? quoted(item.second) : item.second);
    return line;
}

std::string formatEntryJson(const TranscriptEntry& entry)
{
    std::string line = "{\"t\":" + std::to_string(entry.timeMs) + ",\"kind\":" + quoted(entry.kind);
    for (const auto& item : entry.fields) line += "," + quoted(item.first) + ":" + quoted(item.second);
    return line + "}";
}
