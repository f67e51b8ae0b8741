// The part of a run's folder both builds share: finding a scenario's files.
#include "host/run_folder.h"

#include "host/host_file_path.h"

#include <cctype>

namespace {

// The rest of `hostPath` after the default profile folder, when it is below
// it (in any letter case, as Windows compares paths); false when it is not.
bool belowDefaultProfile(const std::string& hostPath, std::string& rest)
{
    const std::string profile = DEFAULT_PROFILE_PATH;
    if (hostPath.size() < profile.size()) return false;
    for (size_t i = 0; i < profile.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(hostPath[i])) != std::tolower(static_cast<unsigned char>(profile[i])))
            return false;
    if (hostPath.size() > profile.size() && hostPath[profile.size()] != '\\') return false;
    rest = hostPath.substr(profile.size());
    return true;
}

}  // namespace

std::filesystem::path RunFolder::fileSystemPath(const std::string& hostPath) const
{
    // The default profile is where its path says; only one moved elsewhere
    // (the Windows build's) stands in for it.
    std::string rest;
    if (host_.profilePath() == DEFAULT_PROFILE_PATH || !belowDefaultProfile(hostPath, rest)) return hostFilePath(hostPath);
    return hostFilePath(host_.profilePath() + rest);
}
