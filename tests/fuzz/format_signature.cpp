// The guard in front of translated formats: what a format reads, for random
// narrow and wide formats. Checked: no crash; a format is the same as itself
// exactly when its signature is usable; two formats the guard lets through
// read the same arguments; a text without '%' reads nothing.
#include "host/format_signature.h"
#include "support/fuzz_input.h"

#include <cstdlib>
#include <string>

namespace {

bool usable(const std::string& signature) { return signature.find('!') == std::string::npos; }

template <typename Char>
void check(const Char* a, const Char* b, bool wide)
{
    const std::string first = formatSignature(a, wide), second = formatSignature(b, wide);
    if (sameFormatArguments(a, a) != usable(first)) std::abort();
    if (sameFormatArguments(a, b) && first != second) std::abort();
    if (sameFormatArguments(a, b) != (usable(first) && first == second)) std::abort();
    bool percent = false;
    for (const Char* p = a; *p; ++p) percent = percent || *p == '%';
    if (!percent && !first.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    if (input.byte() & 1) {
        const std::u16string a = input.wideString(), b = input.wideString();
        check(a.c_str(), b.c_str(), true);
    } else {
        std::string a = input.bytes(), b = input.bytes();
        a = a.substr(0, a.find('\0'));
        b = b.substr(0, b.find('\0'));
        check(a.c_str(), b.c_str(), false);
    }
    return 0;
}
