// Native build: the plug-in is linked into the simulator, so its exports are
// plain functions here.
#include "plugin_loader.h"

extern "C" {
PluginInfo* MirandaPluginInfo(uint32_t);
PluginInfo* MirandaPluginInfoEx(uint32_t);
const Uuid* MirandaPluginInterfaces();
int Load(PluginLink*);
int Unload();
}

bool loadPluginExports(const std::string&, PluginExports& out, std::string&)
{
    out.info = MirandaPluginInfo;
    out.infoEx = MirandaPluginInfoEx;
    out.interfaces = MirandaPluginInterfaces;
    out.load = Load;
    out.unload = Unload;
    return true;
}

void unloadPluginLibrary() {}
