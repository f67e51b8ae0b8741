// A fresh simulated host with the real kestrineW.dll (named by KESTRINE_DLL)
// loaded into it but not started, for the tests that drive its options pages
// under Wine; with the helpers those tests share for Kestrine's settings and
// the pages' texts.
#pragma once

#include "host/win32_options_dialog.h"
#include "plugin_loader.h"
#include "support/host_fixture.h"
#include "text_convert.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

inline std::string utf8(const std::wstring& text) { return simUtf16ToUtf8(std::u16string(text.begin(), text.end())); }
inline std::wstring wide(const std::string& utf8Text)
{
    std::u16string converted = simUtf8ToUtf16(utf8Text);
    return std::wstring(converted.begin(), converted.end());
}

class DllPageFixture : public HostFixture {
protected:
    PluginExports exports;
    std::unique_ptr<SimOptionsDialog> dialog;

    void SetUp() override
    {
        HostFixture::SetUp();
        const char* path = std::getenv("KESTRINE_DLL");
        std::string error;
        ASSERT_TRUE(loadPluginExports(path ? path : "", exports, error)) << error;
    }

    void TearDown() override
    {
        dialog.reset();  // the pages go before the plug-in shuts down
        HostFixture::TearDown();
    }

    void store(const std::string& key, const StoredValue& value) { host.database.write(nullptr, "Kestrine", key, value); }

    // The stored setting in one word: "byte 1", "word 45", "wide <text>" or "missing".
    std::string stored(const std::string& key) const
    {
        StoredValue value;
        if (!host.database.read(nullptr, "Kestrine", key, value)) return "missing";
        switch (value.type) {
        case SETTING_BYTE: return "byte " + std::to_string(value.number);
        case SETTING_WORD: return "word " + std::to_string(value.number);
        case SETTING_DWORD: return "dword " + std::to_string(value.number);
        case SETTING_WIDE: return "wide " + simUtf16ToUtf8(value.wide);
        default: return "type " + std::to_string(value.type);
        }
    }
};
