// Change detection, followed from the host's database writes to the history
// events and the stored copies: coalescing within the delay, the folding of
// status messages into status examinations, the removal gate, vanished and
// unfit values, and the write filters.
#include "host/host_names.h"
#include "host/protocols.h"
#include "support/held_service_call.h"
#include "support/plugin_fixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Event types to narrow reports() to; they are the numbers before the slash in its lines.
constexpr int STATUS_MESSAGE_EVENT = 9002;
constexpr int LISTENING_EVENT = 9007;

StoredValue wide(const std::u16string& text) { return StoredValue::wideText(text); }
StoredValue status(int value) { return StoredValue::word(static_cast<uint16_t>(value)); }
const StoredValue DELETED{};  // a write of this removes the setting

// One database write, `atMs` after tracking started.
struct Write {
    // Counted from `origin`, not from the write before, and in ascending order within a list. A
    // second play() in the same test therefore builds its times on now().
    uint32_t atMs;
    const char* contact;
    const char* setting;
    StoredValue value;
};

// Each test drives the plug-in through database writes and reads the outcome from two places: the
// history events in the host's transcript, through reports(), and the plug-in's stored copies,
// through copyOf(). Both are needed, since a value can be examined and stored without a report, or
// reported without being stored.
class ChangeDetection : public PluginFixture {
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        // The expected reports name exact milliseconds, which a real clock would not reproduce.
        if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    }

    // The history companion is what gives the transcript its history events, so a test that
    // replaces this set without setting historyEvents has nothing for reports() to read.
    static CompanionSet historyOnly()
    {
        CompanionSet set;
        set.historyEvents = true;
        return set;
    }

    // A fresh host with an ICQ protocol carrying every type and two online
    // contacts, ann and bob; `prepare` adds to it before the plug-in starts.
    void begin(CompanionSet companions = historyOnly(), const std::function<void()>& prepare = {})
    {
        // Tables of cases call begin() once per case, so the plug-in of the case before may still
        // be running. The first call finds nothing loaded, and a plug-in already shut down must
        // not be shut down again.
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.reset();
        useCompanions(companions);
        addFullProtocol();
        // Written before the plug-in starts, so it starts no examination and leaves no copy: the
        // first status report of a test still reads "Offline -> ...". Being online is also what
        // lets the ListeningTo writes through.
        for (const char* name : {"ann", "bob"})
            host.database.write(addContact(name, "ICQ"), "ICQ", "Status", status(STATUS_ONLINE));
        // Runs once ann and bob exist, so it can look them up and write to them, and before the
        // start, so the plug-in finds its options and services in place.
        if (prepare) prepare();
        startPlugin();
        // Taken after the start, so time that passes while the plug-in starts does not shift the
        // expected times.
        origin = hostclock::elapsedMs();
    }

    void option(const char* key, const StoredValue& value) { host.database.write(nullptr, "Kestrine", key, value); }

    ContactHandle contact(const char* name) const { return host.database.findContact(name); }

    // The status message is kept under the contact list's module whatever the protocol; the other
    // settings used here are under the contact's protocol. The result may point into `protocol`,
    // so the caller's string must outlive its use.
    static const char* moduleOf(const char* setting, const std::string& protocol)
    {
        return std::string(setting) == "StatusMsg" ? "CList" : protocol.c_str();
    }

    // Writes the setting under the module the plug-in watches for it. A value of type
    // SETTING_DELETED, as DELETED is, removes the setting instead. Tests that need another module
    // must call write() themselves.
    void apply(const char* who, const char* setting, const StoredValue& value)
    {
        ContactHandle c = contact(who);
        std::string protocol = host.database.contactProtocol(c);
        if (value.type == SETTING_DELETED) remove(c, moduleOf(setting, protocol), setting);
        else write(c, moduleOf(setting, protocol), setting, value);
    }

    uint32_t now() const { return static_cast<uint32_t>(hostclock::elapsedMs() - origin); }

    // Plays the writes at their times, then lets every delay run out.
    void play(const std::vector<Write>& writes, uint32_t settleMs = 60000)
    {
        for (const Write& w : writes) {
            // Both numbers are unsigned, so a write timed in the past would make the difference
            // below wrap into a wait of weeks. The assertion leaves play() before that.
            ASSERT_GE(w.atMs, now());
            wait(w.atMs - now());
            apply(w.contact, w.setting, w.value);
        }
        // The default of 60 s outlasts the longest delay in these tests, the 30 s of ListeningTo.
        // It also sets where the next play() begins: after a single write at 0, now() is 60000.
        wait(settleMs);
    }

    // Every history event as "@ms contact type/template old -> new", and the
    // status message of a status report.
    std::vector<std::string> reports(int eventType = 0) const
    {
        std::vector<std::string> out;
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("history-event")) {
            // Zero stands for every event type.
            if (eventType && *e.field("event-type") != std::to_string(eventType)) continue;
            // The message part is added only if the event carries var.msg, so a nickname report
            // ends after its new text while a status report without a message ends in
            // "msg=<empty>".
            out.push_back("@" + std::to_string(e.timeMs - origin) + " " + value(e, "contact") + " " +
                          value(e, "event-type") + "/" + value(e, "template") + " " + value(e, "var.old") + " -> " +
                          value(e, "var.new") + (e.field("var.msg") ? " msg=" + value(e, "var.msg") : ""));
        }
        return out;
    }

    // A missing field becomes a visible text, so the comparison fails with a readable line instead
    // of a null pointer being read.
    static std::string value(const TranscriptEntry& e, const char* field)
    {
        const std::string* v = e.field(field);
        return v ? *v : "(missing)";
    }

    // Type and value in one text, such as "wide A" or "word 40073", so a copy stored with the
    // wrong type fails the comparison too.
    std::string copyOf(const char* who, const char* key) const
    {
        StoredValue v;
        return stored(contact(who), key, v) ? describeStoredValue(v) : "absent";
    }

    uint64_t origin = 0;
};

TEST_F(ChangeDetection, WritesWithinTheDelayAreMergedPerContact)
{
    struct Case {
        const char* name;
        std::vector<Write> writes;
        std::vector<std::string> reports;
    };
    // The delay is 3000 ms and a newer write of the same kind starts it again: nicknames at 0,
    // 1000 and 2000 give one examination at 2000 + 3000 = 5000. A message joining a pending status
    // does not restart it: status at 0 and message at 1000 are both examined at 3000. The reverse
    // order does: message at 0 and status at 2000 give 5000. In the second case the examination at
    // 14000 finds A again, equal to the copy stored at 3000, and reports nothing.
    const Case cases[] = {
        {"a burst of three nicknames: one examination, Delay after the third, from the empty text",
         {{0, "ann", "Nick", wide(u"A")}, {1000, "ann", "Nick", wide(u"B")}, {2000, "ann", "Nick", wide(u"C")}},
         {"@5000 ann 9001/0 <empty> -> C"}},
        {"A, then B and back to A within the delay: compared with the copy, nothing",
         {{0, "ann", "Nick", wide(u"A")}, {10000, "ann", "Nick", wide(u"B")}, {11000, "ann", "Nick", wide(u"A")}},
         {"@3000 ann 9001/0 <empty> -> A"}},
        {"a status message joins the pending status call and is examined right after it",
         {{0, "ann", "Status", status(STATUS_AWAY)}, {1000, "ann", "StatusMsg", wide(u"lunch")}},
         {"@3000 ann 25368/0 Offline -> Away msg=lunch", "@3000 ann 9002/0 <empty> -> lunch"}},
        {"a status write drops the pending status message call and examines both",
         {{0, "ann", "StatusMsg", wide(u"lunch")}, {2000, "ann", "Status", status(STATUS_AWAY)}},
         {"@5000 ann 25368/0 Offline -> Away msg=lunch", "@5000 ann 9002/0 <empty> -> lunch"}},
        {"a newer status write carries over the status message that had joined",
         {{0, "ann", "Status", status(STATUS_AWAY)},
          {500, "ann", "StatusMsg", wide(u"lunch")},
          {1000, "ann", "Status", status(STATUS_DO_NOT_DISTURB)}},
         {"@4000 ann 25368/0 Offline -> DND msg=lunch", "@4000 ann 9002/0 <empty> -> lunch"}},
        {"an x-status message joins the pending x-status call",
         {{0, "ann", "XStatusName", wide(u"Music")}, {1000, "ann", "XStatusMsg", wide(u"jazz")}},
         {"@3000 ann 9006/0 <empty> -> Music msg=jazz", "@3000 ann 9008/0 <empty> -> jazz"}},
        {"a nickname differing only in letter case is a change",
         {{0, "ann", "Nick", wide(u"ann")}, {10000, "ann", "Nick", wide(u"Ann")}},
         {"@3000 ann 9001/0 <empty> -> ann", "@13000 ann 9001/0 ann -> Ann"}},
        {"a client differing only in letter case is not, through the type's comparison",
         {{0, "ann", "MirVer", wide(u"miranda")}, {10000, "ann", "MirVer", wide(u"Miranda")}},
         {"@3000 ann 9005/0 <empty> -> miranda"}},
        {"a nickname and a client of one contact: neither call supersedes the other",
         {{0, "ann", "Nick", wide(u"A")}, {1000, "ann", "MirVer", wide(u"M")}},
         {"@3000 ann 9001/0 <empty> -> A", "@4000 ann 9005/0 <empty> -> M"}},
        {"two contacts: writes for one do not move the other's examination",
         {{0, "ann", "Nick", wide(u"A")}, {1000, "bob", "Nick", wide(u"B")}, {2000, "bob", "Nick", wide(u"B2")}},
         {"@3000 ann 9001/0 <empty> -> A", "@5000 bob 9001/0 <empty> -> B2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        play(c.writes);
        EXPECT_EQ(reports(), c.reports);
    }
}

// A pending call is given up only once its successor is queued. When queueing fails, the old call
// stays at its old time and reads the value then in the database: nickname A at 0 and B at 1000
// give "B" at 3000, where a queued write would have given 4000. A status that fails to queue
// behind a pending message is likewise taken along at 3000, not 5000.
TEST_F(ChangeDetection, AWriteTheQueueHasNoMemoryForIsStillExaminedByTheCallItSupersedes)
{
    struct Case {
        const char* name;
        std::vector<Write> before;
        Write starved;  // made while every allocation of the host fails
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"a newer nickname: the pending call examines it at its own time",
         {{0, "ann", "Nick", wide(u"A")}},
         {1000, "ann", "Nick", wide(u"B")},
         {"@3000 ann 9001/0 <empty> -> B"}},
        {"a status: the pending status message call takes the status over",
         {{0, "ann", "StatusMsg", wide(u"lunch")}},
         {2000, "ann", "Status", status(STATUS_AWAY)},
         {"@3000 ann 25368/0 Offline -> Away msg=lunch", "@3000 ann 9002/0 <empty> -> lunch"}},
        {"a newer status: the pending one keeps the status message that had joined it",
         {{0, "ann", "Status", status(STATUS_AWAY)}, {500, "ann", "StatusMsg", wide(u"lunch")}},
         {1000, "ann", "Status", status(STATUS_DO_NOT_DISTURB)},
         {"@3000 ann 25368/0 Offline -> DND msg=lunch", "@3000 ann 9002/0 <empty> -> lunch"}},
        {"nothing pending: nothing is queued and nothing is left behind", {}, {0, "ann", "Nick", wide(u"A")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        // Counted after the start, so what the plug-in allocates for its whole run is not taken
        // for a leak.
        const HostBlockCount blocks;
        // No settling time: the earlier call has to be still pending when the starved write comes.
        play(c.before, 0);
        wait(c.starved.atMs - now());
        // Allocations fail for this one write alone. They must be allowed again before the wait,
        // or the examination itself would run without memory and the case would show something
        // else.
        simmemory::failAllocationsAfter(0);
        apply(c.starved.contact, c.starved.setting, c.starved.value);
        simmemory::allowAllAllocations();
        // Had the write asked for no memory, the case would pass without having tested the
        // failure.
        ASSERT_GT(simmemory::failedAllocations(), 0u) << "the write needed memory the host did not have";
        wait(60000);
        EXPECT_EQ(reports(), c.reports);
        blocks.expectAllReturned();
    }
}

TEST_F(ChangeDetection, NicknameCopyFollowsReportsOnly)
{
    begin();
    play({{0, "ann", "Nick", wide(u"A")}});
    EXPECT_EQ(copyOf("ann", "ICQ_Nick_Current"), "wide A") << "the first value seen is stored";
    // Both times are worked out before play() starts, so the writes fall at 60000 and 61000 and
    // merge into one examination at 64000. It finds A, which equals the copy; B was never
    // examined.
    play({{now(), "ann", "Nick", wide(u"B")}, {now() + 1000, "ann", "Nick", wide(u"A")}});
    EXPECT_EQ(reports(), std::vector<std::string>{"@3000 ann 9001/0 <empty> -> A"});
    EXPECT_EQ(copyOf("ann", "ICQ_Nick_Current"), "wide A");
    // The list has the plug-in's writes but not the test's own Nick writes, so a needless rewrite
    // of the same copy would show as a second entry.
    EXPECT_EQ(fieldsOf("db-write", "setting"), std::vector<std::string>{"ICQ_Nick_Current"})
        << "the copy is written once, at the one report";
}

TEST_F(ChangeDetection, StatusMessageRemovalNeedsAnOutputThatTracksRemovals)
{
    struct Case {
        const char* name;
        bool popupCompanion, speechCompanion;
        std::vector<std::pair<const char*, int>> options;
        bool historyRemovalTemplate;
        StoredValue emptied;
        bool reported;
        // Last and with a default, so the other cases can leave it out.
        bool historyCompanion = true;
    };
    const Case cases[] = {
        {"tracked nowhere", false, false, {}, false, wide(u""), false},
        // The host's answer for the missing template service is nonzero.
        {"tracked nowhere, no history companion", false, false, {}, false, wide(u""), false, false},
        {"the log file tracks removals", false, false, {{"SMH_FileTrackRemoves", 1}}, false, wide(u""), true},
        {"the history removal template is on", false, false, {}, true, wide(u""), true},
        {"popups track removals", true, false, {{"SMH_PopupsTrackRemoves", 1}}, false, wide(u""), true},
        {"popup companion present, its removals off", true, false, {{"SMH_PopupsTrackRemoves", 0}}, false, wide(u""),
         false},
        {"own speech tracks removals", false, true, {{"SMH_SpeakTrackRemoves", 1}}, false, wide(u""), true},
        {"deleted rather than emptied, the file tracks removals", false, false, {{"SMH_FileTrackRemoves", 1}}, false,
         DELETED, true},
        {"deleted, tracked nowhere", false, false, {}, false, DELETED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompanionSet companions = historyOnly();
        companions.historyEvents = c.historyCompanion;
        companions.popupsWide = c.popupCompanion;
        companions.speechSay = c.speechCompanion;
        begin(companions, [&] {
            for (const auto& o : c.options) option(o.first, StoredValue::byte(static_cast<uint8_t>(o.second)));
            // Template 1 of the status message event is the one for removals, the "/1" in
            // "9002/1"; messages that appear or change use template 0.
            host.setHistoryTemplateEnabled(STATUS_MESSAGE_EVENT, 1, c.historyRemovalTemplate);
        });
        play({{0, "ann", "StatusMsg", wide(u"lunch")}});
        // A removal needs an old text to be removed. Without this copy every case would stay
        // silent, and those expecting silence would pass for the wrong reason.
        ASSERT_EQ(copyOf("ann", "CList_StatusMsg_Current"), "wide lunch");
        host.transcript.clear();
        play({{now(), "ann", "StatusMsg", c.emptied}});
        if (c.reported) {
            // The first play() ends at 60000, so the removal is written then and examined at
            // 63000. Once reported, the copy is deleted; unreported, it stays, so a later message
            // is still compared with "lunch".
            EXPECT_EQ(reports(STATUS_MESSAGE_EVENT), std::vector<std::string>{"@63000 ann 9002/1 lunch -> <empty>"});
            EXPECT_EQ(copyOf("ann", "CList_StatusMsg_Current"), "absent");
        } else {
            EXPECT_TRUE(reports().empty());
            EXPECT_EQ(copyOf("ann", "CList_StatusMsg_Current"), "wide lunch") << "the old copy stays";
            EXPECT_TRUE(host.transcript.entriesOfKind("sound-played").empty()) << "no removal sound";
        }
    }
}

TEST_F(ChangeDetection, VanishedAndUnfitValuesKeepTheCopyOfTheLastValueSeen)
{
    struct Case {
        const char* name;
        const char* setting;
        const char* copyKey;
        StoredValue original;
        // Overwrites the copy with a type the plug-in does not expect there. The old value then
        // reads as empty for a text and as the number 0, shown as Unknown, for a status, so even
        // an unchanged live value is reported, and the copy is put right.
        const char* badCopy;  // written over the plug-in's copy before the live write, or null
        StoredValue copyValue;
        StoredValue live;
        std::vector<std::string> reports;
        const char* copyAfter;
    };
    const Case cases[] = {
        {"nickname deleted", "Nick", "ICQ_Nick_Current", wide(u"Ann"), nullptr, {}, DELETED, {}, "wide Ann"},
        {"nickname rewritten as a blob", "Nick", "ICQ_Nick_Current", wide(u"Ann"), nullptr, {},
         StoredValue::blob("\x01\x02\x03"), {}, "wide Ann"},
        {"status deleted", "Status", "ICQ_Status_Current", status(STATUS_AWAY), nullptr, {}, DELETED, {}, "word 40073"},
        {"status rewritten as a blob", "Status", "ICQ_Status_Current", status(STATUS_AWAY), nullptr, {},
         StoredValue::blob("\x48\x9c\x00\x00"), {}, "word 40073"},
        {"a text in Status: the number 0, reported, never stored", "Status", "ICQ_Status_Current",
         status(STATUS_AWAY), nullptr, {}, wide(u"40072"), {"@70000 ann 25368/0 Away -> Unknown msg=<empty>"}, "word 40073"},
        {"the nickname copy is a blob: no old text", "Nick", "ICQ_Nick_Current", wide(u"Ann"), "ICQ_Nick_Current",
         StoredValue::blob("Ann"), wide(u"Ann"), {"@70000 ann 9001/0 <empty> -> Ann"}, "wide Ann"},
        {"the status copy is a text: the number 0", "Status", "ICQ_Status_Current", status(STATUS_AWAY),
         "ICQ_Status_Current", wide(u"40073"), status(STATUS_AWAY), {"@70000 ann 25368/0 Unknown -> Away msg=<empty>"},
         "word 40073"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        // Settles for 10 s instead of 60, which is enough for the 3 s delay and leaves now() at
        // 10000.
        play({{0, "ann", c.setting, c.original}}, 10000);
        ASSERT_EQ(reports().size(), 1u);
        host.transcript.clear();
        if (c.badCopy) host.database.write(contact("ann"), "Kestrine", c.badCopy, c.copyValue);
        // 10000 + 57000 puts the write at 67000, and the delay of 3000 gives the @70000 in the
        // expected reports.
        play({{now() + 57000, "ann", c.setting, c.live}});
        EXPECT_EQ(reports(), c.reports);
        EXPECT_EQ(copyOf("ann", c.copyKey), c.copyAfter);
        // The value's return is compared with the last value seen.
        play({{now(), "ann", c.setting, c.original}});
        // The transcript is not cleared in between, so the same list means that the value's return
        // added nothing. For the text written to Status this shows that the 0 was not stored: the
        // copy is still Away, and going back to Away is no change.
        EXPECT_EQ(reports(), c.reports);
    }
}

TEST_F(ChangeDetection, FirstStatusAfterAStartIsComparedWithOffline)
{
    begin(historyOnly(), [&] {
        // Seen in the host's last run; a resident copy is gone at this start.
        host.database.write(contact("ann"), "Kestrine", "ICQ_Status_Current", status(STATUS_ONLINE));
    });
    // The same value as the live one and the one in the old copy. It is reported only because the
    // comparison starts from Offline; had the old copy been kept over the start, there would be no
    // change to see.
    play({{0, "ann", "Status", status(STATUS_ONLINE)}});
    EXPECT_EQ(reports(), std::vector<std::string>{"@3000 ann 25368/0 Offline -> Online msg=<empty>"});
    EXPECT_EQ(copyOf("ann", "ICQ_Status_Current"), "word 40072");
}

TEST_F(ChangeDetection, ListeningWritesOfContactsNotOnlineAreDropped)
{
    struct Case {
        const char* name;
        StoredValue notOnline;
    };
    const Case cases[] = {{"status offline", status(STATUS_OFFLINE)}, {"status missing", DELETED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        // ListeningTo has a delay of 30 s: A at 0 is reported at 30000 and C at 91000 at 121000. B
        // comes while the contact is not online; had it been queued, it would show at 71000, and
        // C's report would read "B -> C". A missing status counts as not online.
        play({{0, "ann", "ListeningTo", wide(u"A")},
              {40000, "ann", "Status", c.notOnline},
              {41000, "ann", "ListeningTo", wide(u"B")},
              {90000, "ann", "Status", status(STATUS_ONLINE)},
              {91000, "ann", "ListeningTo", wide(u"C")}});
        // The dropped write is not postponed: the next examination compares with A.
        EXPECT_EQ(reports(LISTENING_EVENT),
                  (std::vector<std::string>{"@30000 ann 9007/0 <empty> -> A", "@121000 ann 9007/0 A -> C"}));
    }
}

// The write filter asks whether any of the five outputs is on for the
// contact: the notification outputs alone are reason enough to examine it.
TEST_F(ChangeDetection, AWriteIsExaminedWhenAnyOutputOfTheContactIsOn)
{
    struct Case {
        const char* name;
        std::vector<const char*> off;  // kinds whose flag ann has at 0
        bool examined;
    };
    const Case cases[] = {
        {"every output on", {}, true},
        {"only popup, sound and speech on", {"History", "File"}, true},
        {"only speech on", {"History", "File", "Popup", "Sound"}, true},
        {"every output off", {"History", "File", "Popup", "Sound", "Speak"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(historyOnly(), [&] {
            for (const char* kind : c.off)
                host.database.write(contact("ann"), "Kestrine", std::string("StatusHistory_") + kind + "_Enabled",
                                    StoredValue::byte(0));
        });
        // Past the first 30 s, when a contact without a creation time still counts as new.
        play({{31000, "ann", "Status", status(STATUS_AWAY)}});
        // The stored copy is the evidence of an examination, because with History off there is no
        // event to look for.
        EXPECT_EQ(copyOf("ann", "ICQ_Status_Current"), c.examined ? "word 40073" : "absent");
        // The search value is a std::string, so texts are compared and not pointers. A case with
        // Sound off can be examined and still play nothing.
        const bool soundOn = std::find(c.off.begin(), c.off.end(), std::string("Sound")) == c.off.end();
        EXPECT_EQ(fieldsOf("sound-played", "name"),
                  c.examined && soundOn ? std::vector<std::string>{"Status change"} : std::vector<std::string>{});
    }
}

// The comparison hook is asked with the live text first and the stored copy
// second; the fingerprint companion is told them in that order.
TEST_F(ChangeDetection, ClientsAreComparedLiveTextFirst)
{
    // Declared before begin() because the service holds a reference to it and is called during the
    // later play().
    std::vector<std::pair<std::string, std::string>> compared;
    begin(historyOnly(), [&] {
        host.services.create(hostnames::FINGERPRINT_SAME_CLIENTS, [&compared](WParam w, LParam l) -> intptr_t {
            std::string first = reinterpret_cast<const char*>(w), second = reinterpret_cast<const char*>(l);
            // One text twice asks for its program's name; none is known here.
            if (first != second) compared.emplace_back(first, second);
            return 0;
        });
    });
    play({{0, "ann", "MirVer", wide(u"Miranda 0.8")}, {10000, "ann", "MirVer", wide(u"Miranda 0.9")}});
    // On the first examination there is no copy yet, so the second text is empty; on the next one
    // it is the client stored by the first.
    EXPECT_EQ(compared, (std::vector<std::pair<std::string, std::string>>{{"Miranda 0.8", ""},
                                                                          {"Miranda 0.9", "Miranda 0.8"}}));
    EXPECT_EQ(reports(), (std::vector<std::string>{"@3000 ann 9005/0 <empty> -> Miranda 0.8",
                                                   "@13000 ann 9005/0 Miranda 0.8 -> Miranda 0.9"}));
}

TEST_F(ChangeDetection, MetacontactsKeepTheirStatusButNotTheirNickname)
{
    CompanionSet companions = historyOnly();
    companions.metacontacts = true;
    begin(companions, [&] {
        addProtocol("MetaContacts", STATUS_ONLINE);
        ContactHandle meta = addContact("meta", "MetaContacts");
        // ann exists by now since begin() adds her before it runs this function; she is both the
        // metacontact's only member and the last argument here.
        host.addMetacontact(meta, {contact("ann")}, contact("ann"));
    });
    // Both writes fall at the same moment and have the same delay, so the nickname's absence from
    // the reports is not a matter of time.
    play({{0, "meta", "Nick", wide(u"Neo")}, {0, "meta", "Status", status(STATUS_ONLINE)}});
    EXPECT_EQ(reports(), std::vector<std::string>{"@3000 meta 25368/0 Offline -> Online msg=<empty>"});
    EXPECT_EQ(copyOf("meta", "MetaContacts_Nick_Current"), "absent");
}

// A type watches one module: its setting's name written under another
// starts no examination, though the watched value waits there to be seen.
TEST_F(ChangeDetection, AWatchedNameUnderAnotherModuleIsNotExamined)
{
    struct Case {
        const char* name;
        const char* module;
        const char* setting;
        StoredValue value;
    };
    const Case cases[] = {
        {"the nickname under the contact list's module", "CList", "Nick", wide(u"X")},
        {"the status message under the protocol's module", "ICQ", "StatusMsg", wide(u"X")},
        {"the status under another protocol's module", "JABBER", "Status", status(STATUS_AWAY)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ann's status (Online) is there too, and no copy of it is kept at a start.
        begin(historyOnly(), [&] {
            // These are values the plug-in has not seen. If a write under the wrong module did
            // start an examination, it would find them and report a change from the empty text, so
            // silence proves that none ran.
            host.database.write(contact("ann"), "ICQ", "Nick", wide(u"Ann"));
            host.database.write(contact("ann"), "CList", "StatusMsg", wide(u"lunch"));
        });
        // Uses write() and not apply(), which would choose the right module by itself.
        write(contact("ann"), c.module, c.setting, c.value);
        wait(60000);
        EXPECT_TRUE(reports().empty());
    }
}

// The null contact's writes are the user's own settings, among them the
// watched names: turned away before the host is asked anything.
TEST_F(ChangeDetection, TheNullContactsWritesAskTheHostNothing)
{
    begin();
    // Created after the start, so that the calls the plug-in makes while starting are not counted.
    CallRecorder calls(host);
    // Names and modules are the watched ones, so the null contact is the only ground for turning
    // these writes away.
    write(nullptr, "ICQ", "Nick", wide(u"Me"));
    write(nullptr, "ICQ", "Status", status(STATUS_AWAY));
    write(nullptr, "CList", "StatusMsg", wide(u"busy"));
    EXPECT_EQ(calls.calls(), std::vector<std::string>{});
}

TEST_F(ChangeDetection, DelayZeroRunsAtTheWorkersNextTurn)
{
    // The delay is set per type: only the nickname's becomes 0, and the status keeps its 3000 ms.
    begin(historyOnly(), [&] { option("NickHistory_Delay", StoredValue::word(0)); });
    apply("ann", "Nick", wide(u"A"));
    apply("ann", "Status", status(STATUS_AWAY));
    // Checked without any wait in between: the nickname's examination has already run, while the
    // status written after it is still pending.
    EXPECT_EQ(reports(), std::vector<std::string>{"@0 ann 9001/0 <empty> -> A"}) << "no time has passed";
    wait(3000);
    EXPECT_EQ(reports(), (std::vector<std::string>{"@0 ann 9001/0 <empty> -> A",
                                                   "@3000 ann 25368/0 Offline -> Away msg=<empty>"}));
}

// The stored copy's key "%s_Nick_Current" takes 256 bytes: a protocol name of
// 242 characters has its copy; one of 243 has none, and with no copy to
// compare with, its nickname is not examined at all.
TEST_F(ChangeDetection, AProtocolNameTooLongForTheCopysKeyIsNotExamined)
{
    struct Case {
        const char* name;
        size_t length;
        std::vector<std::string> reports;
    };
    // "_Nick_Current" has 13 characters, so 242 + 13 plus the terminating zero is exactly 256
    // bytes, and 243 needs 257.
    const Case cases[] = {
        {"the longest name that fits", 242, {"@3000 dan 9001/0 <empty> -> Dan"}},
        {"one character more", 243, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string protocol(c.length, 'P');
        begin(historyOnly(), [&] {
            addProtocol(protocol, STATUS_ONLINE);
            addContact("dan", protocol);
        });
        play({{0, "dan", "Nick", wide(u"Dan")}});
        EXPECT_EQ(reports(), c.reports);
        EXPECT_EQ(copyOf("dan", (protocol + "_Nick_Current").c_str()), c.reports.empty() ? "absent" : "wide Dan");
        // One copy for the name that fits and none for the longer one. Looking for the full key
        // alone would miss a copy written under a shortened key.
        EXPECT_EQ(fieldsOf("db-write", "setting").size(), c.reports.size()) << "no copy under a key cut to size";
    }
}

TEST_F(ChangeDetection, OverLongTextsAreReportedWholeUnlessTheTypeFormatsThem)
{
    struct Case {
        const char* name;
        const char* setting;
        const char* copyKey;
        // How many characters of the 5000 the report shows. The client's 255 are its 256-character
        // buffer less the terminating zero.
        size_t shownLength;
    };
    const Case cases[] = {
        {"nickname: the live text itself", "Nick", "ICQ_Nick_Current", 5000},
        {"client: the formatter's 256-character buffer", "MirVer", "ICQ_MirVer_Current", 255},
    };
    const std::u16string longText = [] {
        std::u16string t;
        for (int i = 0; i < 5000; ++i) t += static_cast<char16_t>(u'a' + i % 26);
        return t;
    }();
    // Letter for letter is enough here because the text is plain a to z, one byte each in UTF-8.
    const std::string longUtf8(longText.begin(), longText.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        play({{0, "ann", c.setting, wide(longText)}});
        std::vector<TranscriptEntry> events = host.transcript.entriesOfKind("history-event");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(*events[0].field("var.new"), longUtf8.substr(0, c.shownLength));
        StoredValue copy;
        ASSERT_TRUE(stored(contact("ann"), c.copyKey, copy));
        EXPECT_EQ(copy.wide, longText) << "the copy is the live text, not the shown one";
        host.transcript.clear();
        // The comparison uses the whole live text and the whole copy. Had the client's copy been
        // cut to the 255 characters shown, the same text would count as a change each time it is
        // written.
        play({{now(), "ann", c.setting, wide(longText)}});
        EXPECT_TRUE(reports().empty()) << "the same long text again is no change";
    }
}

TEST_F(ChangeDetection, CharactersBeyondTheBasicPlaneSurviveIntoHistoryAndCopy)
{
    begin();
    // Each of these characters is a surrogate pair in UTF-16 and four bytes in UTF-8, so the
    // report checks the conversion and the copy checks that no pair was split.
    const std::u16string first = u"\U0001F600 Ann \U0001F431";
    const std::u16string second = u"Ann \U00010348";
    play({{0, "ann", "Nick", wide(first)}, {10000, "ann", "Nick", wide(second)}});
    // The reports are UTF-8 bytes in a std::string, which a u8 literal is not.
    auto utf8 = [](std::u8string_view text) { return std::string(text.begin(), text.end()); };
    EXPECT_EQ(reports(),
              (std::vector<std::string>{utf8(u8"@3000 ann 9001/0 <empty> -> \U0001F600 Ann \U0001F431"),
                                        utf8(u8"@13000 ann 9001/0 \U0001F600 Ann \U0001F431 -> Ann \U00010348")}));
    StoredValue copy;
    ASSERT_TRUE(stored(contact("ann"), "ICQ_Nick_Current", copy));
    EXPECT_EQ(copy.type, SETTING_WIDE);
    EXPECT_EQ(copy.wide, second);
}

TEST_F(ChangeDetection, WritesBeforeModulesLoadedAreNeitherTrackedNorKept)
{
    useCompanions(historyOnly());
    addFullProtocol();
    ContactHandle ann = addContact("ann", "ICQ");
    // Loads the plug-in without begin() or startPlugin(), so that a write can be placed between
    // loading and the modules-loaded event.
    loadPlugin();
    host.database.write(ann, "ICQ", "Nick", wide(u"Early"));
    host.modulesLoaded();
    wait(60000);
    EXPECT_TRUE(host.transcript.entriesOfKind("history-event").empty());
    EXPECT_EQ(copyOf("ann", "ICQ_Nick_Current"), "absent");
    origin = hostclock::elapsedMs();
    // The same text once more. It is reported as new, from the empty text, which shows that the
    // early write was not quietly stored as a copy.
    play({{0, "ann", "Nick", wide(u"Early")}});
    EXPECT_EQ(reports(), std::vector<std::string>{"@3000 ann 9001/0 <empty> -> Early"})
        << "seen for the first time now";
}

}  // namespace
