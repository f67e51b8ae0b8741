// The plug-in information record, the interface list and the version text.
#pragma once

#include "host/host_api.h"

extern PluginInfo pluginInfo;
extern const Uuid pluginInterfaces[3];  // two interfaces, then sixteen zero bytes

// The version as "a.b.c.d" into `out` (16 bytes hold the longest, 255.255.255.255).
void formatVersionText(uint32_t version, char (&out)[16]);
