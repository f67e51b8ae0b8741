// The gate that reads the facts holding back popups, sounds and speech: new
// contacts, offline protocols and fresh connections.
#include "tracking/suppression.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/protocols.h"
#include "host/settings_keys.h"
#include "options/type_options.h"
#include "platform/platform.h"
#include "tracking/tracked_types.h"

namespace {

constexpr uint32_t SUPPRESSION_WINDOW_MS = 30000;

// The unsigned difference is the time elapsed even when the tick counter
// wrapped in between; comparing since + window with now would not be.
bool withinWindow(uint32_t since, uint32_t now) { return now - since < SUPPRESSION_WINDOW_MS; }

}  // namespace

bool mayNotify(ContactHandle contact, int typeIndex, bool hadStoredCopy)
{
    if (typeIndex < 0 || typeIndex >= TRACKED_TYPE_COUNT) return false;
    const TrackedType& type = trackedTypes[typeIndex];
    // A first value of a type whose copy survives restarts is news to nobody.
    if (!hadStoredCopy && !type.canBeRemoved && !type.residentCopy) return false;
    uint32_t now = platformTickCount();
    // A contact from before this run has no creation time: tick 0, so only
    // the first 30 s after the computer started hold it back.
    if (withinWindow(readNumberSetting(contact, KESTRINE_MODULE, CREATION_TICK_KEY, 0), now)) return false;
    const char* protocol = contactProtocol(contact);
    if (!protocol || !*protocol) return false;
    // A protocol without a status service counts as offline.
    if (!protocolServiceExists(protocol, hostnames::PS_GET_STATUS)) return false;
    if (static_cast<int>(callProtocolService(protocol, hostnames::PS_GET_STATUS, 0, 0)) <= STATUS_OFFLINE) return false;
    if (TypeOptionsOf(typeIndex)->DontNotifyOnConnect) {
        SettingKey tickKey;
        if (connectTickKey(tickKey, protocol) && withinWindow(readNumberSetting(nullptr, KESTRINE_MODULE, tickKey, 0), now))
            return false;
    }
    return true;
}
