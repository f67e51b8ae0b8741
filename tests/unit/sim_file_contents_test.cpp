// Whole-file reads of the simulator's inputs: a file's bytes as they are, and
// no bytes, without an exception, for a path that names no file.
#include "host/file_contents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(SimFileContents, ReadsOnlyAFileAndItsBytesAsTheyAre)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "sim-file-contents";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "a-folder");
    const std::string bytes("line\r\n\0\xFF end", 12);
    std::ofstream(folder / "a-file", std::ios::binary) << bytes;
    std::ofstream(folder / "empty", std::ios::binary).flush();

    struct Case {
        const char* name;
        std::filesystem::path path;
        bool read;
        std::string contents;
    };
    const Case cases[] = {
        {"a file, CR LF and NUL bytes kept", folder / "a-file", true, bytes},
        {"an empty file", folder / "empty", true, ""},
        {"nothing there", folder / "none", false, ""},
        {"a folder", folder / "a-folder", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string contents = "left over";
        EXPECT_EQ(readFileContents(c.path, contents), c.read);
        EXPECT_EQ(contents, c.contents);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
