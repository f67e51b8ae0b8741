// Windows build: the real kestrineW.dll, loaded with LoadLibrary.
#include "plugin_loader.h"

#include "text_convert.h"

#include <windows.h>

namespace {

// Holds the one loaded plug-in library and looks up its exports by name. loadPluginExports() sets
// the shared handle, which findExport() reads, so loading must come first. The function pointers
// handed out are valid only until unloadPluginLibrary() frees the library.
HMODULE library = nullptr;

template <typename Fn>
bool findExport(const char* name, Fn& out, std::string& error)
{
    out = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    if (!out) error = std::string("the library does not export ") + name;
    return out != nullptr;
}

std::wstring besideProgram(const wchar_t* file)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    size_t slash = folder.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? L"" : folder.substr(0, slash + 1)) + file;
}

}  // namespace

bool loadPluginExports(const std::string& path, PluginExports& out, std::string& error)
{
    std::wstring file = path.empty() ? besideProgram(L"kestrineW.dll")
                                     : std::wstring(reinterpret_cast<const wchar_t*>(simUtf8ToUtf16(path).c_str()));
    library = LoadLibraryW(file.c_str());
    if (!library) {
        error = "cannot load the plug-in library (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // The && chain stops at the first missing export, so the error names that one.
    return findExport("MirandaPluginInfo", out.info, error) && findExport("MirandaPluginInfoEx", out.infoEx, error) &&
           findExport("MirandaPluginInterfaces", out.interfaces, error) && findExport("Load", out.load, error) &&
           findExport("Unload", out.unload, error);
}

void unloadPluginLibrary()
{
    if (library) FreeLibrary(library);
    // Makes a repeated call do nothing.
    library = nullptr;
}
