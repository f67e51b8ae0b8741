// The library's Windows entry function, and the runtime's handler of an
// escaped exception, which the DLL replaces with one of its own.
#include "host/plugin_facts.h"

#include <windows.h>

#include <cstdlib>

// The runtime's default handler of an escaped exception prints the demangled
// type first, which pulls the whole demangler into the DLL; no exception may
// leave the plug-in anyway, so an escaped one just ends the process.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/)
{
    setPluginInstance(instance);
    return TRUE;
}
