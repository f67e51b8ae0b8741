// The bytes of a log entry in the 8-bit file; docs/log_file.md describes how
// wider characters are kept and how a reader tells such a line from one
// stored byte for byte.
#include "outputs/log_line.h"

#include <cstdint>
#include <cstring>

namespace {

bool isHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Whether `text` (just after an '&') would read back as a reference:
// "#x", hex digits, ";".
bool looksLikeReference(const char16_t* text, const char16_t* end)
{
    if (end - text < 4 || text[0] != u'#' || text[1] != u'x') return false;
    const char16_t* p = text + 2;
    while (p < end && isHexDigit(*p)) ++p;
    return p > text + 2 && p < end && *p == u';';
}

// "&#x" + upper-case hex digits + ";"; returns the bytes it takes, writes when `out` is given.
size_t putReference(char* out, uint32_t code)
{
    char digits[8];
    size_t count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[code & 0xF];
        code >>= 4;
    } while (code);
    if (out) {
        std::memcpy(out, "&#x", 3);
        for (size_t i = 0; i < count; ++i) out[3 + i] = digits[count - 1 - i];
        out[3 + count] = ';';
    }
    return count + 4;
}

// Whether the piece holds a character from 256 up (a surrogate, paired or
// not, is one).
bool holdsWideCharacter(const char16_t* piece, const char16_t* end)
{
    for (const char16_t* p = piece; p < end; ++p)
        if (*p >= 256) return true;
    return false;
}

// One line of the file, without its line break. Characters below 256 only:
// their bytes, every '&' included. Otherwise the lossless form: a character
// from 256 up as a reference to its code point (a surrogate pair as one, a
// lone surrogate as its own number), an '&' that would read back as the
// start of a reference as "&#x26;", every other character as its byte.
// Returns the bytes it takes, writes when `out` is given.
size_t encodePiece(const char16_t* piece, const char16_t* end, char* out)
{
    size_t used = 0;
    const bool lossless = holdsWideCharacter(piece, end);
    for (const char16_t* p = piece; p < end; ++p) {
        uint32_t c = *p;
        if (lossless && c >= 0xD800 && c < 0xDC00 && p + 1 < end && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (lossless && (c >= 256 || (c == u'&' && looksLikeReference(p + 1, end)))) {
            used += putReference(out ? out + used : nullptr, c);
        } else {
            if (out) out[used] = static_cast<char>(c);
            ++used;
        }
    }
    return used;
}

}  // namespace

// Each file line of the entry is written by encodePiece and closed by CR LF.
// The form is chosen per file line, not per entry, because a reader sees
// lines and cannot tell where an entry with line feeds in it ends.
size_t encodeLogEntry(const char16_t* text, unsigned length, char* out)
{
    size_t used = 0;
    const char16_t* end = text + length;
    for (const char16_t* piece = text;;) {
        const char16_t* pieceEnd = piece;
        while (pieceEnd < end && *pieceEnd != u'\n') ++pieceEnd;
        used += encodePiece(piece, pieceEnd, out ? out + used : nullptr);
        if (out) {
            out[used] = '\r';
            out[used + 1] = '\n';
        }
        used += 2;
        if (pieceEnd == end) return used;
        piece = pieceEnd + 1;
    }
}
