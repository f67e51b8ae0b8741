// Where a file named in the host's form ("C:\Profile\Log\kestrine.log") is on
// this machine. The native build maps it as the plug-in's platform layer does
// (below the drive root, seams.h); the Windows build takes it as it is, as the
// plug-in does there (host_file_path_posix.cpp, host_file_path_win32.cpp).
#pragma once

#include <filesystem>
#include <string>

std::filesystem::path hostFilePath(const std::string& hostPath);  // `hostPath` in UTF-8
