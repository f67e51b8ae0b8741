// Reads a fuzzer's bytes as a stream of choices: numbers, picks from a
// list, and texts biased to what breaks text code (surrogates, NULs, the
// template and log-file metacharacters, very long runs). An exhausted input
// reads as zeros, so every input decodes to something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }

    uint32_t dword() { return static_cast<uint32_t>(word()) | static_cast<uint32_t>(word()) << 16; }

    // A number in [0, below); 0 when below is 0.
    uint32_t below(uint32_t below) { return below ? (below <= 256 ? byte() : dword()) % below : 0; }

    bool chance(uint8_t outOf256) { return byte() < outOf256; }

    template <typename T>
    const T& pick(const std::vector<T>& choices)
    {
        return choices[below(static_cast<uint32_t>(choices.size()))];
    }

    // Up to 255 units, or with a small chance a long run of up to 8 000.
    std::u16string wideText()
    {
        static const char16_t palette[] = {u'a',    u'Z',    u' ',    u'%',    u'\\',   u'n',    u'&',    u'#',
                                           u'x',    u';',    u'4',    u'F',    u'\n',   u'\r',   0x00E9,  0x0416,
                                           0xD83D, 0xDE00, 0xD800, 0xDC00, 0xFFFF, 0xFEFF, u'\t', 0};
        size_t length = byte();
        if (length == 255) length = 255 + static_cast<size_t>(word()) % 8000;
        std::u16string out;
        out.reserve(length);
        for (size_t i = 0; i < length && !empty(); ++i) {
            uint8_t choice = byte();
            if (choice < sizeof palette / sizeof palette[0]) out += palette[choice];
            else if (choice < 200) out += static_cast<char16_t>(0x20 + choice % 0x60);
            else out += static_cast<char16_t>(word());
        }
        return out;
    }

    // The wide text cut at its first NUL, as a C string of it would read.
    std::u16string wideString()
    {
        std::u16string text = wideText();
        return text.substr(0, text.find(u'\0'));
    }

    // Raw bytes, up to 255 (or a long run).
    std::string bytes()
    {
        size_t length = byte();
        if (length == 255) length = 255 + static_cast<size_t>(word()) % 8000;
        std::string out;
        for (size_t i = 0; i < length && !empty(); ++i) out += static_cast<char>(byte());
        return out;
    }

    // Every byte left.
    std::string rest()
    {
        std::string out(reinterpret_cast<const char*>(data_ + at_), at_ < size_ ? size_ - at_ : 0);
        at_ = size_;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
