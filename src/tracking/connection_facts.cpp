// The facts of new contacts and fresh connections, recorded as the host
// reports them, each in a resident setting of the module.
#include "tracking/connection_facts.h"

#include "host/bindings.h"
#include "host/settings_keys.h"
#include "platform/platform.h"

#include <atomic>

namespace {

std::atomic<OwnStatusListener> ownStatusListener{nullptr};

bool isOnline(int status) { return status > STATUS_OFFLINE; }

}  // namespace

int HOSTAPI onContactAdded(WParam contact, LParam)
{
    if (contact) writeNumberSetting(reinterpret_cast<ContactHandle>(contact), KESTRINE_MODULE, CREATION_TICK_KEY, SETTING_DWORD, platformTickCount());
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
    if (OwnStatusListener listener = ownStatusListener.load()) listener(ack->module, lastStatus, newStatus);
    return 0;
}

void setOwnStatusListener(OwnStatusListener listener) { ownStatusListener.store(listener); }
