// The bytes of one log-file entry: the expanded text, cut into file lines at
// its line feeds, each line closed by CR LF. A line of characters below 256
// is its own bytes; a line holding a wider character is written in the
// lossless form of docs/log_file.md, which a reader recognises and decodes.
#pragma once

#include <cstddef>

// The entry's bytes into `out`, or with `out` null only their number.
size_t encodeLogEntry(const char16_t* text, unsigned length, char* out);
