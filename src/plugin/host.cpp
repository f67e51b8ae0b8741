// Bindings to the host: the kept link table and the fetched interfaces.
#include "plugin/host.h"

#include "plugin/host_names.h"
#include "plugin/plugin_state.h"

#include <cstring>

MemoryManagerInterface mmi;
ListInterface listInterface;
UtfInterface utfInterface;

namespace {

template <typename Interface>
void fetchInterface(const char* service, Interface& out, int size)
{
    std::memset(&out, 0, sizeof out);
    out.cbSize = size;
    if (callService(service, 0, reinterpret_cast<LParam>(&out)) != 0) {
        std::memset(&out, 0, sizeof out);
        out.cbSize = size;
    }
}

}  // namespace

void bindHost(PluginLink* link)
{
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
    if (hook && plugin.link && plugin.link->unhookEvent) plugin.link->unhookEvent(hook);
}

ServiceHandle createServiceParam(const char* service, ServiceParamFn fn, LParam extra)
{
    if (!plugin.link || !plugin.link->createServiceParam) return nullptr;
    return plugin.link->createServiceParam(service, fn, extra);
}

int readByteSetting(ContactHandle contact, const char* module, const char* setting, int fallback)
{
    SettingValue value;
    std::memset(&value, 0, sizeof value);
    SettingRead read = {module, setting, &value};
    if (callService(hostnames::DB_GET_SETTING, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(&read)) != 0)
        return fallback;
    int result = fallback;
    switch (value.type) {
    case SETTING_BYTE: result = value.bVal; break;
    case SETTING_WORD: result = value.wVal & 0xFF; break;
    case SETTING_DWORD: result = static_cast<int>(value.dVal & 0xFF); break;
    default: break;
    }
    callService(hostnames::DB_FREE_VARIANT, 0, reinterpret_cast<LParam>(&value));
    return result;
}

void markSettingResident(const char* moduleSlashSetting)
{
    callService(hostnames::DB_SET_RESIDENT, 1, reinterpret_cast<LParam>(moduleSlashSetting));
}
