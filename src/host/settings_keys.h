// The keys of Kestrine's own settings, each built from its one fixed format
// into a buffer of its fixed size. Every builder answers whether the key fit:
// a key cut to size would name another setting, so a caller that gets false
// reads and writes nothing under it (the key is then left empty).
#pragma once

#include <cstddef>

// The database module that holds every Kestrine setting.
constexpr const char KESTRINE_MODULE[] = "Kestrine";

// "CreationTickCount", per contact (double word, resident): the tick count
// when the contact was added to the database.
constexpr const char CREATION_TICK_KEY[] = "CreationTickCount";

constexpr size_t SETTING_KEY_SIZE = 256;  // bytes, terminator included
typedef char SettingKey[SETTING_KEY_SIZE];

// "%s_%s_Current": the stored copy of the last value seen of a watched setting.
bool storedCopyKey(SettingKey& key, const char* module, const char* setting);
// "%s_%s_Enabled": one output of one type for a contact.
bool kindFlagKey(SettingKey& key, const char* typeName, const char* kindName);
// "%s_%sEnabled": one type for the contacts of a protocol.
bool protocolFlagKey(SettingKey& key, const char* typeName, const char* protocol);
// "%s_LastStatus": the last status a protocol acknowledged.
bool lastStatusKey(SettingKey& key, const char* protocol);
// "%s_OnOfflineTickCount": when a protocol last crossed between offline and online.
bool connectTickKey(SettingKey& key, const char* protocol);
// "Kestrine/%s": a key of the module as "DB/SetSettingResident" names it.
bool residentName(SettingKey& name, const char* key);

constexpr size_t OPTION_KEY_SIZE = 64;  // bytes, terminator included
typedef char OptionKey[OPTION_KEY_SIZE];
// "%s_%s": one option of a tracked type, its name then the option's.
bool optionKey(OptionKey& key, const char* typeName, const char* option);
// "%s": a plug-in-wide option, whose name is the whole key.
bool pluginOptionKey(OptionKey& key, const char* option);
