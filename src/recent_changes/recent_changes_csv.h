// The recent-changes window's rows as a CSV file that common spreadsheet
// programs open as it is: UTF-8 behind a byte-order mark (without the mark
// they guess a legacy code page), comma separated, CR LF line ends.
#pragma once

#include <string>
#include <vector>

using CsvRow = std::vector<std::u16string>;

// The file's bytes: the byte-order mark, then each row (the header is just
// the first) as one line. A field holding a comma, a double quote, a CR or an
// LF is put in double quotes, its own quotes doubled; others are written as
// they are. UTF-16 becomes UTF-8, a pair of surrogates one four-byte
// character; a surrogate without its partner becomes U+FFFD.
std::string csvDocument(const std::vector<CsvRow>& rows);
