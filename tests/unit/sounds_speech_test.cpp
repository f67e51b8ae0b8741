// Sounds: the host sounds each type registers while the plug-in loads, and
// the one a report plays, with a language pack that translates their texts;
// speech through the companion's templates or the plug-in's own.
#include "support/plugin_fixture.h"

#include <string>
#include <vector>

namespace {

constexpr int STATUS_MESSAGE_EVENT = 9002;

StoredValue wide(const std::u16string& text) { return StoredValue::wideText(text); }
StoredValue word(uint16_t value) { return StoredValue::word(value); }

// A language pack that translates both sound formats; ann online on ICQ.
class SoundsSpeech : public PluginFixture {
protected:
    ContactHandle ann = nullptr;

    // `speech`: the speech companion with its own templates, and plain speech.
    void start(bool speech = false)
    {
        host.translation.loadText("[%s change]\n%s wechselt\n[%s removal]\n%s entfernt\n");
        CompanionSet companions;
        companions.historyEvents = true;
        companions.speechSayEx = companions.speechSay = speech;
        useCompanions(companions);
        host.setHistoryTemplateEnabled(STATUS_MESSAGE_EVENT, 1, true);  // so a removal is reported
        addFullProtocol();
        ann = addContact("ann", "ICQ");
        host.database.write(ann, "ICQ", "Status", word(STATUS_ONLINE));
        startPlugin();
    }
};

// The options show a sound by its translated description; it is registered
// under the table's own name, in table order, a removal sound only for the
// types that can be removed.
TEST_F(SoundsSpeech, SoundsAreRegisteredUnderUntranslatedNames)
{
    start();
    std::vector<std::string> registered;
    for (const TranscriptEntry& e : host.transcript.entriesOfKind("sound-register"))
        registered.push_back(*e.field("name") + " | " + *e.field("description") + " | " + *e.field("section"));
    EXPECT_EQ(registered, (std::vector<std::string>{
                              "Client change | Client wechselt | Notifications",
                              "Listening change | Listening wechselt | Notifications",
                              "Listening removal | Listening entfernt | Notifications",
                              "Nickname change | Nickname wechselt | Notifications",
                              "Status change | Status wechselt | Notifications",
                              "Status Message change | Status Message wechselt | Notifications",
                              "Status Message removal | Status Message entfernt | Notifications",
                              "X-Status change | X-Status wechselt | Notifications",
                              "X-Status removal | X-Status entfernt | Notifications",
                              "X-Status Message change | X-Status Message wechselt | Notifications",
                              "X-Status Message removal | X-Status Message entfernt | Notifications",
                          }));
}

// The sound that plays is the one registered, whatever the language.
TEST_F(SoundsSpeech, ReportsPlayTheirSoundByItsUntranslatedName)
{
    if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    start();
    wait(31000);  // past the first 30 s, when a contact without a creation time counts as new
    write(ann, "ICQ", "Status", word(STATUS_AWAY));
    wait(5000);
    write(ann, "CList", "StatusMsg", wide(u"lunch"));
    wait(5000);
    write(ann, "CList", "StatusMsg", wide(u""));
    wait(5000);
    EXPECT_EQ(fieldsOf("sound-played", "name"),
              (std::vector<std::string>{"Status change", "Status Message change", "Status Message removal"}));
}

// With the speech companion's own templates, a report is announced by the
// type's name and its template's number (0 a change, 1 a removal), with the
// report's variables, never as text of the plug-in's own.
TEST_F(SoundsSpeech, TheCompanionsTemplatesAnnounceByTypeNameAndTemplateNumber)
{
    if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    start(true);
    wait(31000);
    write(ann, "CList", "StatusMsg", wide(u"lunch"));
    wait(5000);
    write(ann, "CList", "StatusMsg", wide(u""));
    wait(5000);
    std::vector<std::string> heard;
    for (const TranscriptEntry& e : host.transcript.entriesOfKind("speech")) {
        std::string line = *e.field("route") + " " + *e.field("name") + " " + *e.field("contact") + " flags " +
                           *e.field("flags") + " template " + *e.field("template") + " count " + *e.field("count");
        for (const auto& field : e.fields)
            if (field.first.compare(0, 4, "var.") == 0) line += " " + field.first.substr(4) + "=" + field.second;
        heard.push_back(line);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "SayEx SMH ann flags 2 template 0 count 4 old=<empty> new=lunch",
                         "SayEx SMH ann flags 2 template 1 count 4 old=lunch new=<empty>",
                     }));
}

// Without the companion's templates the plug-in speaks its own, each only
// while its switch is on: SpeakTrackRemoves is clear by default, so a
// removal says nothing then, on either route; the text goes wide when the
// companion takes wide text, else narrow.
TEST_F(SoundsSpeech, OwnSpeechSaysAChangeOrARemovalOnlyWhileItsSwitchIsOn)
{
    if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    const std::string change = "ann changed his/her status message to lunch", removal = "ann removed his/her status message";
    struct Case {
        const char* name;
        bool sayWide;
        int changes, removes;  // SMH_SpeakTrackChanges, SMH_SpeakTrackRemoves; -1 not stored
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"Say, removals not stored (off)", false, 1, -1, {"Say " + change}},
        {"Say, removals off", false, 1, 0, {"Say " + change}},
        {"Say, both on", false, 1, 1, {"Say " + change, "Say " + removal}},
        {"Say, removals alone", false, 0, 1, {"Say " + removal}},
        {"Say, neither stored", false, -1, -1, {}},
        {"SayW, removals not stored", true, 1, -1, {"SayW " + change}},
        {"SayW, removals alone", true, 0, 1, {"SayW " + removal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        CompanionSet companions;
        companions.historyEvents = companions.speechSay = true;
        companions.speechSayW = c.sayWide;
        useCompanions(companions);
        host.setHistoryTemplateEnabled(STATUS_MESSAGE_EVENT, 1, true);
        addFullProtocol();
        ann = addContact("ann", "ICQ");
        host.database.write(ann, "ICQ", "Status", word(STATUS_ONLINE));
        if (c.changes >= 0) host.database.write(nullptr, "Kestrine", "SMH_SpeakTrackChanges", StoredValue::byte(c.changes));
        if (c.removes >= 0) host.database.write(nullptr, "Kestrine", "SMH_SpeakTrackRemoves", StoredValue::byte(c.removes));
        startPlugin();
        wait(31000);
        write(ann, "CList", "StatusMsg", wide(u"lunch"));
        wait(5000);
        write(ann, "CList", "StatusMsg", wide(u""));
        wait(5000);
        std::vector<std::string> heard;
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("speech"))
            heard.push_back(*e.field("route") + " " + *e.field("text"));
        EXPECT_EQ(heard, c.heard);
        host.shutdown();
        host.joinThreads();
    }
}

}  // namespace
