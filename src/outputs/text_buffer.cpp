// The growable wide-text buffer. When the host cannot supply memory every
// operation leaves the buffer unchanged instead of writing past its storage;
// the caller then sees a shorter (or unchanged) text, never a broken one.
#include "outputs/text_buffer.h"

#include "host/bindings.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned GROWTH_STEP = 256;

// The number of characters an argument pair stands for; false when the
// text's own length does not fit the buffer's counters.
bool lengthOf(const char16_t* text, int length, unsigned& out)
{
    out = 0;
    if (!text) return true;
    if (length >= 0) {
        out = static_cast<unsigned>(length);
        return true;
    }
    unsigned n = 0;
    while (text[n]) {
        if (n == UINT_MAX) return false;
        ++n;
    }
    out = n;
    return true;
}

// True when room for `needed` characters exists afterwards. A sum that
// overflows can never be reserved, so it counts as a failed growth.
bool ensureRoom(TextBuffer& buffer, uint64_t needed)
{
    if (needed > UINT_MAX) return false;
    textBufferReserve(buffer, static_cast<unsigned>(needed));
    return buffer.capacity >= needed;
}

}  // namespace

void textBufferReserve(TextBuffer& buffer, unsigned n)
{
    if (buffer.capacity >= n) return;
    uint64_t grown = static_cast<uint64_t>(n / GROWTH_STEP) * GROWTH_STEP + GROWTH_STEP;
    if (grown > UINT_MAX || grown > SIZE_MAX / sizeof(char16_t)) return;
    size_t bytes = static_cast<size_t>(grown) * sizeof(char16_t);
    // On failure the host's reallocation keeps the old block, so the buffer
    // stays valid at its old capacity.
    void* block = nullptr;
    if (!buffer.text) {
        if (mmi.alloc) block = mmi.alloc(bytes);
    } else if (mmi.realloc) {
        block = mmi.realloc(buffer.text, bytes);
    }
    if (!block) return;
    buffer.text = static_cast<char16_t*>(block);
    buffer.capacity = static_cast<unsigned>(grown);
}

void textBufferAppend(TextBuffer& buffer, const char16_t* text, int length)
{
    unsigned count;
    if (!lengthOf(text, length, count)) return;
    if (!ensureRoom(buffer, static_cast<uint64_t>(buffer.length) + count + 1)) return;
    if (count) std::memcpy(buffer.text + buffer.length, text, count * sizeof(char16_t));
    buffer.length += count;
}

unsigned textBufferReplaceRange(TextBuffer& buffer, unsigned start, unsigned end, const char16_t* text, int length)
{
    if (start > buffer.length) start = buffer.length;
    if (end > buffer.length) end = buffer.length;
    if (end < start) end = start;
    unsigned count;
    if (!lengthOf(text, length, count)) return buffer.length;
    unsigned removed = end - start;
    uint64_t newLength = static_cast<uint64_t>(buffer.length) - removed + count;
    if (count > removed && !ensureRoom(buffer, newLength + 1)) return buffer.length;
    // Only an empty range replaced by nothing can meet a buffer without storage.
    if (!buffer.text) return buffer.length;
    unsigned tail = buffer.length - end;
    if (tail && count != removed)
        std::memmove(buffer.text + start + count, buffer.text + end, tail * sizeof(char16_t));
    if (count) std::memcpy(buffer.text + start, text, count * sizeof(char16_t));
    buffer.length = static_cast<unsigned>(newLength);
    return buffer.length;
}

void textBufferTerminate(TextBuffer& buffer)
{
    // Every growth keeps room for the terminator; the bound only guards a
    // buffer whose fields were set by hand.
    if (buffer.text && buffer.length < buffer.capacity) buffer.text[buffer.length] = 0;
}

void textBufferClear(TextBuffer& buffer) { buffer.length = 0; }

void textBufferRelease(TextBuffer& buffer)
{
    if (buffer.text && mmi.free) mmi.free(buffer.text);
    buffer.length = 0;
    buffer.text = nullptr;
    buffer.capacity = 0;
}
