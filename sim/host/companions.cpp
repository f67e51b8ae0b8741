// The companion plug-ins of the simulated host. Each one, when present,
// offers its services and records what it was asked, its records decoded.
// Popups and speech have files of their own.
#include "host/companion_api.h"
#include "host/host_names.h"
#include "host/memory.h"
#include "host/sim_host.h"
#include "text_convert.h"

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Fills the simulated host's service table with the services of the chosen companion plug-ins and
// writes what callers pass to them into the host's transcript. installCompanions is the way in: it
// first removes each name in allCompanionServices and then has the add functions create the
// services the set asks for, so a later call replaces the earlier set. A request arrives as two
// integers, which a service turns back into a record, a handle or a text. Null texts become
// "(null)", so a record with gaps can still be written down.
std::string text(const char* value) { return value ? value : "(null)"; }

std::string wideText(const char16_t* value) { return value ? simUtf16ToUtf8(std::u16string(value, simWideLength(value))) : "(null)"; }

// The variable list as fields: var.old="...", var.new="...", ...
void addVariableFields(std::vector<std::pair<std::string, std::string>>& fields, const char16_t* const* variables,
                       int count)
{
    // Names and values alternate, so count is the number of entries, not of pairs. An unpaired
    // last entry is dropped: with count 5 the pairs at 0 and 2 are added and entry 4 is ignored. A
    // null list adds nothing.
    for (int i = 0; variables && i + 1 < count; i += 2)
        fields.emplace_back("var." + wideText(variables[i]), wideText(variables[i + 1]));
}

void addHistoryEvents(SimHost& host)
{
    // The services outlive this function, so each lambda keeps its own copy of this pointer. The
    // host must therefore live as long as its services can be called.
    SimHost* h = &host;
    host.services.create(hostnames::HE_REGISTER, [h](WParam w, LParam) -> intptr_t {
        auto* record = reinterpret_cast<const HistoryEventType*>(w);
        // A null record is answered with 1 and leaves nothing in the transcript; 0 means it was
        // recorded.
        if (!record) return 1;
        // cbSize is recorded rather than compared, unlike in the variables services, so the
        // transcript shows what the caller put there. Flags are written in hexadecimal: 18 appears
        // as 0x12.
        std::vector<std::pair<std::string, std::string>> fields = {
            {"size", std::to_string(record->cbSize)},
            {"module", text(record->module)},
            {"name", text(record->name)},
            {"description", text(record->description)},
            {"event-type", std::to_string(record->eventType)},
            {"flags", "0x" + [&] { char b[16]; std::snprintf(b, sizeof b, "%x", record->flags); return std::string(b); }()},
            {"icon", record->defaultIcon ? "yes" : "no"},
            {"templates", std::to_string(record->templateCount)}};
        // A null array adds no template fields, although the "templates" field above still shows
        // the count the caller gave.
        for (int i = 0; record->templates && i < record->templateCount; ++i)
            fields.emplace_back("template" + std::to_string(i), text(record->templates[i]));
        h->record("history-register", fields);
        return 0;
    });
    host.services.create(hostnames::HE_ADD_TO_HISTORY, [h](WParam w, LParam) -> intptr_t {
        auto* entry = reinterpret_cast<const HistoryEventEntry*>(w);
        if (!entry) return 1;
        std::vector<std::pair<std::string, std::string>> fields = {
            {"contact", h->nameOf(entry->contact)},
            {"event-type", std::to_string(entry->eventType)},
            {"template", std::to_string(entry->templateNumber)},
            {"flags", std::to_string(entry->flags)},
            {"count", std::to_string(entry->variableCount)}};
        addVariableFields(fields, entry->variables, entry->variableCount);
        h->record("history-event", fields);
        return 0;
    });
    host.services.create(hostnames::HE_IS_ENABLED_TEMPLATE, [h](WParam w, LParam l) -> intptr_t {
        return h->isHistoryTemplateEnabled(static_cast<int>(w), static_cast<int>(l)) ? 1 : 0;
    });
    // Icons are stand-in handles, one per event type, so a caller can tell them apart.
    host.services.create(hostnames::HE_GET_ICON, [](WParam w, LParam) -> intptr_t { return 0x10000 + static_cast<intptr_t>(w); });
}

// Replaces %name% by the value of the first variable called name, and
// %contact% by the display name, so the transcript shows the companion's own
// expansion. One pass from left to right: what a value brings in is never
// expanded again, so a value holding references cannot make the text grow
// without end.
std::u16string expandLikeVariables(SimHost& host, const char16_t* format, ContactHandle contact,
                                   const char16_t* const* variables, int count)
{
    // A null format counts as empty text, so the result is empty too.
    const std::u16string in = format ? std::u16string(format, simWideLength(format)) : std::u16string();
    // The caller's list is searched before the built-in name, so a variable called "contact" takes
    // the place of the display name. The first usable pair wins; a pair with a null name or value
    // is passed over.
    auto valueOf = [&](const std::u16string& name, std::u16string& value) {
        for (int i = 0; variables && i + 1 < count; i += 2)
            if (variables[i] && variables[i + 1] && name == std::u16string(variables[i], simWideLength(variables[i]))) {
                value.assign(variables[i + 1], simWideLength(variables[i + 1]));
                return true;
            }
        // False tells the loop below that the reference is unknown, and its text then stays in the
        // output as written.
        if (name != u"contact") return false;
        value = simUtf8ToUtf16(host.displayName(contact));
        return true;
    };
    std::u16string out, value;
    for (size_t at = 0; at < in.size(); ++at) {
        // With name = Ann, "50% of %name%" gives "50% of Ann": the first sign pairs with the
        // second, but " of " is no variable, so only that one sign is copied. The scan then meets
        // the second sign again and expands %name%. In "%%" the name would be empty, so both signs
        // are copied.
        size_t close = in[at] == u'%' ? in.find(u'%', at + 1) : std::u16string::npos;
        if (close != std::u16string::npos && close > at + 1 && valueOf(in.substr(at + 1, close - at - 1), value)) {
            out += value;
            // This moves to the closing sign, and the loop's own increment steps past it. Without
            // it the name and its closing sign would be copied after the value.
            at = close;
        } else {
            out += in[at];
        }
    }
    return out;
}

void addVariables(SimHost& host, bool ex, bool plain)
{
    SimHost* h = &host;
    if (ex)
        host.services.create(hostnames::VARS_FORMAT_STRING_EX, [h](WParam w, LParam) -> intptr_t {
            auto* record = reinterpret_cast<const VariablesFormatEx*>(w);
            // The size must match exactly before other fields are read. A mismatch returns 0,
            // which the caller sees as a null text, and nothing is recorded.
            if (!record || record->cbSize != static_cast<int>(sizeof(VariablesFormatEx))) return 0;
            std::u16string result =
                expandLikeVariables(*h, record->format, record->contact, record->variables, record->variableEntryCount);
            h->record("variables-format-ex", {{"format", wideText(record->format)}, {"result", simUtf16ToUtf8(result)}});
            // The local result ends with this call, so the caller receives a copy from simmemory
            // and gives it back through VARS_FREE_MEMORY.
            return reinterpret_cast<intptr_t>(simmemory::duplicate(result));
        });
    if (plain)
        host.services.create(hostnames::VARS_FORMAT_STRING, [h](WParam w, LParam) -> intptr_t {
            auto* record = reinterpret_cast<const VariablesFormat*>(w);
            if (!record || record->cbSize != static_cast<int>(sizeof(VariablesFormat))) return 0;
            // This record is expanded without a variable list, so %contact% is the one reference
            // that can be replaced.
            std::u16string result = expandLikeVariables(*h, record->format, record->contact, nullptr, 0);
            h->record("variables-format", {{"format", wideText(record->format)}, {"result", simUtf16ToUtf8(result)}});
            return reinterpret_cast<intptr_t>(simmemory::duplicate(result));
        });
    // Created whichever format service is present, because both return texts that have to be
    // released here.
    host.services.create(hostnames::VARS_FREE_MEMORY, [](WParam w, LParam) -> intptr_t {
        simmemory::release(reinterpret_cast<void*>(w));
        return 0;
    });
}

void addUpdater(SimHost& host)
{
    SimHost* h = &host;
    host.services.create(hostnames::UPDATER_REGISTER, [h](WParam, LParam l) -> intptr_t {
        // The record comes in the second parameter here; the history and variables services take
        // theirs in the first.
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
        // The first parameter is the module name itself, not a record. A null name is still
        // recorded, as "(null)".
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
    // The mutex guards the map of names, since calls may come from several threads. The map is
    // static because callers receive bare pointers into it: its entries are never erased and a
    // std::map does not move them, so those pointers stay valid after the call.
    static std::mutex mutex;
    static std::map<std::string, std::string> names;
    if (!a || !b) return nullptr;
    // Cuts the text at its first digit and then strips trailing spaces and the "v" of a version.
    // "Foo v1.2" is cut to "Foo v" and ends as "Foo", which matches the "foo" taken from "foo 2".
    auto programName = [](const char* client) {
        std::string name;
        for (const char* p = client; *p && !std::isdigit(static_cast<unsigned char>(*p)); ++p) name += *p;
        while (!name.empty() && (name.back() == ' ' || name.back() == 'v')) name.pop_back();
        return name;
    };
    std::string nameA = programName(a), nameB = programName(b);
    // A text that starts with a digit has no program name and matches nothing. Testing nameA is
    // enough, as an empty nameB then fails the size comparison.
    if (nameA.empty() || nameA.size() != nameB.size()) return nullptr;
    for (size_t i = 0; i < nameA.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(nameA[i])) != std::tolower(static_cast<unsigned char>(nameB[i])))
            return nullptr;
    std::lock_guard<std::mutex> guard(mutex);
    // The spelling of the first argument is returned, so "Foo 1" with "foo 2" answers "Foo".
    // emplace keeps an existing entry, so the same spelling gives the same pointer again.
    return names.emplace(nameA, nameA).first->second.c_str();
}

void addFingerprint(SimHost& host)
{
    host.services.create(hostnames::FINGERPRINT_SAME_CLIENTS, [](WParam w, LParam l) -> intptr_t {
        return reinterpret_cast<intptr_t>(sameClients(reinterpret_cast<const char*>(w), reinterpret_cast<const char*>(l)));
    });
}

// A service that a companion creates must be listed here as well; otherwise it would survive a
// change to a set without that companion.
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
    if (c.historyEvents) addHistoryEvents(host);
    if (c.popupsWide || c.popupsNarrow) addPopupCompanion(host, c.popupsWide, c.popupsNarrow);
    // Called whatever the set holds, and given the whole set rather than single flags.
    addSpeechCompanion(host, c);
    if (c.variablesEx || c.variables) addVariables(host, c.variablesEx, c.variables);
    if (c.metacontacts) addMetacontacts(host);
    if (c.fingerprint) addFingerprint(host);
    if (c.updater) addUpdater(host);
    if (c.dbEditor) addDatabaseEditor(host);
}
