// Entry and lifecycle: the information record, the plug-in-wide flags, the
// two start-up phases and the teardown, against the simulated host.
#include "host/bindings.h"
#include "host/settings_keys.h"
#include "kestrine_version.h"
#include "linked_plugin.h"
#include "plugin/contact_menu.h"
#include "popups/popups.h"
#include "tracking/change_detection.h"
#include "tracking/enable_rules.h"
#include "support/host_fixture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>


namespace {

// Takes the plug-in through its exported entry points, load, modules-loaded and shutdown against a
// simulated host. A test sets up protocols, companions and stored settings first, then calls
// load() or start(), and judges the result by the host's transcript and the plug-in's global
// state. Because that state outlives a single start, the loops that start the plug-in repeatedly
// reset the host at the top of each turn and shut it down at the end. Two tests also watch or
// replace a host service to see what happens in the middle of start-up.
class Lifecycle : public HostFixture {
protected:
    // A fatal failure here returns from this helper only; the calling test carries on with its
    // next line.
    void load() { ASSERT_TRUE(host.load(linkedPluginExports())); }

    void start()
    {
        load();
        host.modulesLoaded();
    }

    void useCompanions(bool updater, bool metacontacts)
    {
        CompanionSet set;
        set.updater = updater;
        set.metacontacts = metacontacts;
        // The database editor is present whatever the arguments say, so a test that needs it
        // missing has to build its own set.
        set.dbEditor = true;
        host.setCompanions(set);
    }
};

TEST_F(Lifecycle, InformationRecordSizeFollowsTheExportAsked)
{
    struct Case {
        const char* name;
        PluginInfo* (*ask)(uint32_t);
        int size;
    };
    const Case cases[] = {{"plain", MirandaPluginInfo, 40}, {"extended", MirandaPluginInfoEx, 56}, {"plain again", MirandaPluginInfo, 40}};
    for (const Case& c : cases) {
        PluginInfo* info = c.ask(0x00080000);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->cbSize, c.size) << c.name;
        EXPECT_STREQ(info->shortName, "Kestrine (Unicode)") << c.name;
        EXPECT_STREQ(info->description, "Log various types of events to history") << c.name;
        EXPECT_STREQ(info->authorEmail, "") << c.name;
        EXPECT_EQ(info->version, static_cast<uint32_t>(KESTRINE_VERSION_PACKED)) << c.name;
        EXPECT_EQ(info->flags, 1u) << c.name;
        EXPECT_EQ(info->replacesDefaultModule, 0) << c.name;
    }
    const Uuid* list = MirandaPluginInterfaces();
    const Uuid zero{};
    EXPECT_NE(std::memcmp(&list[0], &list[1], sizeof(Uuid)), 0);
    EXPECT_EQ(std::memcmp(&list[2], &zero, sizeof(Uuid)), 0);
}

TEST_F(Lifecycle, PluginWideFlagsTakeDefaultsAndTheStoredLowByte)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, StoredValue>> stored;
        int unified, logSubcontacts, notifySubcontacts;
    };
    const Case cases[] = {
        {"nothing stored", {}, 0, 1, 0},
        {"all flipped",
         {{"UnifiedContextMenus", StoredValue::byte(1)},
          {"PerDefaultLogSubcontacts", StoredValue::byte(0)},
          {"PerDefaultNotifySubcontacts", StoredValue::byte(7)}},
         1, 0, 7},
        {"low byte of wider values",
         {{"UnifiedContextMenus", StoredValue::word(0x0100)}, {"PerDefaultLogSubcontacts", StoredValue::dword(0x201)}},
         0, 1, 0},
        {"a text is no flag", {{"UnifiedContextMenus", StoredValue::wideText(u"1")}}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        host.reset();
        for (const auto& setting : c.stored) host.database.write(nullptr, "Kestrine", setting.first, setting.second);
        load();
        EXPECT_EQ(contactMenusAreUnified(), c.unified != 0) << c.name;
        EXPECT_EQ(perDefaultLogSubcontacts(), c.logSubcontacts) << c.name;
        EXPECT_EQ(perDefaultNotifySubcontacts(), c.notifySubcontacts) << c.name;
        host.shutdown();
    }
}

TEST_F(Lifecycle, TrackingStartsOnlyAtTheEndOfModulesLoaded)
{
    addProtocol("ICQ", STATUS_ONLINE);
    ContactHandle alice = addContact("alice", "ICQ");
    load();
    EXPECT_FALSE(trackingHasStarted());

    // Between the two phases a write costs the plug-in not a single service call.
    uint64_t before = host.services.callCount();
    host.database.write(alice, "ICQ", "Nick", StoredValue::wideText(u"Ally"));
    EXPECT_EQ(host.services.callCount(), before + 0);

    host.modulesLoaded();
    EXPECT_TRUE(trackingHasStarted());
    // Real time (Windows build) would make this minute real; the virtual clock checks it.
    if (hostclock::isVirtual()) hostclock::advance(60000);
    EXPECT_TRUE(host.transcript.entriesOfKind("db-write").empty()) << "the early write was not kept for later";

    host.shutdown();
    EXPECT_TRUE(trackingHasStarted()) << "stays set until the library is unloaded";
}

TEST_F(Lifecycle, HooksSixEventsAndUnhooksThemInTheSameOrder)
{
    load();
    EXPECT_EQ(fieldsOf("hook", "event"), hookedEventOrder());
    host.modulesLoaded();
    std::vector<std::string> withOptions = hookedEventOrder();
    withOptions.push_back("Opt/Initialise");
    withOptions.push_back("CList/PreBuildMainMenu");
    EXPECT_EQ(fieldsOf("hook", "event"), withOptions)
        << "the options dialog is hooked once the options are loaded, the main menu once the pause is there";
    for (const std::string& event : withOptions) EXPECT_EQ(host.services.hookCount(event), 1) << event;
    host.shutdown();
    std::vector<std::string> unhooked = {"Opt/Initialise", "CList/PreBuildMainMenu"};
    unhooked.insert(unhooked.end(), hookedEventOrder().begin(), hookedEventOrder().end());
    EXPECT_EQ(fieldsOf("unhook", "event"), unhooked);
    for (const std::string& event : withOptions) EXPECT_EQ(host.services.hookCount(event), 0) << event;
}

// Per protocol: its two tick and status keys, then the Status copy, the one
// type whose copy is resident; no other stored copy is.
TEST_F(Lifecycle, ResidentKeysForEveryNamedProtocolKnownAtStartUp)
{
    for (const char* name : {"ICQ", "", "JABBER", "MSN"}) addProtocol(name);
    SimProtocol notAProtocol;
    notAProtocol.name = "Filter";
    notAProtocol.type = 2000;
    host.addProtocol(notAProtocol);
    start();
    EXPECT_EQ(fieldsOf("resident", "key"),
              (std::vector<std::string>{std::string("Kestrine/") + CREATION_TICK_KEY, "Kestrine/ICQ_OnOfflineTickCount",
                                        "Kestrine/ICQ_LastStatus", "Kestrine/ICQ_Status_Current",
                                        "Kestrine/JABBER_OnOfflineTickCount", "Kestrine/JABBER_LastStatus",
                                        "Kestrine/JABBER_Status_Current", "Kestrine/MSN_OnOfflineTickCount",
                                        "Kestrine/MSN_LastStatus", "Kestrine/MSN_Status_Current",
                                        "Kestrine/Filter_OnOfflineTickCount", "Kestrine/Filter_LastStatus",
                                        "Kestrine/Filter_Status_Current"}));

    addProtocol("LATE");
    EXPECT_FALSE(host.database.isResident("Kestrine/LATE_LastStatus")) << "known only at the next start";
}

// "Kestrine/" and the key share 256 bytes: a protocol name too long for a
// key marks nothing under it, never a key cut to size.
TEST_F(Lifecycle, ResidentKeysTooLongForTheirBufferAreLeftOut)
{
    struct Case {
        const char* name;
        size_t length;  // of the protocol name
        std::vector<std::string> suffixes;  // of the keys marked for it
    };
    const Case cases[] = {
        {"every key fits", 227, {"_OnOfflineTickCount", "_LastStatus", "_Status_Current"}},
        {"the tick key is one byte too long", 228, {"_LastStatus", "_Status_Current"}},
        {"the copy key is one byte too long", 232, {"_LastStatus"}},
        {"none fits", 236, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        const std::string protocol(c.length, 'P');
        addProtocol(protocol);
        start();
        std::vector<std::string> expected = {std::string("Kestrine/") + CREATION_TICK_KEY};
        for (const std::string& suffix : c.suffixes) expected.push_back("Kestrine/" + protocol + suffix);
        EXPECT_EQ(fieldsOf("resident", "key"), expected);
        host.shutdown();
    }
}

TEST_F(Lifecycle, RegistersWithTheUpdaterAndTheDatabaseEditor)
{
    useCompanions(true, false);
    start();
    const TranscriptEntry* updater = firstOf("updater-register");
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(*updater->field("size"), std::to_string(sizeof(UpdaterRecord)));
    EXPECT_EQ(*updater->field("component"), "Kestrine (Unicode)");
    EXPECT_EQ(*updater->field("registration"), "UpdaterAUTOREGISTER");
    EXPECT_EQ(*updater->field("version"), KESTRINE_VERSION_TEXT);
    EXPECT_EQ(*updater->field("version-length"), std::to_string(std::strlen(KESTRINE_VERSION_TEXT)));
    EXPECT_EQ(*updater->field("prefix"), "Kestrine ");
    EXPECT_EQ(*updater->field("prefix-length"), "9");
    EXPECT_EQ(*updater->field("first-url"), "null");
    EXPECT_EQ(fieldsOf("dbeditor-register", "module"), std::vector<std::string>{"Kestrine"});
}

// Unlike the other registrations, the database editor's is made without
// asking first whether its service exists: the call is the only question.
TEST_F(Lifecycle, TheDatabaseEditorIsCalledWithoutAskingForItsService)
{
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "editor present" : "editor missing");
        host.reset();
        CompanionSet set;
        set.dbEditor = present;
        host.setCompanions(set);
        load();
        int asked = 0;
        // Installed after load, so only calls made during modules-loaded are counted. The watcher
        // sees the name even when no service answers to it, which is what the "editor missing"
        // turn relies on.
        host.services.watchCalls([&asked](const std::string& name) { asked += name == "DBEditorpp/RegisterSingleModule"; });
        host.modulesLoaded();
        // The watcher holds a reference to asked, so it has to go before that variable does.
        host.services.watchCalls(nullptr);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(fieldsOf("dbeditor-register", "module"),
                  present ? std::vector<std::string>{"Kestrine"} : std::vector<std::string>{});
        host.shutdown();
    }
}

// Modules-loaded in its order: speech types, resident keys, the database
// editor and the Updater, the options (which hook the options dialog), then
// the queue's worker, started once the popup relay window exists and before
// tracking is switched on.
TEST_F(Lifecycle, ModulesLoadedTakesItsStepsInOrder)
{
    CompanionSet set;
    set.speechRegister = true;
    set.updater = true;
    set.dbEditor = true;
    host.setCompanions(set);
    addProtocol("ICQ");
    load();
    host.transcript.clear();
    struct AtFork {
        bool relayWindow = false;
        int trackingStarted = -1;
    };
    auto atFork = std::make_shared<AtFork>();
    ServiceFn fork = host.services.find("Miranda/Thread/Fork");
    ASSERT_TRUE(fork);
    host.services.create("Miranda/Thread/Fork", [fork, atFork](WParam w, LParam l) -> intptr_t {
        atFork->relayWindow = PopupRelayExists();
        atFork->trackingStarted = trackingHasStarted() ? 1 : 0;
        return fork(w, l);
    });
    host.modulesLoaded();

    std::vector<std::string> steps;
    for (const TranscriptEntry& e : host.transcript.entries()) {
        if (e.kind == "speech-register") steps.push_back("speech " + *e.field("name"));
        if (e.kind == "resident") steps.push_back("resident " + *e.field("key"));
        if (e.kind == "dbeditor-register" || e.kind == "updater-register" || e.kind == "thread-started")
            steps.push_back(e.kind);
        if (e.kind == "hook") steps.push_back("hook " + *e.field("event"));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "speech ClientHistory", "speech ListenHistory", "speech NickHistory", "speech StatusHistory",
                         "speech SMH", "speech XSMHistory", "speech XStatusHistory", "speech KestrineSummary",
                         std::string("resident Kestrine/") + CREATION_TICK_KEY,
                         "resident Kestrine/ICQ_OnOfflineTickCount",
                         "resident Kestrine/ICQ_LastStatus", "resident Kestrine/ICQ_Status_Current",
                         "dbeditor-register", "updater-register", "hook Opt/Initialise", "hook CList/PreBuildMainMenu",
                         "thread-started"}));
    EXPECT_TRUE(atFork->relayWindow) << "the popup relay window comes before the queue";
    EXPECT_EQ(atFork->trackingStarted, 0) << "tracking starts after the queue";
    EXPECT_TRUE(trackingHasStarted());
}

TEST_F(Lifecycle, MissingCompanionsAreSkippedSilently)
{
    useCompanions(false, false);
    start();
    EXPECT_EQ(firstOf("updater-register"), nullptr);
    EXPECT_FALSE(metacontactsAvailable());
    EXPECT_TRUE(trackingHasStarted());
}

TEST_F(Lifecycle, MetacontactsAreNoticedAtModulesLoaded)
{
    useCompanions(false, true);
    load();
    EXPECT_FALSE(metacontactsAvailable());
    host.modulesLoaded();
    EXPECT_TRUE(metacontactsAvailable());
}

TEST_F(Lifecycle, AHostWithoutAnyServiceCannotMakeLoadFail)
{
    host.services.clear();
    load();
    EXPECT_EQ(fieldsOf("loaded", "result"), std::vector<std::string>{"0"});
    EXPECT_EQ(mmi.cbSize, 60);
    EXPECT_EQ(mmi.alloc, nullptr) << "an interface the host lacks stays empty";
    host.services.notify("Miranda/System/ModulesLoaded", 0, 0);
    host.services.notify("Miranda/System/PShutdown", 0, 0);
    EXPECT_EQ(fieldsOf("unhook", "event").size(), 8u) << "the six events, the options dialog and the main menu";
    EXPECT_FALSE(trackingHasStarted()) << "without the host's thread service no queue runs";
}

TEST_F(Lifecycle, FetchesTheHostInterfacesAtLoad)
{
    load();
    EXPECT_EQ(mmi.cbSize, 60);
    // One function from each of the three interfaces stands for the whole: a null here means that
    // interface was not filled in.
    EXPECT_NE(mmi.alloc, nullptr);
    EXPECT_NE(listInterface.insertSorted, nullptr);
    EXPECT_NE(utfInterface.encodeW, nullptr);
}

}  // namespace
