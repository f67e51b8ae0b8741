// Native build: the plug-in is linked into the simulator, so its exports are
// plain functions here.
#include "plugin_loader.h"

#include "linked_plugin.h"


bool loadPluginExports(const std::string&, PluginExports& out, std::string&)
{
    out = linkedPluginExports();
    return true;
}

void unloadPluginLibrary() {}
