// Temporary drive roots for the native build's file system mapping.
#include "host/temporary_drive_root.h"

#include "platform/seams.h"

#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <cstdlib>
#endif

// Ties a drive root to the object's lifetime: the constructor makes a unique folder and gives its
// path to the platform mapping, and the destructor withdraws the mapping before deleting the
// folder. On Windows both do nothing.
TemporaryDriveRoot::TemporaryDriveRoot()
{
#ifndef _WIN32
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrine-sim-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` then holds the real path; on failure folder_
    // stays empty and no root is set.
    if (mkdtemp(&pattern[0])) {
        folder_ = pattern;
        platformSetDriveRoot(folder_.c_str());
    }
#endif
}

TemporaryDriveRoot::~TemporaryDriveRoot()
{
#ifndef _WIN32
    platformSetDriveRoot(nullptr);
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
#endif
}
