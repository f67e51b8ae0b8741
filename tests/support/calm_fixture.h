// The calm rules' fixture: a fresh host per case with the user online on
// ICQ since long ago, contacts whose changes reach every output at once, and
// at the end of every case the check that nothing was missed: every change
// that reached a noisy output ended in exactly one place of the books, and
// what the books say the user was told is what the outputs were asked for.
#pragma once

#include "calm/calm_ledger.h"
#include "calm/calm_options.h"
#include "calm/calm_rules.h"
#include "host/host_names.h"
#include "host/settings_keys.h"
#include "support/plugin_fixture.h"
#include "tracking/tracked_types.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace calmfixture {

inline constexpr uint32_t AN_HOUR = 3600000;
inline constexpr uint32_t LONG_AGO = 600000;
// Short names for the cases' tables.
inline constexpr int AWAY = STATUS_AWAY, DND = STATUS_DO_NOT_DISTURB, NA = STATUS_NOT_AVAILABLE, OCCUPIED = STATUS_OCCUPIED,
              INVISIBLE = STATUS_INVISIBLE;

inline constexpr uint32_t beforeWrap(uint32_t ms) { return static_cast<uint32_t>(0x100000000ull - ms); }

inline StoredValue word(uint16_t value) { return StoredValue::word(value); }
inline StoredValue dword(uint32_t value) { return StoredValue::dword(value); }

using Settings = std::vector<std::pair<std::string, StoredValue>>;

inline Settings with(Settings settings, const Settings& more)
{
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

inline std::vector<std::string> contactsNamed(const char* prefix, int count)
{
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

// "popup <title>: <text>", "sound <name>" and "speech <text>", in the order raised.
inline std::vector<std::string> heardIn(const std::vector<TranscriptEntry>& entries)
{
    std::vector<std::string> out;
    for (const TranscriptEntry& e : entries) {
        if (e.kind == "popup") out.push_back("popup " + *e.field("title") + ": " + *e.field("text"));
        else if (e.kind == "sound-played") out.push_back("sound " + *e.field("name"));
        else if (e.kind == "speech") out.push_back("speech " + *e.field("text"));
    }
    return out;
}

class CalmRules : public PluginFixture {
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
    }

    void TearDown() override
    {
        endCase();
        PluginFixture::TearDown();
    }

    // The promise that nothing is missed, checked at the end of every case:
    // the host shut down, so nothing is held, and every change that reached
    // a noisy output ended in exactly one place of the books. While the rules
    // saw every notification of the case, what the user was told is also
    // what the transcript shows: each popup, sound and sentence is a change
    // shown, a summary or the digest.
    void endCase()
    {
        if (!host.loaded()) return;
        if (!host.shutDown()) host.shutdown();
        host.joinThreads();
        const CalmAccounts books = calmAccounts();
        EXPECT_TRUE(calmHeldTally().empty()) << "nothing is held once the host has shut down";
        for (int kind = KIND_POPUP; kind < KIND_COUNT; ++kind) {
            SCOPED_TRACE(notificationKindNames[kind]);
            uint64_t ended = 0;
            for (int f = 0; f < CALM_FATE_COUNT; ++f) ended += books.fate[f][kind];
            EXPECT_EQ(ended, books.reached[kind]) << "every change that reached the output ended once";
            if (rulesSawEverything) {
                EXPECT_EQ(books.fate[FATE_SHOWN][kind] + books.summariesTold[kind] + books.digestsTold[kind],
                          raisedOn[kind]->load())
                    << "what the books say the user was told is what was raised";
            }
            // A summary or a digest told on an output counts a change of that output at least.
            EXPECT_GE(books.fate[FATE_SUMMED][kind], books.summariesTold[kind]);
            EXPECT_GE(books.fate[FATE_DIGESTED][kind], books.digestsTold[kind]);
        }
    }

    // Counts what the plug-in asks the companions and the host to raise, on
    // each noisy output, however a case clears the transcript.
    void countRaising()
    {
        for (auto& counter : raisedOn) counter = std::make_shared<std::atomic<uint64_t>>(0);
        const std::pair<const char*, int> services[] = {{hostnames::POPUP_ADD_WIDE, KIND_POPUP},
                                                         {hostnames::SOUND_PLAY, KIND_SOUND},
                                                         {hostnames::SPEAK_SAY_EX, KIND_SPEAK},
                                                         {hostnames::SPEAK_SAY_WIDE, KIND_SPEAK},
                                                         {hostnames::SPEAK_SAY, KIND_SPEAK}};
        for (const auto& [name, kind] : services) {
            ServiceFn original = host.services.find(name);
            if (!original) continue;
            std::shared_ptr<std::atomic<uint64_t>> counter = raisedOn[kind];
            host.services.create(name, [original, counter](WParam w, LParam l) -> intptr_t {
                counter->fetch_add(1);
                return original(w, l);
            });
        }
    }

    // A fresh host whose clock starts at `startTick`: the user online on ICQ
    // since long ago, the contacts named, every output of Status and
    // Nickname on and examined at once, and `settings` of the plug-in.
    void begin(const Settings& settings, std::vector<std::string> contacts = {"ann", "bob"},
               uint32_t startTick = AN_HOUR, const std::function<void()>& prepare = {})
    {
        endCase();
        host.reset(startTick);
        CompanionSet set;
        set.historyEvents = set.popupsWide = set.speechSay = set.speechSayW = true;
        useCompanions(set);
        addFullProtocol();
        for (const std::string& name : contacts) {
            ContactHandle c = addContact(name, "ICQ");
            host.database.write(c, "ICQ", "Nick", StoredValue::wideText(u"nick"));
            host.database.write(c, "Kestrine", "ICQ_Nick_Current", StoredValue::wideText(u"nick"));
        }
        for (const char* type : {"StatusHistory", "NickHistory"}) {
            host.database.write(nullptr, "Kestrine", std::string(type) + "_Delay", word(0));
            host.database.write(nullptr, "Kestrine", std::string(type) + "_SpeakTrackChanges", StoredValue::byte(1));
        }
        for (const auto& setting : settings) host.database.write(nullptr, "Kestrine", setting.first, setting.second);
        if (prepare) prepare();
        countRaising();
        startPlugin();
        // Once the times are resident: the contacts added and the user
        // connected long ago, so the acknowledgements below cross no offline line.
        const uint32_t then = startTick - LONG_AGO;
        for (const std::string& name : contacts)
            host.database.write(contact(name), "Kestrine", CREATION_TICK_KEY, dword(then));
        for (const char* protocol : {"ICQ", "JABBER"}) {
            host.database.write(nullptr, "Kestrine", std::string(protocol) + "_OnOfflineTickCount", dword(then));
            host.database.write(nullptr, "Kestrine", std::string(protocol) + "_LastStatus", word(STATUS_ONLINE));
        }
        started = hostclock::elapsedMs();
        rulesSawEverything = CalmRulesOn();
    }

    ContactHandle contact(const std::string& name) const { return host.database.findContact(name); }

    void status(const std::string& who, int value) { write(contact(who), "ICQ", "Status", word(static_cast<uint16_t>(value))); }
    void nick(const std::string& who, const std::u16string& value)
    {
        write(contact(who), "ICQ", "Nick", StoredValue::wideText(value));
    }
    void own(int value) { host.acknowledgeStatus("ICQ", value); hostclock::settle(); }

    std::vector<std::string> heard() const { return heardIn(host.transcript.entries()); }
    std::vector<std::string> popups() const
    {
        std::vector<std::string> out;
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("popup"))
            out.push_back(*e.field("title") + ": " + *e.field("text"));
        return out;
    }
    // Each popup's time in ms after begin().
    std::vector<uint64_t> popupTimes() const
    {
        std::vector<uint64_t> out;
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("popup")) out.push_back(e.timeMs - started);
        return out;
    }

    uint64_t started = 0;
    bool rulesSawEverything = false;  // the rules were on from the start of the case
    std::shared_ptr<std::atomic<uint64_t>> raisedOn[KIND_COUNT];
};

inline std::string statusPopup(const std::string& who, const std::string& now, const std::string& was)
{
    return who + ": changed his/her status to " + now + ": <empty> (was " + was + ")";
}

// One write of a step: a status, or a nickname when one is given.
struct Step {
    uint32_t waitBefore;  // ms
    const char* who;
    int status;
    const char16_t* nick = nullptr;
};

class CalmRulesTest : public CalmRules {
public:
    void run(const std::vector<Step>& steps, uint32_t waitAfter)
    {
        for (const Step& step : steps) {
            wait(step.waitBefore);
            if (step.nick) nick(step.who, step.nick);
            else status(step.who, step.status);
        }
        wait(waitAfter);
    }
};


}  // namespace calmfixture
