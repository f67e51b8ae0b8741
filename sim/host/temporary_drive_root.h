// A drive root of its own for one run or one test: the host's paths
// ("C:\Profile\...") land in a fresh temporary folder, removed afterwards, so
// the files one run writes are never seen by the next. The Windows build
// keeps the machine's own paths.
#pragma once

#include <string>

class TemporaryDriveRoot {
public:
    TemporaryDriveRoot();
    ~TemporaryDriveRoot();
    TemporaryDriveRoot(const TemporaryDriveRoot&) = delete;
    TemporaryDriveRoot& operator=(const TemporaryDriveRoot&) = delete;
    const std::string& folder() const { return folder_; }  // empty on Windows

private:
    std::string folder_;
};
