// The version text made from the information record's version: four 8-bit
// parts, most significant first, in 16 bytes.
#include "plugin/plugin_info.h"

#include "kestrine_version.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PluginInfo, VersionTextHasItsFourPartsMostSignificantFirst)
{
    struct Case {
        const char* name;
        uint32_t version;
        const char* text;
    };
    const Case cases[] = {
        {"this plug-in's version", KESTRINE_VERSION_PACKED, KESTRINE_VERSION_TEXT},
        {"every part different", 0x01020304, "1.2.3.4"},
        {"parts above 127 are not negative", 0x80FF7F10, "128.255.127.16"},
        {"the longest text fills the buffer", 0xFFFFFFFF, "255.255.255.255"},
        {"nothing", 0, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[16];
        std::memset(out, '#', sizeof out);
        formatVersionText(c.version, out);
        ASSERT_NE(std::memchr(out, 0, sizeof out), nullptr) << "terminated within the buffer";
        EXPECT_STREQ(out, c.text);
    }
}

}  // namespace
