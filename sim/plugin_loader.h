// Finds the plug-in's five exports: in the native build they are linked into
// the simulator; in the Windows build they come from kestrineW.dll.
#pragma once

#include "host/sim_host.h"

#include <string>

// `path` names the library (Windows build; empty: kestrineW.dll beside the
// program). False, with a message in `error`, when it cannot be loaded.
bool loadPluginExports(const std::string& path, PluginExports& out, std::string& error);
// Lets go of the library, after the host's shutdown.
void unloadPluginLibrary();
