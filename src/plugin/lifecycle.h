// Start-up in two phases (Load, then the modules-loaded event) and the
// teardown at pre-shutdown. All three run on the host's main thread.
#pragma once

#include "host/host_api.h"

// Load: binds to the host, reads the plug-in-wide flags, registers what needs
// only the host and hooks the six events. Always 0; tracking is still off.
int loadPlugin(PluginLink* link);

int HOSTAPI onModulesLoaded(WParam, LParam);
int HOSTAPI onPreShutdown(WParam, LParam);
