// Text conversions of the simulated host: UTF-8, UTF-16 and the host's ANSI
// code page (Windows-1252), as the plug-in sees them through the host.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 <-> UTF-16. Surrogate pairs become 4-byte sequences and back; an
// unpaired surrogate or an invalid UTF-8 sequence becomes U+FFFD.
std::u16string simUtf8ToUtf16(std::string_view utf8);
std::string simUtf16ToUtf8(std::u16string_view utf16);

// The host's ANSI code page is Windows-1252. The five bytes it leaves undefined
// (0x81 0x8D 0x8F 0x90 0x9D) map to the C1 control of the same number.
std::u16string simAnsiToWide(std::string_view ansi);
// Characters cp1252 cannot hold become '?'; a surrogate pair becomes one '?'.
std::string simWideToAnsi(std::u16string_view wide);

// 65001 is UTF-8; 1252, 0 (CP_ACP) and every other code page are cp1252.
std::u16string simCodePageToWide(int codePage, std::string_view text);
std::string simWideToCodePage(int codePage, std::u16string_view wide);

// Length in units of a terminated UTF-16 text; null counts as empty.
size_t simWideLength(const char16_t* text);
