// The values the host reads to identify Kestrine.
#include "plugin/plugin_info.h"

#include "kestrine_version.h"


// Holds the constant data that identifies the plug-in and turns a packed version into text. The
// record is not const because the two info exports share it and each sets cbSize before returning
// it.
PluginInfo pluginInfo = {
    PLUGIN_INFO_EX_SIZE,
    "Kestrine (Unicode)",
    KESTRINE_VERSION_PACKED,
    "Log various types of events to history",
    "The Kestrine developers",
    "",
    "Copyright the Kestrine developers",
    "http://kestrine.invalid/",
    PLUGIN_UNICODE_AWARE,
    0,
    {0x4b3a7e12, 0x9c41, 0x4f6d, {0xa2, 0x57, 0x1e, 0x8b, 0x60, 0xd3, 0x94, 0xc5}},
};

const Uuid pluginInterfaces[3] = {
    {0x7d0f61a3, 0x2e58, 0x4b19, {0x86, 0xc4, 0x5a, 0x31, 0xe9, 0x07, 0xb2, 0x4f}},
    {0xe1c52b90, 0x6a3d, 0x47e2, {0x9f, 0x18, 0xc7, 0x4d, 0x02, 0x6b, 0xa5, 0x3e}},
    {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
};

void formatVersionText(uint32_t version, char (&out)[16])
{
    // Four bytes, each at most three digits: 15 characters at most.
    char* at = out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned part = (version >> shift) & 0xFF;
        if (part >= 100) *at++ = static_cast<char>('0' + part / 100);
        if (part >= 10) *at++ = static_cast<char>('0' + part / 10 % 10);
        *at++ = static_cast<char>('0' + part % 10);
        if (shift) *at++ = '.';
    }
    *at = 0;
}
