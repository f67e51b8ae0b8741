// Bindings to the host: the kept link table and the fetched interfaces.
#include "plugin/host.h"

#include "plugin/host_names.h"
#include "plugin/plugin_state.h"

#include <cstring>

// Forwards calls to the host through the link table that bindHost stores in the plug-in state, and
// gives back 0, null or false while that table or the needed entry is missing. The settings
// helpers pack their arguments into records on the stack and hand the address to callService, so a
// record lives only for the call. The three interface records below are filled by bindHost.
MemoryManagerInterface mmi;
ListInterface listInterface;
UtfInterface utfInterface;

namespace {

template <typename Interface>
void fetchInterface(const char* service, Interface& out, int size)
{
    // Without a link callService returns 0, which passes for success here; this first clear is
    // what keeps the record's pointers null in that case.
    std::memset(&out, 0, sizeof out);
    out.cbSize = size;
    if (callService(service, 0, reinterpret_cast<LParam>(&out)) != 0) {
        // A failed call may have filled part of the record, so it is wiped again. cbSize is set
        // either way and does not tell whether the fetch worked; test the function pointer
        // instead.
        std::memset(&out, 0, sizeof out);
        out.cbSize = size;
    }
}

}  // namespace

void bindHost(PluginLink* link)
{
    // Must come first: the fetches below go through callService, which reads plugin.link.
    plugin.link = link;
    fetchInterface(hostnames::GET_MMI, mmi, 60);
    fetchInterface(hostnames::GET_UTFI, utfInterface, 28);
    fetchInterface(hostnames::GET_LI, listInterface, 40);
}

intptr_t callService(const char* service, WParam wParam, LParam lParam)
{
    if (!plugin.link || !plugin.link->callService) return 0;
    return plugin.link->callService(service, wParam, lParam);
}

bool serviceExists(const char* service)
{
    return plugin.link && plugin.link->serviceExists && plugin.link->serviceExists(service) != 0;
}

HookHandle hookEvent(const char* event, EventHookFn hook)
{
    if (!plugin.link || !plugin.link->hookEvent) return nullptr;
    return plugin.link->hookEvent(event, hook);
}

void unhookEvent(HookHandle hook)
{
    // A null hook is skipped, so the result of a failed hookEvent can be passed here unchecked.
    if (hook && plugin.link && plugin.link->unhookEvent) plugin.link->unhookEvent(hook);
}

ServiceHandle createServiceParam(const char* service, ServiceParamFn fn, LParam extra)
{
    if (!plugin.link || !plugin.link->createServiceParam) return nullptr;
    return plugin.link->createServiceParam(service, fn, extra);
}

namespace {

// True when the setting holds a number; its low bits in `out`.
bool readNumber(ContactHandle contact, const char* module, const char* setting, uint32_t& out)
{
    SettingValue value;
    std::memset(&value, 0, sizeof value);
    SettingRead read = {module, setting, &value};
    if (callService(hostnames::DB_GET_SETTING, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(&read)) != 0)
        return false;
    // A value of another type must not return early, because the release below has to run for it
    // too.
    bool isNumber = true;
    switch (value.type) {
    case SETTING_BYTE: out = value.bVal; break;
    case SETTING_WORD: out = value.wVal; break;
    case SETTING_DWORD: out = value.dVal; break;
    default: isNumber = false; break;
    }
    // A text or blob was allocated by the host; it goes back to the host.
    callService(hostnames::DB_FREE_VARIANT, 0, reinterpret_cast<LParam>(&value));
    return isNumber;
}

}  // namespace

uint32_t readNumberSetting(ContactHandle contact, const char* module, const char* setting, uint32_t fallback)
{
    uint32_t number = 0;
    return readNumber(contact, module, setting, number) ? number : fallback;
}

int readByteSetting(ContactHandle contact, const char* module, const char* setting, int fallback)
{
    uint32_t number = 0;
    // Wider numbers are cut, not refused: a stored word of 300 reads as 44.
    return readNumber(contact, module, setting, number) ? static_cast<int>(number & 0xFF) : fallback;
}

void writeSetting(ContactHandle contact, const char* module, const char* setting, const SettingValue& value)
{
    SettingWrite write;
    std::memset(&write, 0, sizeof write);
    write.module = module;
    write.setting = setting;
    // Copies the struct only; a text it points to must stay valid until the call returns.
    write.value = value;
    callService(hostnames::DB_WRITE_SETTING, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(&write));
}

void writeNumberSetting(ContactHandle contact, const char* module, const char* setting, uint8_t type, uint32_t number)
{
    SettingValue value;
    std::memset(&value, 0, sizeof value);
    value.type = type;
    // The number is narrowed to the type: 70000 written as a word becomes 4464.
    if (type == SETTING_BYTE) value.bVal = static_cast<uint8_t>(number);
    else if (type == SETTING_WORD) value.wVal = static_cast<uint16_t>(number);
    else value.dVal = number;
    writeSetting(contact, module, setting, value);
}

void deleteSetting(ContactHandle contact, const char* module, const char* setting)
{
    SettingName name = {module, setting};
    callService(hostnames::DB_DELETE_SETTING, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(&name));
}

void markSettingResident(const char* moduleSlashSetting)
{
    callService(hostnames::DB_SET_RESIDENT, 1, reinterpret_cast<LParam>(moduleSlashSetting));
}
