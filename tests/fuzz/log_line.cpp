// The bytes of a log entry, read back by the documented rule: every entry
// restores to its text, except the one case docs/log_file.md names (a line
// below 256 that itself spells a reference to a number from 256 up); a line
// below 256 is its own bytes; every line break is CR LF.
#include "outputs/log_line.h"
#include "support/fuzz_input.h"
#include "support/log_reader.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Half the inputs are their own UTF-16 units, half go through the palette.
    FuzzInput input(data, size);
    std::u16string text;
    if (input.byte() & 1) {
        const std::string raw = input.rest();
        for (size_t i = 0; i + 1 < raw.size(); i += 2)
            text += static_cast<char16_t>(static_cast<uint8_t>(raw[i]) | static_cast<uint8_t>(raw[i + 1]) << 8);
    } else {
        text = input.wideText();
    }
    const unsigned length = static_cast<unsigned>(text.size());

    const size_t needed = encodeLogEntry(text.data(), length, nullptr);
    std::vector<char> bytes(needed + 1, '\x7F');
    const size_t written = encodeLogEntry(text.data(), length, bytes.data());
    if (written != needed || bytes[needed] != '\x7F') std::abort();  // counted and written alike, nothing beyond
    const std::string file(bytes.data(), written);

    // Every LF is the end of a CR LF, and the entry ends with one.
    if (file.size() < 2 || file.compare(file.size() - 2, 2, "\r\n") != 0) std::abort();
    for (size_t i = 0; i < file.size(); ++i)
        if (file[i] == '\n' && (i == 0 || file[i - 1] != '\r')) std::abort();

    if (!logreader::readsAsSomethingElse(text) && logreader::restore(file) != text + u"\n") std::abort();

    // A text of characters below 256 only and without line feeds is its own bytes.
    bool narrow = true;
    for (char16_t c : text) narrow = narrow && c < 256 && c != u'\n';
    if (narrow) {
        std::string own;
        for (char16_t c : text) own += static_cast<char>(c);
        if (file != own + "\r\n") std::abort();
    }
    return 0;
}
