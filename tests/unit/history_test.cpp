// History logging: the seven event types registered at load, and the event
// record handed to the history-events companion for each report.
#include "host/companion_api.h"
#include "host/host_names.h"
#include "support/plugin_fixture.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

// Runs the plug-in inside a simulated host and compares what reaches the history companion with
// literal expected values. One test stops after load and reads the registrations from the host's
// transcript; another starts without the companion and looks at the stored copy instead. The last
// one puts its own service in the companion's place, so that the raw event record can be checked
// field by field. The tests that depend on time write a setting, let 3000 ms of virtual time pass
// and only then look.
class History : public PluginFixture {
protected:
    // The companions, the protocol and the contact must be in place before startPlugin. The online
    // status goes straight into the database and no stored copy is seeded beside it, which is why
    // the first status change below is expected to report Offline, not Online, as its old value.
    void startWithHistory()
    {
        CompanionSet set;
        set.historyEvents = true;
        useCompanions(set);
        addFullProtocol();
        ann = addContact("ann", "ICQ");
        host.database.write(ann, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
        startPlugin();
    }

    ContactHandle ann = nullptr;
};

// A registered template is one string split by newlines: its title, its default text, then a line
// for each variable with the token, a tab and the label.
std::string changeTemplate(const std::string& text)
{
    return "Change\n" + text + "\n%old%\tOld value\n%new%\tNew value";
}

// A removal has no new value to show, so %new% is not offered.
std::string removalTemplate(const std::string& text) { return "Removal\n" + text + "\n%old%\tOld value"; }

TEST_F(History, SevenEventTypesAreRegisteredAtLoad)
{
    struct Row {
        const char* name;
        const char* description;
        const char* eventType;
        const char* flags;
        const char* changeText;
        const char* removalText;  // null: no removal template
    };
    // The rows are compared by position, so their order is the order of registration. Event types
    // are compared as decimal text and flags as hexadecimal text, the way the transcript spells
    // them.
    const Row rows[] = {
        {"ClientHistory", "Client Change", "9005", "0xa", "changed his/her client to %new%", nullptr},
        {"ListenHistory", "Listening Change", "9007", "0x40a", "is now listening to %new%",
         "stopped listening to music"},
        {"NickHistory", "Nickname Change", "9001", "0xa", "changed his/her nickname to %new%", nullptr},
        {"StatusHistory", "Status Change", "25368", "0x50a", "changed his/her status to %new%", nullptr},
        {"SMH", "Status Message Change", "9002", "0xa", "changed his/her status message to %new%",
         "removed his/her status message"},
        {"XSMHistory", "X-Status Change", "9006", "0x50a", "changed his/her x-status to %new%",
         "removed his/her x-status"},
        {"XStatusHistory", "X-Status Message Change", "9008", "0x50a", "changed his/her x-status message to %new%",
         "removed his/her x-status message"},
    };
    CompanionSet set;
    set.historyEvents = true;
    useCompanions(set);
    loadPlugin();  // Load alone: the registrations do not wait for the other plug-ins

    std::vector<TranscriptEntry> registered = host.transcript.entriesOfKind("history-register");
    // Fatal on purpose: the loop below indexes seven entries.
    ASSERT_EQ(registered.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        const Row& row = rows[i];
        const TranscriptEntry& e = registered[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(*e.field("size"), std::to_string(sizeof(HistoryEventType)));
        EXPECT_EQ(*e.field("module"), "Kestrine");
        EXPECT_EQ(*e.field("name"), row.name);
        EXPECT_EQ(*e.field("description"), row.description);
        EXPECT_EQ(*e.field("event-type"), row.eventType);
        EXPECT_EQ(*e.field("flags"), row.flags);
        // ListenHistory has a removal text and so registers 2 templates; ClientHistory has none,
        // registers 1, and its template1 field must be absent, not empty.
        EXPECT_EQ(*e.field("templates"), row.removalText ? "2" : "1");
        EXPECT_EQ(*e.field("template0"), changeTemplate(row.changeText));
        if (row.removalText) EXPECT_EQ(*e.field("template1"), removalTemplate(row.removalText));
        else EXPECT_EQ(e.field("template1"), nullptr);
    }
}

TEST_F(History, WithoutTheCompanionNothingIsRegisteredAndTrackingGoesOn)
{
    if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    addFullProtocol();
    ann = addContact("ann", "ICQ");
    startPlugin();
    EXPECT_TRUE(host.transcript.entriesOfKind("history-register").empty());
    write(ann, "ICQ", "Nick", StoredValue::wideText(u"Ann"));
    wait(3000);
    EXPECT_TRUE(host.transcript.entriesOfKind("history-event").empty());
    StoredValue copy;
    // With no companion there is no event to show that the write was examined, so the stored copy
    // serves as the evidence.
    ASSERT_TRUE(stored(ann, "ICQ_Nick_Current", copy)) << "the change was examined all the same";
    EXPECT_EQ(copy.wide, u"Ann");
}

// What the companion was handed, copied during the call.
struct SeenEntry {
    int cbSize;
    ContactHandle contact;
    int eventType, padding, templateNumber, variableCount;
    bool additionalData;
    int additionalDataSize;
    uint32_t flags;
    // Owned strings, because this copy is read after the service call has returned.
    std::vector<std::u16string> variables;
    LParam second;  // the service's second argument
};

TEST_F(History, EventRecordOfAChangeAndOfARemoval)
{
    if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    startWithHistory();
    std::mutex mutex;
    std::vector<SeenEntry> seen;
    host.services.create(hostnames::HE_ADD_TO_HISTORY, [&](WParam w, LParam l) -> intptr_t {
        auto* e = reinterpret_cast<const HistoryEventEntry*>(w);
        SeenEntry s{e->cbSize, e->contact, e->eventType, e->padding, e->templateNumber, e->variableCount,
                    e->additionalData != nullptr, e->additionalDataSize, e->flags, {}, l};
        for (int i = 0; i < e->variableCount; ++i) s.variables.push_back(e->variables[i]);
        std::lock_guard<std::mutex> guard(mutex);
        seen.push_back(s);
        return 0;
    });

    struct Case {
        const char* name;
        const char* module;
        const char* setting;
        StoredValue value;
        int eventType, templateNumber;
        std::vector<std::u16string> variables;
    };
    const Case cases[] = {
        {"status change", "ICQ", "Status", StoredValue::word(STATUS_AWAY), 25368, 0,
         {u"old", u"Offline", u"new", u"Away", u"msg", u"<empty>"}},
        {"status message change", "CList", "StatusMsg", StoredValue::wideText(u"lunch"), 9002, 0,
         {u"old", u"<empty>", u"new", u"lunch"}},
        {"status message removal", "CList", "StatusMsg", StoredValue::wideText(u""), 9002, 1,
         {u"old", u"lunch", u"new", u"<empty>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> guard(mutex);
            seen.clear();
        }
        write(ann, c.module, c.setting, c.value);
        wait(3000);
        std::lock_guard<std::mutex> guard(mutex);
        ASSERT_EQ(seen.size(), 1u);
        const SeenEntry& s = seen[0];
        EXPECT_EQ(s.cbSize, static_cast<int>(sizeof(HistoryEventEntry)));
        EXPECT_EQ(s.contact, ann);
        EXPECT_EQ(s.eventType, c.eventType);
        EXPECT_EQ(s.padding, 0);
        EXPECT_EQ(s.templateNumber, c.templateNumber);
        EXPECT_EQ(s.variableCount, static_cast<int>(c.variables.size()));
        EXPECT_EQ(s.variables, c.variables);
        EXPECT_FALSE(s.additionalData);
        EXPECT_EQ(s.additionalDataSize, 0);
        EXPECT_EQ(s.flags, 4u);
        EXPECT_EQ(s.second, 0);
    }
    host.shutdown();  // before the records the service writes into go away
}

}  // namespace
