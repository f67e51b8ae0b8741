// The recent-changes window's rows as a CSV file that common spreadsheet
// programs open as it is: UTF-8 behind a byte-order mark (without the mark
// they guess a legacy code page), comma separated, CR LF line ends.
#pragma once

#include <string>
#include <vector>

using CsvRow = std::vector<std::u16string>;

// `field` as a spreadsheet takes it for text: one that starts with '=', '+',
// '-', '@', a tab or a carriage return would be read as a formula (a
// contact's status message is written by someone else), so it gets a leading
// apostrophe, which the spreadsheet shows as nothing. Others are unchanged.
std::u16string spreadsheetText(const std::u16string& field);

// The file's bytes: the byte-order mark, then each row (the header is just
// the first) as one line. A field holding a comma, a double quote, a CR or an
// LF is put in double quotes, its own quotes doubled; others are written as
// they are. Every field is spreadsheetText's first. UTF-16 becomes UTF-8, a pair of surrogates one four-byte
// character; a surrogate without its partner becomes U+FFFD.
std::string csvDocument(const std::vector<CsvRow>& rows);

// The rows as the clipboard takes them for a spreadsheet: tab between
// fields, CR LF after each row. A field holding a tab, a CR or an LF is put
// in double quotes, its own quotes doubled; every field is spreadsheetText's.
std::u16string tabSeparatedText(const std::vector<CsvRow>& rows);
