// Sounds: the host sounds each type registers while the plug-in loads, and
// the one a report plays, with a language pack that translates their texts.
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

    void start()
    {
        host.translation.loadText("[%s change]\n%s wechselt\n[%s removal]\n%s entfernt\n");
        CompanionSet companions;
        companions.historyEvents = true;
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
    write(ann, "ICQ", "Status", word(40073));
    wait(5000);
    write(ann, "CList", "StatusMsg", wide(u"lunch"));
    wait(5000);
    write(ann, "CList", "StatusMsg", wide(u""));
    wait(5000);
    EXPECT_EQ(fieldsOf("sound-played", "name"),
              (std::vector<std::string>{"Status change", "Status Message change", "Status Message removal"}));
}

}  // namespace
