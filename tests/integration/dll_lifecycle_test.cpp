// The real kestrineW.dll inside the Windows simulator: identification,
// start-up and shutdown as a host sees them.
#include "host/settings_keys.h"
#include "kestrine_version.h"
#include "plugin_loader.h"
#include "support/host_fixture.h"

#include <cstdlib>
#include <cstring>

namespace {

class DllLifecycle : public HostFixture {
protected:
    PluginExports exports;

    void SetUp() override
    {
        HostFixture::SetUp();
        const char* path = std::getenv("KESTRINE_DLL");
        std::string error;
        // An unset KESTRINE_DLL becomes an empty path, because building a string from a null
        // pointer is undefined. The load then fails with the loader's error text rather than
        // crashing.
        ASSERT_TRUE(loadPluginExports(path ? path : "", exports, error)) << error;
    }
};

TEST_F(DllLifecycle, BothInformationExportsReturnTheOneRecordWithItsSize)
{
    PluginInfo* info = exports.info(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->cbSize, 40);
    PluginInfo* infoEx = exports.infoEx(0);
    EXPECT_EQ(infoEx, info);
    EXPECT_EQ(infoEx->cbSize, 56);
    EXPECT_STREQ(infoEx->shortName, "Kestrine (Unicode)");
    EXPECT_EQ(infoEx->version, static_cast<uint32_t>(KESTRINE_VERSION_PACKED));
    EXPECT_EQ(infoEx->flags, 1u);
    const Uuid zero{};
    EXPECT_NE(std::memcmp(&infoEx->uuid, &zero, sizeof zero), 0);

    const Uuid* interfaces = exports.interfaces();
    EXPECT_NE(std::memcmp(&interfaces[0], &zero, sizeof zero), 0);
    EXPECT_NE(std::memcmp(&interfaces[1], &zero, sizeof zero), 0);
    EXPECT_EQ(std::memcmp(&interfaces[2], &zero, sizeof zero), 0);
}

TEST_F(DllLifecycle, StartsAndShutsDownInTheHostsOrder)
{
    CompanionSet companions;
    companions.updater = companions.dbEditor = companions.metacontacts = true;
    host.setCompanions(companions);
    addProtocol("ICQ", STATUS_ONLINE);
    addProtocol("JABBER");

    ASSERT_TRUE(host.load(exports));
    EXPECT_EQ(fieldsOf("hook", "event"), hookedEventOrder());
    EXPECT_EQ(fieldsOf("resident", "key").size(), 0u) << "nothing is marked before modules-loaded";

    host.modulesLoaded();
    EXPECT_EQ(fieldsOf("resident", "key"),
              (std::vector<std::string>{std::string("Kestrine/") + CREATION_TICK_KEY, "Kestrine/ICQ_OnOfflineTickCount",
                                        "Kestrine/ICQ_LastStatus", "Kestrine/ICQ_Status_Current",
                                        "Kestrine/JABBER_OnOfflineTickCount", "Kestrine/JABBER_LastStatus",
                                        "Kestrine/JABBER_Status_Current"}));
    EXPECT_EQ(fieldsOf("dbeditor-register", "module"), std::vector<std::string>{"Kestrine"});
    const TranscriptEntry* updater = firstOf("updater-register");
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(*updater->field("size"), "52");
    EXPECT_EQ(*updater->field("version"), KESTRINE_VERSION_TEXT);

    EXPECT_EQ(fieldsOf("thread-started", "").size(), 0u);
    EXPECT_EQ(host.transcript.entriesOfKind("thread-started").size(), 1u) << "the queue's worker";

    host.shutdown();
    std::vector<std::string> unhooked = {"Opt/Initialise", "CList/PreBuildMainMenu"};
    unhooked.insert(unhooked.end(), hookedEventOrder().begin(), hookedEventOrder().end());
    EXPECT_EQ(fieldsOf("unhook", "event"), unhooked);
    for (const std::string& event : unhooked) EXPECT_EQ(host.services.hookCount(event), 0) << event;
    EXPECT_EQ(fieldsOf("unloaded", "result"), std::vector<std::string>{"0"});
}

TEST_F(DllLifecycle, LoadsWithEveryCompanionAndOptionalServiceMissing)
{
    // A host that answers nothing but the link table: no interfaces, no database.
    host.services.clear();
    ASSERT_TRUE(host.load(exports));
    host.services.notify("Miranda/System/ModulesLoaded", 0, 0);
    host.services.notify("Miranda/System/PShutdown", 0, 0);
    EXPECT_EQ(fieldsOf("loaded", "result"), std::vector<std::string>{"0"});
    EXPECT_EQ(fieldsOf("unhook", "event").size(), hookedEventOrder().size() + 2)
        << "and the options dialog and the main menu";
    host.joinThreads();
}

}  // namespace
