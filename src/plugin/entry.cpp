// The library's exports: the information record, the interface list, Load
// and Unload, and the Windows entry function.
#include "host/host_api.h"
#include "plugin/lifecycle.h"
#include "plugin/plugin_info.h"
#include "plugin/plugin_state.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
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

#if defined(_WIN32)
// The runtime's default handler of an escaped exception prints the demangled
// type first, which pulls the whole demangler into the DLL; no exception may
// leave the plug-in anyway, so an escaped one just ends the process.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/)
{
    plugin.moduleInstance = instance;
    return TRUE;
}
#endif
