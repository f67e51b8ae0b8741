// Builders of Kestrine's settings keys: their parts joined by copies.
#include "host/settings_keys.h"

#include "host/narrow_text.h"

#include <initializer_list>

namespace {

// The key its text parts make; false, with the key left empty, when a part is
// missing or the key would not fit.
template <size_t Size>
bool joinKey(char (&key)[Size], std::initializer_list<const char*> parts)
{
    key[0] = 0;
    for (const char* part : parts)
        if (!part) return false;
    if (joinNarrow(key, Size, parts) < Size) return true;
    key[0] = 0;
    return false;
}

}  // namespace

bool storedCopyKey(SettingKey& key, const char* module, const char* setting)
{
    return joinKey(key, {module, "_", setting, "_Current"});
}

bool kindFlagKey(SettingKey& key, const char* typeName, const char* kindName)
{
    return joinKey(key, {typeName, "_", kindName, "_Enabled"});
}

bool protocolFlagKey(SettingKey& key, const char* typeName, const char* protocol)
{
    return joinKey(key, {typeName, "_", protocol, "Enabled"});
}

bool lastStatusKey(SettingKey& key, const char* protocol) { return joinKey(key, {protocol, "_LastStatus"}); }

bool connectTickKey(SettingKey& key, const char* protocol) { return joinKey(key, {protocol, "_OnOfflineTickCount"}); }

bool residentName(SettingKey& name, const char* key) { return joinKey(name, {KESTRINE_MODULE, "/", key}); }

bool optionKey(OptionKey& key, const char* typeName, const char* option) { return joinKey(key, {typeName, "_", option}); }

bool pluginOptionKey(OptionKey& key, const char* option) { return joinKey(key, {option}); }
