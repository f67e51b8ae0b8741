// Windows build: the host's paths are the machine's own.
#include "host/host_file_path.h"

#include "text_convert.h"

std::filesystem::path hostFilePath(const std::string& hostPath) { return std::filesystem::path(simUtf8ToUtf16(hostPath)); }
