// Bindings to the host: the kept link table and the fetched interfaces.
#include "host/bindings.h"

#include "host/host_names.h"
#include "host/translation_guard.h"

#include <cstring>

// Carries the plug-in's calls to the host: it keeps the pointer to the host's link table, and each
// wrapper checks that pointer and the table entry it needs before calling through. bindHost has to
// run first; until then callService answers 0, serviceExists false, and the hook and service
// creators null. The settings helpers are built on callService: they pack a contact, module and
// setting into the host's structures, and the readers hand back what the host allocated. The
// interfaces below are shared globals whose function pointers may be null.
MemoryManagerInterface mmi;
ListInterface listInterface;
UtfInterface utfInterface;

namespace {

PluginLink* hostLink = nullptr;  // from Load to the library's unload

template <typename Interface>
void fetchInterface(const char* service, Interface& out, int size)
{
    // The size goes in before the call, so the host can tell how large a structure it is filling.
    std::memset(&out, 0, sizeof out);
    out.cbSize = size;
    if (callService(service, 0, reinterpret_cast<LParam>(&out)) != 0) {
        // A failed call may have written part of the structure, so it is cleared again. The size
        // stays set either way, so test the function pointer you need, not the size, to learn
        // whether an interface is there.
        std::memset(&out, 0, sizeof out);
        out.cbSize = size;
    }
}

}  // namespace

void bindHost(PluginLink* link)
{
    // Must come before the fetches: they go through callService, which without the link answers 0,
    // and fetchInterface would take that for success and leave the interfaces empty.
    hostLink = link;
    fetchInterface(hostnames::GET_MMI, mmi, 60);
    fetchInterface(hostnames::GET_UTFI, utfInterface, 28);
    fetchInterface(hostnames::GET_LI, listInterface, 40);
}

intptr_t callService(const char* service, WParam wParam, LParam lParam)
{
    if (!hostLink || !hostLink->callService) return 0;
    return hostLink->callService(service, wParam, lParam);
}

bool serviceExists(const char* service)
{
    return hostLink && hostLink->serviceExists && hostLink->serviceExists(service) != 0;
}

HookHandle hookEvent(const char* event, EventHookFn hook)
{
    if (!hostLink || !hostLink->hookEvent) return nullptr;
    return hostLink->hookEvent(event, hook);
}

void unhookEvent(HookHandle hook)
{
    // A null handle is ignored, so what hookEvent returned can be passed here even when hooking
    // failed.
    if (hook && hostLink && hostLink->unhookEvent) hostLink->unhookEvent(hook);
}

ServiceHandle createServiceParam(const char* service, ServiceParamFn fn, LParam extra)
{
    if (!hostLink || !hostLink->createServiceParam) return nullptr;
    return hostLink->createServiceParam(service, fn, extra);
}

namespace {

// True when the setting holds a number; its low bits in `out`.
bool readNumber(ContactHandle contact, const char* module, const char* setting, uint32_t& out)
{
    SettingValue value;
    std::memset(&value, 0, sizeof value);
    SettingRead read = {module, setting, &value};
    if (callService(hostnames::DB_GET_SETTING, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(&read)) != 0)
        return false;
    // Kept as a flag instead of returning from the switch, so that a text or blob still reaches
    // the free call below. `out` is left untouched for those.
    bool isNumber = true;
    switch (value.type) {
    case SETTING_BYTE: out = value.bVal; break;
    case SETTING_WORD: out = value.wVal; break;
    case SETTING_DWORD: out = value.dVal; break;
    default: isNumber = false; break;
    }
    // A text or blob was allocated by the host; it goes back to the host.
    callService(hostnames::DB_FREE_VARIANT, 0, reinterpret_cast<LParam>(&value));
    return isNumber;
}

}  // namespace

uint32_t readNumberSetting(ContactHandle contact, const char* module, const char* setting, uint32_t fallback)
{
    uint32_t number = 0;
    return readNumber(contact, module, setting, number) ? number : fallback;
}

int readByteSetting(ContactHandle contact, const char* module, const char* setting, int fallback)
{
    uint32_t number = 0;
    // The mask keeps a found number within 0 to 255: a stored word 258 (0x0102) reads as 2. A
    // negative fallback therefore can't be confused with a stored value.
    return readNumber(contact, module, setting, number) ? static_cast<int>(number & 0xFF) : fallback;
}

void writeSetting(ContactHandle contact, const char* module, const char* setting, const SettingValue& value)
{
    SettingWrite write;
    std::memset(&write, 0, sizeof write);
    write.module = module;
    write.setting = setting;
    write.value = value;
    callService(hostnames::DB_WRITE_SETTING, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(&write));
}

void writeNumberSetting(ContactHandle contact, const char* module, const char* setting, uint8_t type, uint32_t number)
{
    SettingValue value;
    std::memset(&value, 0, sizeof value);
    value.type = type;
    // The number is cut to the width without a check: 300 written as a byte is stored as 44. Any
    // type other than byte or word fills the double word.
    if (type == SETTING_BYTE) value.bVal = static_cast<uint8_t>(number);
    else if (type == SETTING_WORD) value.wVal = static_cast<uint16_t>(number);
    else value.dVal = number;
    writeSetting(contact, module, setting, value);
}

void deleteSetting(ContactHandle contact, const char* module, const char* setting)
{
    SettingName name = {module, setting};
    callService(hostnames::DB_DELETE_SETTING, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(&name));
}

void markSettingResident(const char* moduleSlashSetting)
{
    callService(hostnames::DB_SET_RESIDENT, 1, reinterpret_cast<LParam>(moduleSlashSetting));
}

char16_t* readSettingWide(ContactHandle contact, const char* module, const char* setting)
{
    if (!module || !setting || !mmi.wstrdup) return nullptr;
    SettingValue value;
    std::memset(&value, 0, sizeof value);
    // Asks for wide text, but the answer's own type decides below how it is converted.
    value.type = SETTING_WIDE;
    SettingRead read = {module, setting, &value};
    if (callService(hostnames::DB_GET_SETTING_STR, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(&read)) != 0)
        return nullptr;
    char16_t* copy = nullptr;
    switch (value.type) {
    case SETTING_WIDE: copy = value.pwszVal ? mmi.wstrdup(value.pwszVal) : nullptr; break;
    case SETTING_ANSI: copy = value.pszVal && mmi.a2u ? mmi.a2u(value.pszVal) : nullptr; break;
    case SETTING_UTF8: copy = value.pszVal && mmi.a2uCodePage ? mmi.a2uCodePage(65001, value.pszVal) : nullptr; break;
    default: break;
    }
    // Only after the copy is made, since the value's text belongs to the host and is gone after
    // this. It also runs when no converter was available and the copy is null.
    callService(hostnames::DB_FREE_VARIANT, 0, reinterpret_cast<LParam>(&value));
    return copy;
}

char16_t* copySettingText(ContactHandle contact, const char* module, const char* setting)
{
    char16_t* copy = readSettingWide(contact, module, setting);
    if (copy && *copy) return copy;
    // An empty text is still an allocation of its own, released before the placeholder takes its
    // place. The caller frees either result the same way.
    if (copy) mmi.free(copy);
    return mmi.wstrdup ? mmi.wstrdup(translateWide(u"<empty>")) : nullptr;
}
