// The library's exports: the information record, the interface list, Load
// and Unload (the Windows entry function is in entry_win32.cpp).
#include "host/host_api.h"
#include "plugin/lifecycle.h"
#include "plugin/plugin_info.h"

#if defined(_WIN32)
#define KESTRINE_EXPORT extern "C" __declspec(dllexport)
#else
#define KESTRINE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

KESTRINE_EXPORT PluginInfo* HOSTAPI MirandaPluginInfo(uint32_t /*hostVersion*/)
{
    pluginInfo.cbSize = PLUGIN_INFO_SIZE;
    return &pluginInfo;
}

KESTRINE_EXPORT PluginInfo* HOSTAPI MirandaPluginInfoEx(uint32_t /*hostVersion*/)
{
    pluginInfo.cbSize = PLUGIN_INFO_EX_SIZE;
    return &pluginInfo;
}

KESTRINE_EXPORT const Uuid* HOSTAPI MirandaPluginInterfaces() { return pluginInterfaces; }

KESTRINE_EXPORT int HOSTAPI Load(PluginLink* link) { return loadPlugin(link); }

KESTRINE_EXPORT int HOSTAPI Unload() { return 0; }
