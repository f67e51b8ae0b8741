// The benchmarks' host set-up and figure printing.
#include "bench_host.h"

#include "linked_plugin.h"
#include "tracking/tracked_types.h"

#include <cstdio>
#include <string>

// Takes the one simulated host through a benchmark's life: it is emptied and refilled with
// contacts, given its options, started with the plug-in linked into the program, and stopped.
// Everything here works on that same instance, so preparing a run first ends the one before.
SimHost& host() { return SimHost::instance(); }

std::vector<ContactHandle> prepareHost(int contacts)
{
    // Threads are joined before the reset, so none of them still uses the state being cleared.
    host().shutdown();
    host().joinThreads();
    host().reset();
    CompanionSet companions;
    companions.historyEvents = true;
    host().setCompanions(companions);
    SimProtocol protocol;
    protocol.name = "ICQ";
    protocol.status = STATUS_ONLINE;
    protocol.caps[1] = 0x80;
    protocol.services = {"/GetCaps", "/GetStatus", "/GetName", "/SetListeningTo", "/GetXStatus"};
    host().addProtocol(protocol);
    std::vector<ContactHandle> handles;
    handles.reserve(static_cast<size_t>(contacts));
    // Every contact of a real contact list has a name to show.
    for (int i = 0; i < contacts; ++i) {
        handles.push_back(host().database.addContact({"c" + std::to_string(i), "ICQ"}, false));
        host().setDisplayName(handles.back(), "Contact " + std::to_string(i));
    }
    return handles;
}

void startPlugin()
{
    host().load(linkedPluginExports());
    host().modulesLoaded();
}

std::vector<ContactHandle> freshHost(int contacts, bool withPlugin)
{
    std::vector<ContactHandle> handles = prepareHost(contacts);
    // Options read at the plug-in's start must be written before this; callers with such options
    // use prepareHost and startPlugin separately.
    if (withPlugin) startPlugin();
    return handles;
}

void stopHost()
{
    host().shutdown();
    host().joinThreads();
}

void writeTypeOption(int typeIndex, const char* key, uint16_t value)
{
    // A type named NickHistory with key Delay gives NickHistory_Delay; typeIndex must be a valid
    // index into trackedTypes.
    const std::string name = std::string(trackedTypes[typeIndex].name) + "_" + key;
    host().database.write(nullptr, "Kestrine", name, StoredValue::word(value));
}

void printFigure(const char* what, double value, const char* comparison, double limit)
{
    if (value < 0) {
        std::printf("%-62s not measured (filtered out)\n", what);
        return;
    }
    // The limit is an upper bound whatever comparison says, which is only printed: with 1.5, a
    // value of 1.5 is ok and 1.6 is OVER.
    bool within = value <= limit;
    std::printf("%-62s %8.3f  (held to %s %.2f)  %s\n", what, value, comparison, limit, within ? "ok" : "OVER");
}
