// Builders of Kestrine's settings keys.
#include "host/settings_keys.h"

#include <cstdio>
#include <initializer_list>

namespace {

// The key `format` makes of its text parts; false, with the key left empty,
// when a part is missing or the key would not fit.
template <size_t Size, typename... Parts>
bool formatKey(char (&key)[Size], const char* format, Parts... parts)
{
    key[0] = 0;
    for (const char* part : {parts...})
        if (!part) return false;
    int written = std::snprintf(key, sizeof key, format, parts...);
    if (written >= 0 && static_cast<size_t>(written) < sizeof key) return true;
    key[0] = 0;
    return false;
}

}  // namespace

bool storedCopyKey(SettingKey& key, const char* module, const char* setting)
{
    return formatKey(key, "%s_%s_Current", module, setting);
}

bool kindFlagKey(SettingKey& key, const char* typeName, const char* kindName)
{
    return formatKey(key, "%s_%s_Enabled", typeName, kindName);
}

bool protocolFlagKey(SettingKey& key, const char* typeName, const char* protocol)
{
    return formatKey(key, "%s_%sEnabled", typeName, protocol);
}

bool lastStatusKey(SettingKey& key, const char* protocol) { return formatKey(key, "%s_LastStatus", protocol); }

bool connectTickKey(SettingKey& key, const char* protocol) { return formatKey(key, "%s_OnOfflineTickCount", protocol); }

bool residentName(SettingKey& name, const char* key) { return formatKey(name, "%s/%s", KESTRINE_MODULE, key); }

bool optionKey(OptionKey& key, const char* typeName, const char* option)
{
    return formatKey(key, "%s_%s", typeName, option);
}

bool pluginOptionKey(OptionKey& key, const char* option) { return formatKey(key, "%s", option); }
