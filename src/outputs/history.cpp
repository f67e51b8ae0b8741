// History-event types and the entries written into a contact's history.
#include "outputs/history.h"

#include "outputs/registration_templates.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/narrow_text.h"
#include "host/plugin_facts.h"
#include "host/settings_keys.h"
#include "platform/platform.h"
#include "tracking/tracked_types.h"

#include <cstring>

namespace {

// Size of the buffer for the registered description; snprintf cuts a longer one short and still
// terminates it.
constexpr size_t DESCRIPTION_SIZE = 128;

// Two wordings for a change, then two for a removal: in each pair the first gives %s a line of its
// own, the second sets it in a sentence. These are printf formats, so %%old%% comes out as %old%,
// the variable name the history later fills in. Removals offer only the old value.
const RegistrationFormats historyFormats = {
    "Change\n%s\n%%old%%\tOld value\n%%new%%\tNew value",
    "Change\nchanged his/her %s to %%new%%\n%%old%%\tOld value\n%%new%%\tNew value",
    "Removal\n%s\n%%old%%\tOld value",
    "Removal\nremoved his/her %s\n%%old%%\tOld value",
};

}  // namespace

void registerHistoryEvent(int typeIndex)
{
    const TrackedType& type = trackedTypes[typeIndex];
    char changeTemplate[REGISTRATION_TEMPLATE_SIZE], removalTemplate[REGISTRATION_TEMPLATE_SIZE];
    int templateCount = formatRegistrationTemplates(typeIndex, historyFormats, changeTemplate, removalTemplate);
    char description[DESCRIPTION_SIZE];
    joinNarrow(description, sizeof description, {type.description, " Change"});
    const char* templates[2] = {changeTemplate, removalTemplate};

    void* icon = platformLoadSmallIcon(pluginInstance(), type.iconId);
    if (serviceExists(hostnames::HE_REGISTER)) {
        HistoryEventType record;
        std::memset(&record, 0, sizeof record);
        record.cbSize = sizeof record;
        record.module = KESTRINE_MODULE;
        record.name = type.name;
        record.description = description;
        record.eventType = type.eventType;
        record.defaultIcon = icon;
        record.flags = type.historyFlags | HISTORY_TYPE_FLAGS;
        record.templates = templates;
        record.templateCount = templateCount;
        callService(hostnames::HE_REGISTER, reinterpret_cast<WParam>(&record), 0);
    }
    platformDestroyIcon(icon);
}

void addHistoryEvent(ContactHandle contact, uint16_t eventType, int templateNumber, const char16_t* const* variables,
                     int variableCount)
{
    // Without the history service the entry is dropped silently; the caller gets no result either
    // way.
    if (!serviceExists(hostnames::HE_ADD_TO_HISTORY)) return;
    HistoryEventEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.cbSize = sizeof entry;
    entry.contact = contact;
    entry.eventType = eventType;
    entry.templateNumber = templateNumber;
    // Borrowed from the caller: dispatch frees the list once its outputs have run.
    entry.variables = variables;
    entry.variableCount = variableCount;
    entry.flags = HISTORY_EVENT_FLAGS;
    callService(hostnames::HE_ADD_TO_HISTORY, reinterpret_cast<WParam>(&entry), 0);
}

bool isTemplateEnabled(uint16_t eventType, int templateNumber)
{
    // Asked without testing for the service first; the host's answer for a
    // missing companion is nonzero too, and means no template is enabled.
    intptr_t answer = callService(hostnames::HE_IS_ENABLED_TEMPLATE, eventType, templateNumber);
    return answer != 0 && answer != HOST_SERVICE_NOT_FOUND;
}

void* getHistoryEventIcon(uint16_t eventType)
{
    // The test matters because a missing service answers with a nonzero code, which the cast below
    // would turn into a bogus icon pointer.
    if (!serviceExists(hostnames::HE_GET_ICON)) return nullptr;
    return reinterpret_cast<void*>(callService(hostnames::HE_GET_ICON, eventType, 0));
}

// Icons obtained from the history service go back through the host's release service, unlike the
// icon registerHistoryEvent loads itself and destroys directly.
void releaseHistoryEventIcon(void* icon) { callService(hostnames::ICON_RELEASE, reinterpret_cast<WParam>(icon), 0); }

// Same as getHistoryEventIcon, but by position in the type table; `typeIndex` must be a valid
// index, and null still means no history service.
void* fetchHistoryEventIcon(int typeIndex) { return getHistoryEventIcon(trackedTypes[typeIndex].eventType); }
