// The real kestrineW.dll shut down while its worker is held inside a slow
// history call: the host's shutdown goes on within its bound, the held
// examination makes no further host call, and the library stays mapped
// until the process ends, since the worker returns into its code.
#include "host/host_names.h"
#include "plugin_loader.h"
#include "support/held_service_call.h"
#include "support/host_fixture.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class DllShutdown : public HostFixture {
protected:
    // A copy of the DLL under a name of its own, so that this test alone
    // holds it and letting go of it really unloads it.
    std::wstring copyOfTheLibrary(const wchar_t* name)
    {
        const char* path = std::getenv("KESTRINE_DLL");
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        std::wstring copy = std::wstring(folder) + name;
        std::wstring source(path ? path : "", path ? path + std::strlen(path) : nullptr);
        EXPECT_TRUE(CopyFileW(source.c_str(), copy.c_str(), FALSE)) << "error " << GetLastError();
        return copy;
    }

    static std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
};

TEST_F(DllShutdown, AWorkerHeldPastTheBoundKeepsTheLibraryMapped)
{
    struct Case {
        const char* name;
        const wchar_t* file;
        bool holdWorker;
        bool mappedAfterUnload;
    };
    const Case cases[] = {
        {"worker idle: the library goes when the host lets go of it", L"kestrine-idle.dll", false, false},
        {"worker held in a history call: the library is pinned", L"kestrine-held.dll", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        std::wstring file = copyOfTheLibrary(c.file);
        PluginExports exports;
        std::string error;
        ASSERT_TRUE(loadPluginExports(narrow(file), exports, error)) << error;

        CompanionSet companions;
        companions.historyEvents = true;
        host.setCompanions(companions);
        addProtocol("ICQ", STATUS_ONLINE);
        ContactHandle ann = addContact("ann", "ICQ");
        ASSERT_TRUE(host.load(exports));
        host.modulesLoaded();

        HeldCall held;
        if (c.holdWorker) {
            holdWorkerIn(host, hostnames::HE_ADD_TO_HISTORY, held);
            host.database.write(ann, "ICQ", "Nick", StoredValue::wideText(u"Ann"));
            ASSERT_TRUE(held.entered.wait(20000)) << "the examination is inside the history call";
        }
        const DWORD before = GetTickCount();
        host.shutdown();
        EXPECT_LT(GetTickCount() - before, 5000u) << "the host's shutdown is not held up by the worker";
        if (!c.holdWorker) host.joinThreads();
        CallRecorder afterShutdown(host);
        unloadPluginLibrary();
        const bool mapped = GetModuleHandleW(file.c_str()) != nullptr;
        EXPECT_EQ(mapped, c.mappedAfterUnload);

        held.release.signal();  // the worker returns into the library's code
        host.joinThreads();
        if (c.holdWorker) {
            EXPECT_TRUE(held.returned.load());
            EXPECT_EQ(afterShutdown.calls(), std::vector<std::string>{hostnames::DB_FREE_VARIANT})
                << "only the live value the examination had read is given back";
            StoredValue copy;
            EXPECT_FALSE(host.database.read(ann, "Kestrine", "ICQ_Nick_Current", copy)) << "no copy stored";
        }
        if (!mapped) DeleteFileW(file.c_str());
    }
}

}  // namespace
