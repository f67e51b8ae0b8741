// The plug-in's five exports when the plug-in is linked into the program
// itself: the native simulator, the unit tests and the benchmarks.
#pragma once

#include "host/sim_host.h"

extern "C" {
PluginInfo* HOSTAPI MirandaPluginInfo(uint32_t);
PluginInfo* HOSTAPI MirandaPluginInfoEx(uint32_t);
const Uuid* HOSTAPI MirandaPluginInterfaces();
int HOSTAPI Load(PluginLink*);
int HOSTAPI Unload();
}

inline PluginExports linkedPluginExports()
{
    PluginExports exports;
    exports.info = MirandaPluginInfo;
    exports.infoEx = MirandaPluginInfoEx;
    exports.interfaces = MirandaPluginInterfaces;
    exports.load = Load;
    exports.unload = Unload;
    return exports;
}
