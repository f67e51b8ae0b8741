// Thin wrappers over the host's link table and the interfaces fetched at
// load. Every call to the host from the plug-in goes through here.
#pragma once

#include "plugin/host_api.h"

extern MemoryManagerInterface mmi;
extern ListInterface listInterface;
extern UtfInterface utfInterface;

// Keeps the link table and fetches the memory-manager, UTF and list
// interfaces, in that order. An interface the host lacks stays zero-filled.
void bindHost(PluginLink* link);

intptr_t callService(const char* service, WParam wParam = 0, LParam lParam = 0);
bool serviceExists(const char* service);
HookHandle hookEvent(const char* event, EventHookFn hook);
void unhookEvent(HookHandle hook);
ServiceHandle createServiceParam(const char* service, ServiceParamFn fn, LParam extra);

// A byte setting's low byte, or `fallback` when the read fails.
int readByteSetting(ContactHandle contact, const char* module, const char* setting, int fallback);
// Marks "module/setting" as held in memory only ("DB/SetSettingResident").
void markSettingResident(const char* moduleSlashSetting);
