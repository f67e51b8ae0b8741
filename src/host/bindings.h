// Thin wrappers over the host's link table and the interfaces fetched at
// load. Every call to the host from the plug-in goes through here.
#pragma once

#include "host/host_api.h"

extern MemoryManagerInterface mmi;
extern ListInterface listInterface;
extern UtfInterface utfInterface;

// Keeps the link table and fetches the memory-manager, UTF and list
// interfaces, in that order. An interface the host lacks stays zero-filled.
void bindHost(PluginLink* link);

intptr_t callService(const char* service, WParam wParam = 0, LParam lParam = 0);
bool serviceExists(const char* service);
// A service's answer that is a pointer or a handle. The host's answer for a
// service that does not exist is no pointer, so it comes back as null.
template <typename T>
T* callServiceForPointer(const char* service, WParam wParam = 0, LParam lParam = 0)
{
    intptr_t result = callService(service, wParam, lParam);
    return result == HOST_SERVICE_NOT_FOUND ? nullptr : reinterpret_cast<T*>(result);
}
HookHandle hookEvent(const char* event, EventHookFn hook);
void unhookEvent(HookHandle hook);
ServiceHandle createServiceParam(const char* service, ServiceParamFn fn, LParam extra);

// The low bits of a stored number (byte, word or double word), or `fallback`
// when the setting is missing or holds something else (a text, a blob).
uint32_t readNumberSetting(ContactHandle contact, const char* module, const char* setting, uint32_t fallback);
// A setting's low byte, or `fallback` when it holds no number.
int readByteSetting(ContactHandle contact, const char* module, const char* setting, int fallback);
// "DB/Contact/WriteSetting"; the value's texts are copied by the host.
void writeSetting(ContactHandle contact, const char* module, const char* setting, const SettingValue& value);
// A number with the given width: SETTING_BYTE, SETTING_WORD or SETTING_DWORD.
void writeNumberSetting(ContactHandle contact, const char* module, const char* setting, uint8_t type, uint32_t number);
void deleteSetting(ContactHandle contact, const char* module, const char* setting);
// Marks "module/setting" as held in memory only ("DB/SetSettingResident").
void markSettingResident(const char* moduleSlashSetting);

// The setting as a new wide text of the host's memory manager (free with
// mmi.free), converting UTF-8 and ANSI forms; null when missing, not text,
// or when the host has no memory manager.
char16_t* readSettingWide(ContactHandle contact, const char* module, const char* setting);
// A new copy (host memory manager) of the setting as wide text, or of the
// translated "<empty>" when it is missing or empty; null only when the host
// has no memory to give.
char16_t* copySettingText(ContactHandle contact, const char* module, const char* setting);
