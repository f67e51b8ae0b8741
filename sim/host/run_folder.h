// A folder of its own for one run of a scenario, removed when the run ends,
// so a run never reads what an earlier one wrote. Scenarios name files as the
// host's default profile holds them ("C:\Profile\Log\kestrine.log"). The
// native build keeps that profile and puts every drive in the run's folder
// (its drive root); on Windows, where the plug-in's paths are the machine's
// own, the run's folder is the host's profile folder itself
// ("DB/GetProfilePath"), and "C:\Profile" in a scenario's path stands for it.
#pragma once

#include "host/sim_host.h"
#include "host/temporary_drive_root.h"

#include <filesystem>
#include <string>

class RunFolder {
public:
    // After the host's reset, which gives it the default profile.
    explicit RunFolder(SimHost& host);
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // Where the file a scenario names in the host's form is on this machine:
    // below the host's profile folder when the path is below C:\Profile.
    std::filesystem::path fileSystemPath(const std::string& hostPath) const;

private:
    SimHost& host_;
    TemporaryDriveRoot driveRoot_;  // native build: every drive lies in a fresh folder
    std::filesystem::path profileFolder_;  // Windows build: the host's profile, a fresh folder; empty natively
};
