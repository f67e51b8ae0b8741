// Dispatch: the variable list every output sees, the outputs a linked type
// reaches, the translated "<empty>", and the forwarding of a most-online
// subcontact's change to its metacontact.
#include "host/host_names.h"
#include "host/protocols.h"
#include "platform/seams.h"
#include "support/plugin_fixture.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int NICK_EVENT = 9001;
constexpr int STATUS_EVENT = 25368;

StoredValue wide(const std::u16string& text) { return StoredValue::wideText(text); }
// A status is stored as an unsigned 16-bit word; 40073 fits there but would turn negative in a
// signed one.
StoredValue status(int value) { return StoredValue::word(static_cast<uint16_t>(value)); }

class Dispatch : public PluginFixture {
protected:
    // GTEST_SKIP returns from SetUp and keeps the test body from running, but TearDown still runs,
    // so the base set-up comes first. The tests let many seconds pass, 5 for each change and 31 in
    // the ordering test.
    void SetUp() override
    {
        PluginFixture::SetUp();
        if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    }

    // History, popups and own speech present, so a notification that should
    // not happen has somewhere to show.
    static CompanionSet allOutputs(bool metacontacts)
    {
        CompanionSet set;
        set.historyEvents = true;
        set.popupsWide = true;
        set.speechSay = true;
        set.metacontacts = metacontacts;
        return set;
    }

    // A fresh host: an ICQ protocol with the online contacts ann and bob; with
    // metacontacts also "meta", whose subcontacts are ann (most online) and bob.
    void begin(bool metacontacts, const std::function<void()>& prepare = {})
    {
        // Tests with a table of cases call begin once per case, so a plug-in still running from
        // the previous case is shut down before its host is reset.
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.reset();
        useCompanions(allOutputs(metacontacts));
        addFullProtocol();
        // These statuses are in the database before the plug-in starts and cause no event by
        // themselves. Nor do they count as a last seen value: bob is stored as online here, yet
        // the empty-text test sees his first change reported with old=Offline.
        for (const char* name : {"ann", "bob"})
            host.database.write(addContact(name, "ICQ"), "ICQ", "Status", status(STATUS_ONLINE));
        if (metacontacts) {
            addProtocol("MetaContacts", STATUS_ONLINE);
            ContactHandle meta = addContact("meta", "MetaContacts");
            host.addMetacontact(meta, {contact("ann"), contact("bob")}, contact("ann"));
        }
        // The hook runs after the contacts exist, since flag() finds them by name, and before the
        // start, so that settings and translations are in place when the plug-in loads.
        if (prepare) prepare();
        startPlugin();
    }

    ContactHandle contact(const char* name) const { return host.database.findContact(name); }

    void flag(const char* who, const char* key, uint8_t value)
    {
        host.database.write(contact(who), "Kestrine", key, StoredValue::byte(value));
    }

    // Writes a setting of a contact and lets its examination run.
    void change(const char* who, const char* setting, const StoredValue& value)
    {
        ContactHandle c = contact(who);
        // StatusMsg is kept under CList, everything else under the contact's protocol, so a Nick
        // for ann goes to ICQ. Making one side a std::string compares the text instead of two
        // pointers.
        write(c, setting == std::string("StatusMsg") ? "CList" : host.database.contactProtocol(c), setting, value);
        // The examination runs some time after the write, and 5000 ms covers it, including the
        // repeat for a metacontact.
        wait(5000);
    }

    std::vector<TranscriptEntry> events(int eventType) const
    {
        std::vector<TranscriptEntry> out;
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("history-event"))
            if (*e.field("event-type") == std::to_string(eventType)) out.push_back(e);
        return out;
    }

    // "contact:new" for each history event of the type, in order.
    std::vector<std::string> targets(int eventType) const
    {
        std::vector<std::string> out;
        for (const TranscriptEntry& e : events(eventType))
            out.push_back(*e.field("contact") + ":" + *e.field("var.new"));
        return out;
    }

    // The variable list of an event as "name=value", in list order.
    static std::vector<std::string> variables(const TranscriptEntry& e)
    {
        std::vector<std::string> out;
        // Only fields whose name starts with var. belong to the list. The prefix is cut off, so
        // var.old holding Ann becomes old=Ann.
        for (const auto& field : e.fields)
            if (field.first.compare(0, 4, "var.") == 0) out.push_back(field.first.substr(4) + "=" + field.second);
        return out;
    }

    // Popups, sounds and speech, whichever companion or host service they went to.
    std::vector<std::string> notifications() const
    {
        std::vector<std::string> out;
        // A sound is recorded as an entry kind of its own, while popups and speech are picked from
        // the companion calls by service name. A call to any other service is left out.
        for (const TranscriptEntry& e : host.transcript.entries()) {
            if (e.kind == "sound-played") out.push_back("sound " + *e.field("name"));
            if (e.kind != "companion-call") continue;
            const std::string& service = *e.field("service");
            for (const char* notifying : {hostnames::POPUP_ADD_WIDE, hostnames::POPUP_ADD_NARROW, hostnames::SPEAK_SAY,
                                          hostnames::SPEAK_SAY_WIDE, hostnames::SPEAK_SAY_EX})
                if (service == notifying) out.push_back(service);
        }
        return out;
    }
};

TEST_F(Dispatch, FirstNicknameReachesTheHistoryOnly)
{
    begin(false);
    change("ann", "Nick", wide(u"Ann"));
    ASSERT_EQ(events(NICK_EVENT).size(), 1u);
    EXPECT_EQ(variables(events(NICK_EVENT)[0]), (std::vector<std::string>{"old=<empty>", "new=Ann"}));
    EXPECT_TRUE(notifications().empty()) << "a first value seen is no news";
}

TEST_F(Dispatch, LinkedStatusMessageReachesTheHistoryOnly)
{
    begin(false);
    // This first status is examined and remembered, and the transcript then cleared, so that the
    // same value written below is no change and only later events are counted.
    change("ann", "Status", status(STATUS_ONLINE));
    host.transcript.clear();
    // The status is written again unchanged; the message joins its call.
    ContactHandle ann = contact("ann");
    write(ann, "ICQ", "Status", status(STATUS_ONLINE));
    // After one second the status write is still waiting for its examination, so the message falls
    // into the same call. With the 5000 ms of change() the two would be examined apart.
    wait(1000);
    write(ann, "CList", "StatusMsg", wide(u"lunch"));
    wait(5000);
    EXPECT_TRUE(events(STATUS_EVENT).empty());
    ASSERT_EQ(events(9002).size(), 1u);
    EXPECT_EQ(*events(9002)[0].field("template"), "0");
    EXPECT_EQ(*events(9002)[0].field("var.new"), "lunch");
    EXPECT_TRUE(notifications().empty());
}

TEST_F(Dispatch, EmptyValuesShowAsTheTranslatedEmptyText)
{
    begin(false, [&] { host.translation.loadText("[<empty>]\n(leer)\n"); });
    change("ann", "Nick", wide(u"Ann"));
    change("ann", "StatusMsg", wide(u"lunch"));
    change("ann", "StatusMsg", wide(u""));
    change("bob", "Status", status(STATUS_AWAY));
    std::vector<std::vector<std::string>> lists;
    for (const TranscriptEntry& e : host.transcript.entriesOfKind("history-event")) lists.push_back(variables(e));
    EXPECT_EQ(lists, (std::vector<std::vector<std::string>>{
                         {"old=(leer)", "new=Ann"},
                         {"old=(leer)", "new=lunch"},
                         {"old=lunch", "new=(leer)"},
                         {"old=Offline", "new=Away", "msg=(leer)"},
                     }));
}

TEST_F(Dispatch, MostOnlineSubcontactsNicknameIsRepeatedForTheMetacontact)
{
    struct Flag {
        const char* contact;
        const char* key;
        uint8_t value;
    };
    struct Case {
        const char* name;
        std::vector<Flag> flags;
        const char* writer;
        const char* setting;
        StoredValue value;
        int eventType;
        std::vector<std::string> targets;
    };
    const Case cases[] = {
        {"subcontact first, then the metacontact", {}, "ann", "Nick", wide(u"Neo"), NICK_EVENT,
         {"ann:Neo", "meta:Neo"}},
        {"the metacontact's history off",
         {{"meta", "NickHistory_History_Enabled", 0}, {"ann", "NickHistory_History_Enabled", 1}}, "ann", "Nick",
         wide(u"Neo"), NICK_EVENT, {"ann:Neo"}},
        {"the subcontact's history off", {{"ann", "NickHistory_History_Enabled", 0}}, "ann", "Nick", wide(u"Neo"),
         NICK_EVENT, {"meta:Neo"}},
        {"not the most-online subcontact", {}, "bob", "Nick", wide(u"Bo"), NICK_EVENT, {"bob:Bo"}},
        {"status is tracked on the metacontact itself", {}, "ann", "Status", status(STATUS_AWAY), STATUS_EVENT,
         {"ann:Away"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(true, [&] {
            for (const Flag& f : c.flags) flag(f.contact, f.key, f.value);
        });
        change(c.writer, c.setting, c.value);
        EXPECT_EQ(targets(c.eventType), c.targets);
    }
}

TEST_F(Dispatch, MetacontactsCompanionLoadedAfterStartUpIsNotUsed)
{
    begin(false);
    // The plug-in looks for the companion at modules-loaded, which has passed by now. So meta and
    // its link to ann exist in the host, but ann's change is not repeated for it.
    useCompanions(allOutputs(true));
    ContactHandle meta = addContact("meta", "MetaContacts");
    host.addMetacontact(meta, {contact("ann")}, contact("ann"));
    change("ann", "Nick", wide(u"Neo"));
    EXPECT_EQ(targets(NICK_EVENT), std::vector<std::string>{"ann:Neo"});
}

TEST_F(Dispatch, EachTypeHandsItsOwnVariables)
{
    struct Case {
        const char* name;
        const char* setting;
        StoredValue before, after;
        int eventType;
        std::vector<std::string> variables;
        // The count is two for each variable, its name and its value: four variables make 8, two
        // make 4.
        const char* count;
    };
    const Case cases[] = {
        {"client: the live and the stored MirVer beside old and new", "MirVer", wide(u"Miranda IM 0.8"),
         wide(u"Miranda IM 0.9"), 9005,
         {"old=Miranda IM 0.8", "new=Miranda IM 0.9", "MirVer_new=Miranda IM 0.9", "MirVer_old=Miranda IM 0.8"}, "8"},
        {"nickname: old and new only", "Nick", wide(u"Ann"), wide(u"Annie"), NICK_EVENT, {"old=Ann", "new=Annie"}, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(false);
        change("ann", c.setting, c.before);
        host.transcript.clear();
        change("ann", c.setting, c.after);
        std::vector<TranscriptEntry> found = events(c.eventType);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(variables(found[0]), c.variables);
        EXPECT_EQ(*found[0].field("count"), c.count);
    }
}

// History, then the log file, then popup, sound and speech: each output
// finds the log line not yet written or already there, as its place says.
TEST_F(Dispatch, OutputsComeInTheirFixedOrder)
{
    const std::u16string logFile = u"C:\\order.log";
    begin(false, [&] {
        host.database.write(nullptr, "Kestrine", "StatusHistory_FileName", wide(logFile));
        for (const char* key : {"StatusHistory_FileTrackChanges", "StatusHistory_SpeakTrackChanges"})
            host.database.write(nullptr, "Kestrine", key, StoredValue::byte(1));
    });
    wait(31000);  // past the first 30 s, when a contact without a creation time counts as new
    char onDisk[1024];
    ASSERT_LT(platformFileSystemPath(logFile.c_str(), onDisk, sizeof onDisk), sizeof onDisk);
    const std::string logPath = onDisk;
    auto seen = std::make_shared<std::vector<std::string>>();
    for (const char* service :
         {hostnames::HE_ADD_TO_HISTORY, hostnames::POPUP_ADD_WIDE, hostnames::SOUND_PLAY, hostnames::SPEAK_SAY}) {
        ServiceFn original = host.services.find(service);
        ASSERT_TRUE(original) << service;
        const std::string name = service;
        host.services.create(service, [seen, original, name, logPath](WParam w, LParam l) -> intptr_t {
            seen->push_back(name + (std::filesystem::exists(logPath) ? " after the log line" : " before it"));
            return original(w, l);
        });
    }
    change("ann", "Status", status(STATUS_AWAY));
    EXPECT_EQ(*seen, (std::vector<std::string>{"HistoryEvents/AddToHistory before it",
                                               "PopUp/AddPopUpW after the log line", "Skin/Sounds/Play after the log line",
                                               "Speak/Say after the log line"}));
}

TEST_F(Dispatch, ContactsHistoryFlagOffKeepsItsEventsOutOfTheHistory)
{
    begin(false, [&] { flag("ann", "NickHistory_History_Enabled", 0); });
    change("ann", "Nick", wide(u"Ann"));
    // bob is the control: his event shows that nickname history works, so the missing one for ann
    // is due to her flag.
    change("bob", "Nick", wide(u"Bob"));
    EXPECT_EQ(targets(NICK_EVENT), std::vector<std::string>{"bob:Bob"});
    StoredValue copy;
    ASSERT_TRUE(stored(contact("ann"), "ICQ_Nick_Current", copy)) << "examined all the same: the log file is on";
    EXPECT_EQ(copy.wide, u"Ann");
}

}  // namespace
