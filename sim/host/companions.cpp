// The companion plug-ins of the simulated host. Each one, when present,
// offers its services and records what it was asked. The records they take
// are decoded where the plug-in uses them; the rest is recorded by name.
#include "host/sim_host.h"
#include "plugin/host_names.h"
#include "text_convert.h"

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

namespace {

std::string text(const char* value) { return value ? value : "(null)"; }

// Services whose records are not decoded yet: recorded by name with their arguments.
void addRecordingService(SimHost& host, const char* service, intptr_t result = 0)
{
    SimHost* h = &host;
    std::string name = service;
    host.services.create(name, [h, name, result](WParam w, LParam l) -> intptr_t {
        h->record("companion-call", {{"service", name}, {"w", std::to_string(w)}, {"l", std::to_string(l)}});
        return result;
    });
}

void addUpdater(SimHost& host)
{
    SimHost* h = &host;
    host.services.create(hostnames::UPDATER_REGISTER, [h](WParam, LParam l) -> intptr_t {
        auto* record = reinterpret_cast<const UpdaterRecord*>(l);
        if (!record) return 1;
        h->record("updater-register",
                  {{"size", std::to_string(record->cbSize)},
                   {"component", text(record->componentName)},
                   {"registration", text(record->registrationText)},
                   {"version", text(record->version)},
                   {"version-length", std::to_string(record->versionLength)},
                   {"prefix", text(record->versionPrefix)},
                   {"prefix-length", std::to_string(record->versionPrefixLength)},
                   {"first-url", record->firstUrl ? record->firstUrl : "null"},
                   {"version-url", text(record->versionPageUrl)},
                   {"download-url", text(record->downloadUrl)},
                   {"changelog-url", text(record->changelogUrl)}});
        return 0;
    });
}

void addDatabaseEditor(SimHost& host)
{
    SimHost* h = &host;
    host.services.create(hostnames::DBEDITOR_REGISTER_MODULE, [h](WParam w, LParam) -> intptr_t {
        h->record("dbeditor-register", {{"module", text(reinterpret_cast<const char*>(w))}});
        return 0;
    });
}

void addMetacontacts(SimHost& host)
{
    SimHost* h = &host;
    host.services.create(hostnames::META_GET_META, [h](WParam w, LParam) -> intptr_t {
        return reinterpret_cast<intptr_t>(h->metaOf(reinterpret_cast<ContactHandle>(w)));
    });
    host.services.create(hostnames::META_GET_MOST_ONLINE, [h](WParam w, LParam) -> intptr_t {
        return reinterpret_cast<intptr_t>(h->mostOnlineOf(reinterpret_cast<ContactHandle>(w)));
    });
    host.services.create(hostnames::META_GET_NUM_CONTACTS, [h](WParam w, LParam) -> intptr_t {
        return h->subcontactCount(reinterpret_cast<ContactHandle>(w));
    });
}

// Two client texts name the same program when they agree, without regard to
// case, up to the first digit; the answer is that common name.
const char* sameClients(const char* a, const char* b)
{
    static std::mutex mutex;
    static std::map<std::string, std::string> names;
    if (!a || !b) return nullptr;
    auto programName = [](const char* client) {
        std::string name;
        for (const char* p = client; *p && !std::isdigit(static_cast<unsigned char>(*p)); ++p) name += *p;
        while (!name.empty() && (name.back() == ' ' || name.back() == 'v')) name.pop_back();
        return name;
    };
    std::string nameA = programName(a), nameB = programName(b);
    if (nameA.empty() || nameA.size() != nameB.size()) return nullptr;
    for (size_t i = 0; i < nameA.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(nameA[i])) != std::tolower(static_cast<unsigned char>(nameB[i])))
            return nullptr;
    std::lock_guard<std::mutex> guard(mutex);
    return names.emplace(nameA, nameA).first->second.c_str();
}

void addFingerprint(SimHost& host)
{
    host.services.create(hostnames::FINGERPRINT_SAME_CLIENTS, [](WParam w, LParam l) -> intptr_t {
        return reinterpret_cast<intptr_t>(sameClients(reinterpret_cast<const char*>(w), reinterpret_cast<const char*>(l)));
    });
}

const char* const allCompanionServices[] = {
    hostnames::HE_REGISTER,        hostnames::HE_ADD_TO_HISTORY,     hostnames::HE_IS_ENABLED_TEMPLATE,
    hostnames::HE_GET_ICON,        hostnames::POPUP_ADD_WIDE,        hostnames::POPUP_ADD_NARROW,
    hostnames::POPUP_GET_PLUGIN_DATA, hostnames::SPEAK_REGISTER,     hostnames::SPEAK_SAY_EX,
    hostnames::SPEAK_SAY_WIDE,     hostnames::SPEAK_SAY,             hostnames::VARS_FORMAT_STRING_EX,
    hostnames::VARS_FORMAT_STRING, hostnames::VARS_FREE_MEMORY,      hostnames::META_GET_META,
    hostnames::META_GET_MOST_ONLINE, hostnames::META_GET_NUM_CONTACTS, hostnames::FINGERPRINT_SAME_CLIENTS,
    hostnames::UPDATER_REGISTER,   hostnames::DBEDITOR_REGISTER_MODULE,
};

}  // namespace

void installCompanions(SimHost& host, const CompanionSet& c)
{
    for (const char* service : allCompanionServices) host.services.remove(service);
    if (c.historyEvents) {
        addRecordingService(host, hostnames::HE_REGISTER);
        addRecordingService(host, hostnames::HE_ADD_TO_HISTORY);
        addRecordingService(host, hostnames::HE_IS_ENABLED_TEMPLATE, 1);
        addRecordingService(host, hostnames::HE_GET_ICON);
    }
    if (c.popupsWide) addRecordingService(host, hostnames::POPUP_ADD_WIDE);
    if (c.popupsNarrow) addRecordingService(host, hostnames::POPUP_ADD_NARROW);
    if (c.popupsWide || c.popupsNarrow) addRecordingService(host, hostnames::POPUP_GET_PLUGIN_DATA);
    if (c.speechRegister) addRecordingService(host, hostnames::SPEAK_REGISTER);
    if (c.speechSayEx) addRecordingService(host, hostnames::SPEAK_SAY_EX);
    if (c.speechSay) addRecordingService(host, hostnames::SPEAK_SAY);
    if (c.speechSayW) addRecordingService(host, hostnames::SPEAK_SAY_WIDE);
    if (c.variablesEx) addRecordingService(host, hostnames::VARS_FORMAT_STRING_EX);
    if (c.variables) addRecordingService(host, hostnames::VARS_FORMAT_STRING);
    if (c.variablesEx || c.variables) addRecordingService(host, hostnames::VARS_FREE_MEMORY);
    if (c.metacontacts) addMetacontacts(host);
    if (c.fingerprint) addFingerprint(host);
    if (c.updater) addUpdater(host);
    if (c.dbEditor) addDatabaseEditor(host);
}
