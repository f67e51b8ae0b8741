// Native build: a temporary drive root, made with mkdtemp and handed to the
// platform layer's path mapping.
#include "host/temporary_drive_root.h"

#include "platform/seams.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

TemporaryDriveRoot::TemporaryDriveRoot()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrine-sim-XXXXXX").string();
    if (mkdtemp(&pattern[0])) {
        folder_ = pattern;
        platformSetDriveRoot(folder_.c_str());
    }
}

TemporaryDriveRoot::~TemporaryDriveRoot()
{
    platformSetDriveRoot(nullptr);
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}
