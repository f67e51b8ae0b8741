// The plug-in in a fresh simulated host with a folder of the test's own for
// the files it writes: paths in the host's form ("C:\...") land in it, in the
// native build through the drive root, on Windows as the folder's own path.
#pragma once

#include "platform/seams.h"
#include "support/plugin_fixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class FileFolderFixture : public PluginFixture {
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        static int serial = 0;
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        folder_ = std::filesystem::temp_directory_path() /
                  ("kestrine-files-test-" + std::to_string(stamp) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(folder_);
#ifdef _WIN32
        base_ = folder_.u16string() + u"\\";
#else
        platformSetDriveRoot(folder_.string().c_str());
        base_ = u"C:\\";
#endif
    }

    void TearDown() override
    {
        PluginFixture::TearDown();
        platformSetDriveRoot(nullptr);
        // A test may leave a file or folder read-only: make it removable first.
        std::error_code ignored;
        namespace fs = std::filesystem;
        for (auto it = fs::recursive_directory_iterator(folder_, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }

    // A path in the host's form inside the test's folder.
    std::u16string at(const std::u16string& relative) const { return base_ + relative; }

    static std::filesystem::path onDisk(const std::u16string& hostPath)
    {
        char buffer[4096];
        platformFileSystemPath(hostPath.c_str(), buffer, sizeof buffer);
        return std::filesystem::u8path(buffer);
    }

    static std::string contents(const std::u16string& hostPath)
    {
        std::ifstream in(onDisk(hostPath), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::filesystem::path folder_;
    std::u16string base_;
};
