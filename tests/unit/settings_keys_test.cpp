// The builders of Kestrine's settings keys: each key as its format makes it,
// the longest that fits its buffer (256 bytes, 64 for an option's key), one
// byte more that does not (no key at all, never one cut to size), and a
// missing name part.
#include "host/settings_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

struct Builder {
    const char* name;
    std::function<bool(SettingKey&, const char*)> build;  // the varying part given
    std::string around;  // the key with "*" where the part goes
    size_t size = SETTING_KEY_SIZE;  // of the builder's own buffer
};

// An option's key, built in its own 64-byte buffer (filled with '#' first, so
// a missing terminator shows) and handed on as a settings key.
bool asSettingKey(SettingKey& key, const std::function<bool(OptionKey&)>& build)
{
    OptionKey option;
    std::memset(option, '#', sizeof option);
    const bool fit = build(option);
    std::memcpy(key, option, sizeof option);
    key[sizeof option] = 0;
    return fit;
}

const Builder builders[] = {
    {"stored copy", [](SettingKey& k, const char* m) { return storedCopyKey(k, m, "Nick"); }, "*_Nick_Current"},
    {"stored copy by setting", [](SettingKey& k, const char* s) { return storedCopyKey(k, "ICQ", s); }, "ICQ_*_Current"},
    {"output flag", [](SettingKey& k, const char* t) { return kindFlagKey(k, t, "Popup"); }, "*_Popup_Enabled"},
    {"protocol flag", [](SettingKey& k, const char* p) { return protocolFlagKey(k, "NickHistory", p); },
     "NickHistory_*Enabled"},
    {"last status", [](SettingKey& k, const char* p) { return lastStatusKey(k, p); }, "*_LastStatus"},
    {"connect tick", [](SettingKey& k, const char* p) { return connectTickKey(k, p); }, "*_OnOfflineTickCount"},
    {"resident name", [](SettingKey& k, const char* key) { return residentName(k, key); }, "Kestrine/*"},
    {"option",
     [](SettingKey& k, const char* o) {
         return asSettingKey(k, [o](OptionKey& key) { return optionKey(key, "SMH", o); });
     },
     "SMH_*", OPTION_KEY_SIZE},
    {"option by type",
     [](SettingKey& k, const char* t) {
         return asSettingKey(k, [t](OptionKey& key) { return optionKey(key, t, "Delay"); });
     },
     "*_Delay", OPTION_KEY_SIZE},
    {"plug-in-wide option",
     [](SettingKey& k, const char* o) {
         return asSettingKey(k, [o](OptionKey& key) { return pluginOptionKey(key, o); });
     },
     "*", OPTION_KEY_SIZE},
};

std::string filled(const std::string& around, const std::string& part)
{
    std::string key = around;
    return key.replace(key.find('*'), 1, part);
}

TEST(SettingsKeys, EveryKeyIsBuiltWholeOrNotAtAll)
{
    for (const Builder& b : builders) {
        SCOPED_TRACE(b.name);
        SettingKey key;
        ASSERT_TRUE(b.build(key, "ICQ"));
        EXPECT_EQ(std::string(key), filled(b.around, "ICQ"));

        const size_t room = b.size - 1 - (b.around.size() - 1);  // the longest part that fits
        const std::string longest(room, 'p'), tooLong(room + 1, 'p');
        ASSERT_TRUE(b.build(key, longest.c_str())) << "a full buffer with the terminator fits";
        EXPECT_EQ(std::string(key), filled(b.around, longest));
        EXPECT_FALSE(b.build(key, tooLong.c_str())) << "one byte more does not";
        EXPECT_STREQ(key, "") << "and no cut key is left behind";
        EXPECT_FALSE(b.build(key, nullptr));
        EXPECT_STREQ(key, "");
    }
}

}  // namespace
