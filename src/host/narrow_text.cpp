// Joining and substituting narrow texts by copies.
#include "host/narrow_text.h"

#include "host/bindings.h"

#include <cstring>

namespace {

// Appends `text` at `length` as far as it fits; answers the new whole length.
size_t appendCut(char* out, size_t size, size_t length, const char* text, size_t textLength)
{
    if (length + 1 < size) {
        const size_t room = size - 1 - length;
        std::memcpy(out + length, text, textLength < room ? textLength : room);
    }
    return length + textLength;
}

void terminate(char* out, size_t size, size_t length)
{
    if (size) out[length < size ? length : size - 1] = 0;
}

}  // namespace

size_t joinNarrow(char* out, size_t size, std::initializer_list<const char*> parts)
{
    size_t length = 0;
    for (const char* part : parts)
        if (part) length = appendCut(out, size, length, part, std::strlen(part));
    terminate(out, size, length);
    return length;
}

size_t substituteNarrow(char* out, size_t size, const char* format, const char* text)
{
    size_t length = 0;
    if (!text) text = "";
    for (const char* p = format; p && *p;) {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            length = appendCut(out, size, length, p, std::strlen(p));
            break;
        }
        length = appendCut(out, size, length, p, static_cast<size_t>(percent - p));
        if (percent[1] == 's') length = appendCut(out, size, length, text, std::strlen(text));
        else if (percent[1] == '%') length = appendCut(out, size, length, "%", 1);
        if (!percent[1]) break;
        p = percent + 2;
    }
    terminate(out, size, length);
    return length;
}

void formatNarrowWithText(char* out, size_t size, const char* format, const char* text)
{
    if (!size) return;
    out[0] = 0;
    if (mmi.snprintf) mmi.snprintf(out, size, format, text);
    else substituteNarrow(out, size, format, text);
    out[size - 1] = 0;
}
