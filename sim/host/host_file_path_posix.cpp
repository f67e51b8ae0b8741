// Native build: the host's paths as the platform layer maps them.
#include "host/host_file_path.h"

#include "platform/seams.h"
#include "text_convert.h"

std::filesystem::path hostFilePath(const std::string& hostPath)
{
    std::u16string wide = simUtf8ToUtf16(hostPath);
    std::string mapped(platformFileSystemPath(wide.c_str(), nullptr, 0), '\0');
    platformFileSystemPath(wide.c_str(), &mapped[0], mapped.size() + 1);
    return std::filesystem::u8path(mapped);
}
