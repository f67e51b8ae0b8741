// Whole-file reads for the simulator's inputs (file_contents.h).
#include "host/file_contents.h"

#include <fstream>
#include <iterator>
#include <system_error>

bool readFileContents(const std::filesystem::path& path, std::string& contents)
{
    contents.clear();
    // A folder opens as a stream on POSIX and fails only when read, and a
    // device such as /dev/zero never ends: only a regular file is read.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    try {
        contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        // The file buffer throws on a failed read whatever the stream's exception mask.
        contents.clear();
        return false;
    }
    return true;
}
