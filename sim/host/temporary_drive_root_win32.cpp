// Windows build: the host's paths are the machine's own, so there is no
// drive root to set (a scenario run gets a profile folder instead,
// run_folder.h).
#include "host/temporary_drive_root.h"

TemporaryDriveRoot::TemporaryDriveRoot() {}

TemporaryDriveRoot::~TemporaryDriveRoot() {}
