// Facts that hold back popups, sounds and speech, and the gate that reads
// them: new contacts, offline protocols and fresh connections. History and
// the log file are never held back here.
#include "calm/calm_rules.h"
#include "host/bindings.h"
#include "host/host_names.h"
#include "host/protocols.h"
#include "host/settings_keys.h"
#include "options/type_options.h"
#include "platform/platform.h"
#include "plugin/plugin_state.h"
#include "tracking/suppression.h"
#include "tracking/tracked_types.h"

namespace {

constexpr uint32_t SUPPRESSION_WINDOW_MS = 30000;

// The unsigned difference is the time elapsed even when the tick counter
// wrapped in between; comparing since + window with now would not be.
bool withinWindow(uint32_t since, uint32_t now) { return now - since < SUPPRESSION_WINDOW_MS; }

bool isOnline(int status) { return status > STATUS_OFFLINE; }

}  // namespace

int HOSTAPI onContactAdded(WParam contact, LParam)
{
    if (contact) writeNumberSetting(reinterpret_cast<ContactHandle>(contact), KESTRINE_MODULE, "CreationTickCount", SETTING_DWORD, platformTickCount());
    return 0;
}

int HOSTAPI onProtocolAck(WParam, LParam lParam)
{
    auto* ack = reinterpret_cast<const AckRecord*>(lParam);
    if (!ack || !ack->module || ack->type != ACKTYPE_STATUS || ack->result != ACKRESULT_SUCCESS) return 0;
    int newStatus = static_cast<int>(ack->lParam);
    // Both keys or nothing: a crossing recorded without its time would escape the window.
    SettingKey statusKey, tickKey;
    if (!lastStatusKey(statusKey, ack->module) || !connectTickKey(tickKey, ack->module)) return 0;
    int lastStatus = static_cast<int>(readNumberSetting(nullptr, KESTRINE_MODULE, statusKey, STATUS_OFFLINE));
    if (isOnline(newStatus) != isOnline(lastStatus)) writeNumberSetting(nullptr, KESTRINE_MODULE, tickKey, SETTING_DWORD, platformTickCount());
    writeNumberSetting(nullptr, KESTRINE_MODULE, statusKey, SETTING_WORD, static_cast<uint32_t>(newStatus) & 0xFFFF);
    // Back online: the digest of what was held, raised on the worker.
    calmOwnStatusChanged(ack->module, lastStatus, newStatus);
    return 0;
}

bool mayNotify(ContactHandle contact, int typeIndex, bool hadStoredCopy)
{
    if (typeIndex < 0 || typeIndex >= TRACKED_TYPE_COUNT) return false;
    const TrackedType& type = trackedTypes[typeIndex];
    // A first value of a type whose copy survives restarts is news to nobody.
    if (!hadStoredCopy && !type.canBeRemoved && !type.residentCopy) return false;
    uint32_t now = platformTickCount();
    // A contact from before this run has no creation time: tick 0, so only
    // the first 30 s after the computer started hold it back.
    if (withinWindow(readNumberSetting(contact, KESTRINE_MODULE, "CreationTickCount", 0), now)) return false;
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
