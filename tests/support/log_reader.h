// A reader of Kestrine's log file that follows docs/log_file.md to the
// letter, for the tests and the fuzz targets that check what was written.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

namespace logreader {

inline uint32_t hexValue(char c)
{
    return static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

// "&#x" hex digits ";" at `at`: its length in bytes (0: none there) and its
// number, held at 0x110000 once it is beyond every character.
struct Reference {
    size_t length;
    uint32_t code;
};

inline Reference referenceAt(const std::string& line, size_t at)
{
    if (line.compare(at, 3, "&#x") != 0) return {0, 0};
    size_t end = at + 3;
    uint32_t code = 0;
    while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) {
        uint32_t digit = static_cast<uint32_t>(hexValue(line[end]));
        code = code >= 0x110000 ? 0x110000 : code * 16 + digit;
        ++end;
    }
    if (end == at + 3 || end >= line.size() || line[end] != ';') return {0, 0};
    return {end + 1 - at, code};
}

inline bool holdsWideReference(const std::string& line)
{
    for (size_t i = 0; i < line.size(); ++i) {
        Reference reference = referenceAt(line, i);
        if (reference.length && reference.code >= 256) return true;
    }
    return false;
}

// A reader's rule, as docs/log_file.md gives it: a line that holds a
// reference to a number from 256 up is in the lossless form and is decoded;
// any other line is its bytes.
inline std::u16string readLine(const std::string& line)
{
    const bool lossless = holdsWideReference(line);
    std::u16string out;
    for (size_t i = 0; i < line.size(); ++i) {
        Reference reference = lossless ? referenceAt(line, i) : Reference{0, 0};
        if (!reference.length) {
            out += static_cast<char16_t>(static_cast<unsigned char>(line[i]));
        } else if (reference.code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((reference.code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((reference.code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(reference.code);
        }
        if (reference.length) i += reference.length - 1;
    }
    return out;
}

// The file cut into lines at each CR LF, each read on its own; a CR LF is a
// line feed of the text.
inline std::u16string restore(const std::string& bytes)
{
    std::u16string out;
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        out += readLine(bytes.substr(start, end - start)) + u'\n';
    return out + readLine(bytes.substr(start));
}

// The documented exception: a line of characters below 256 that itself
// holds text reading as a reference to a number from 256 up.
inline bool readsAsSomethingElse(const std::u16string& text)
{
    size_t start = 0;
    for (;;) {
        size_t end = std::min(text.find(u'\n', start), text.size());
        std::u16string piece = text.substr(start, end - start);
        bool narrow = true;
        std::string bytes;
        for (char16_t c : piece) {
            narrow = narrow && c < 256;
            bytes += static_cast<char>(c);
        }
        if (narrow && holdsWideReference(bytes)) return true;
        if (end == text.size()) return false;
        start = end + 1;
    }
}

}  // namespace logreader
