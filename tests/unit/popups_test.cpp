// Popups from a change to the click: what the record carries, which record
// is filled, the cuts of long texts, colours and delays, the click actions
// read at each click and run through the relay on the main thread, previews,
// and every popup's data freed exactly once.
#include "host/host_names.h"
#include "options/type_options.h"
#include "platform/platform.h"
#include "popups/popups.h"
#include "support/plugin_fixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

StoredValue word(uint16_t value) { return StoredValue::word(value); }
StoredValue byte(uint8_t value) { return StoredValue::byte(value); }
StoredValue wide(const std::u16string& text) { return StoredValue::wideText(text); }


struct Option {
    std::string key;  // without the module
    StoredValue value;
};

// By default the wide popup service and the history events are there and the narrow service is
// not. With both popup services false the plug-in has no popup companion at all, whatever the
// history flag says.
CompanionSet popupCompanion(bool wideService = true, bool narrowService = false, bool historyEvents = true)
{
    CompanionSet set;
    set.popupsWide = wideService;
    set.popupsNarrow = narrowService;
    set.historyEvents = historyEvents;
    return set;
}

// A test calls begin, makes changes to ann through the helpers below, and judges the outcome by
// the host's transcript: which popups were submitted, what a click opened, and what was closed and
// freed.
class Popups : public PluginFixture {
protected:
    // Null until begin adds the contact. The host is reset on every begin, so a handle or a
    // display name from an earlier round does not carry over.
    ContactHandle ann = nullptr;

    // A running plug-in and ann, online on an online ICQ. Status and
    // Listening are examined at once and notify from their first change.
    void begin(const std::vector<Option>& options = {}, const CompanionSet& companions = popupCompanion())
    {
        // Tests call begin once for each case, so a plug-in still running from the case before is
        // shut down first. Its threads are joined before the reset, because a thread still at work
        // would otherwise meet a host being emptied under it.
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.joinThreads();
        host.reset();
        useCompanions(companions);
        addFullProtocol();
        ann = addContact("ann", "ICQ");
        host.database.write(ann, "ICQ", "Status", word(STATUS_ONLINE));
        for (const char* type : {"StatusHistory", "ListenHistory"}) {
            setOption(std::string(type) + "_Delay", word(0));
            setOption(std::string(type) + "_DontNotifyOnConnect", byte(0));
        }
        // The caller's options are written after the two types' defaults, so an option with the
        // same key replaces the default.
        for (const Option& o : options) setOption(o.key, o.value);
        // The start comes after the companions, the protocol, the contact and the options, so the
        // plug-in finds all of them in place when it loads.
        startPlugin();
        // Contacts without a creation time count as new for the first 30 s of the clock.
        if (hostclock::isVirtual()) wait(31000);
    }

    // Writes a global setting, one under no contact, into the plug-in's module. This reaches the
    // database alone; a test that changes an option while the plug-in runs calls ReloadTypeOptions
    // afterwards.
    void setOption(const std::string& key, const StoredValue& value)
    {
        host.database.write(nullptr, "Kestrine", key, value);
    }

    // Examinations finished so far: each ends by writing or deleting a stored copy.
    size_t examined() const
    {
        size_t n = 0;
        for (const TranscriptEntry& e : host.transcript.entries()) {
            const std::string* setting = e.field("setting");
            // The suffix is 8 characters long. Asking for more than 8 demands a name before it and
            // also keeps the subtraction from wrapping below zero: for "X_Current", 9 characters,
            // the comparison starts at position 1.
            if ((e.kind == "db-write" || e.kind == "db-delete") && setting && setting->size() > 8 &&
                setting->compare(setting->size() - 8, 8, "_Current") == 0)
                ++n;
        }
        return n;
    }

    // Makes a change and lets its examination run to the end; on real time
    // (the Windows build) it is awaited, a few seconds at most.
    void examine(const std::function<void()>& change)
    {
        // The count is taken before the change, since on real time the examination may finish
        // before the loop looks for the first time.
        size_t before = examined();
        change();
        if (hostclock::isVirtual()) {
            wait(1000);
            return;
        }
        // At most 100 waits of 50 ms, 5 seconds in all, ending early at the first new stored copy.
        // Running out of time is no failure here: the caller's own checks then find the popup
        // missing.
        for (int i = 0; i < 100 && examined() == before; ++i) wait(50);
    }

    // The lambda captures the argument by reference, which holds because examine runs it before
    // returning.
    void changeStatus(int status) { examine([&] { write(ann, "ICQ", "Status", word(static_cast<uint16_t>(status))); }); }
    void listenTo(const std::u16string& song) { examine([&] { write(ann, "ICQ", "ListeningTo", wide(song)); }); }
    // Deleting the setting is what counts as a removal, so this leads to the template for removed
    // values and not to the one for changed values.
    void stopListening() { examine([&] { remove(ann, "ICQ", "ListeningTo"); }); }

    std::vector<TranscriptEntry> popups() const { return host.transcript.entriesOfKind("popup"); }

    std::vector<std::string> popupTexts() const { return fieldsOf("popup", "text"); }

    // What followed the click, as "kind contact thread" or "kind number".
    std::vector<std::string> afterwards(size_t from) const
    {
        // The index is a transcriptSize() taken before the click, so older entries are left out; 0
        // takes in the whole transcript. The order is kept, which lets a test check that a window
        // opened before its popup closed and its data was freed.
        std::vector<std::string> out;
        std::vector<TranscriptEntry> entries = host.transcript.entries();
        for (size_t i = from; i < entries.size(); ++i) {
            const TranscriptEntry& e = entries[i];
            if (e.kind == "history-window" || e.kind == "message-window")
                out.push_back(e.kind + " " + *e.field("contact") + " " + *e.field("thread"));
            if (e.kind == "popup-closed" || e.kind == "popup-data-freed") out.push_back(e.kind + " " + *e.field("number"));
        }
        return out;
    }

    size_t transcriptSize() const { return host.transcript.entries().size(); }

    size_t countOf(const std::string& kind, int number) const
    {
        size_t n = 0;
        // The comparison yields 0 or 1, which is added to the count. Tests expect exactly 1, so a
        // popup freed twice fails just as one never freed does.
        for (const std::string& value : fieldsOf(kind, "number")) n += value == std::to_string(number);
        return n;
    }
};

TEST_F(Popups, ChangePopupCarriesTheContactItsExpandedTemplateAndItsClickData)
{
    begin({{"StatusHistory_PopupsTemplateChanged", wide(u"%contact% is %new% now, was %old%")}});
    changeStatus(STATUS_AWAY);
    std::vector<TranscriptEntry> shown = popups();
    ASSERT_EQ(shown.size(), 1u);
    const TranscriptEntry& p = shown[0];
    EXPECT_EQ(*p.field("contact"), "ann");
    EXPECT_EQ(*p.field("title"), "ann") << "the contact's display name";
    EXPECT_EQ(*p.field("text"), "ann is Away now, was Offline");
    EXPECT_EQ(*p.field("icon"), "yes") << "the type's history-event icon";
    // The popup carries the click data that a later click needs to find its contact; a preview,
    // which has no contact, shows "no" here.
    EXPECT_EQ(*p.field("data"), "yes");
    EXPECT_EQ(*p.field("record"), "wide");
    // No colour option was written for this run, so these are the values the plug-in falls back
    // on: a white background and black text.
    EXPECT_EQ(*p.field("background"), "0xffffff");
    EXPECT_EQ(*p.field("text-colour"), "0x000000");
}

TEST_F(Popups, EachTrackingFlagGovernsOnlyItsOwnKind)
{
    struct Case {
        const char* name;
        uint8_t trackChanges;
        uint8_t trackRemoves;
        std::vector<std::string> texts;
    };
    // A song starts and then stops in every case, so the two flags alone decide which texts
    // appear. The first case also fixes their order, the change before the removal.
    const Case cases[] = {
        {"both tracked", 1, 1, {"on Song", "off"}},
        {"removals off: the change still shows", 1, 0, {"on Song"}},
        {"changes off: the removal still shows", 0, 1, {"off"}},
        {"neither", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({{"ListenHistory_PopupsTrackChanges", byte(c.trackChanges)},
               {"ListenHistory_PopupsTrackRemoves", byte(c.trackRemoves)},
               {"ListenHistory_PopupsTemplateChanged", wide(u"on %new%")},
               {"ListenHistory_PopupsTemplateRemoved", wide(u"off")}});
        listenTo(u"Song");
        stopListening();
        EXPECT_EQ(popupTexts(), c.texts);
    }
}

TEST_F(Popups, LongTextsAreCutAt2047UnitsNeverInsideASurrogatePair)
{
    // One character, but two UTF-16 units, so a cut counted in units can fall between its halves.
    const std::u16string smile = u"\U0001F600";
    struct Case {
        const char* name;
        std::string displayName;
        std::u16string song;
        std::string title;
        std::string text;
    };
    // With 2046 letters in front, the pair takes units 2047 and 2048: only its first half would
    // fit, so both halves go and 2046 units remain. With 2045 letters it takes units 2046 and
    // 2047, the last two that fit, and stays whole. The expected texts are UTF-8, where the pair
    // becomes four bytes.
    const Case cases[] = {
        {"a 3000-character text", "ann", std::u16string(3000, u'x'), "ann", std::string(2047, 'x')},
        {"a pair across the cut stays whole, so it goes", "ann", std::u16string(2046, u'x') + smile + u"yyy", "ann",
         std::string(2046, 'x')},
        {"a pair just before the cut stays", "ann", std::u16string(2045, u'x') + smile + u"yyy", "ann",
         std::string(2045, 'x') + "\xF0\x9F\x98\x80"},
        {"a 3000-character display name", std::string(3000, 'n'), u"short", std::string(2047, 'n'), "short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({{"ListenHistory_PopupsTemplateChanged", wide(u"%new%")}});
        // The name has to be set after begin, which creates ann anew. The template is %new% alone,
        // so the text is the song and nothing else counts towards the limit.
        host.setDisplayName(ann, c.displayName);
        listenTo(c.song);
        std::vector<TranscriptEntry> shown = popups();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(*shown[0].field("title"), c.title);
        EXPECT_EQ(*shown[0].field("text"), c.text);
    }
}

TEST_F(Popups, AClickDoesWhatItsButtonsActionSays)
{
    struct Case {
        const char* name;
        bool left;
        uint16_t action;
        std::vector<std::string> then;
        bool staysOpen;
    };
    const Case cases[] = {
        {"left, do nothing: the popup stays", true, 0, {}, true},
        {"right, close popup: nothing opens", false, 1, {"popup-closed 1", "popup-data-freed 1"}, false},
        {"left, show history: on the main thread, then closed", true, 2,
         {"history-window ann main", "popup-closed 1", "popup-data-freed 1"}, false},
        {"right, open message window: on the main thread, then closed", false, 3,
         {"message-window ann main", "popup-closed 1", "popup-data-freed 1"}, false},
        {"left, an unknown action: nothing opens, but it closes", true, 9, {"popup-closed 1", "popup-data-freed 1"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the option of the button under test is written; the other button keeps its default
        // action.
        begin({{c.left ? "StatusHistory_PopupsLeftClick" : "StatusHistory_PopupsRightClick", word(c.action)}});
        changeStatus(STATUS_AWAY);
        ASSERT_EQ(popups().size(), 1u);
        // Taken once the popup is up, so the list compared below holds what the click caused and
        // nothing from the change before it.
        size_t from = transcriptSize();
        ASSERT_TRUE(host.clickPopup(1, c.left));
        EXPECT_EQ(afterwards(from), c.then);
        // clickPopup tells whether the popup took the click. A popup whose action is to do nothing
        // is still open and takes the second one; a closed popup refuses it.
        EXPECT_EQ(host.clickPopup(1, c.left), c.staysOpen) << "a closed popup takes no more clicks";
    }
}

TEST_F(Popups, AnActionChangedWhileThePopupIsShownAppliesToItsNextClick)
{
    begin({{"StatusHistory_PopupsLeftClick", word(0)}});
    changeStatus(STATUS_AWAY);
    ASSERT_TRUE(host.clickPopup(1, true));
    EXPECT_TRUE(afterwards(0).empty());

    // What an options page's Apply does.
    setOption("StatusHistory_PopupsLeftClick", word(2));
    ReloadTypeOptions(TYPE_STATUS, PopupsControlsOf(TYPE_STATUS), POPUPS_CONTROL_COUNT);
    size_t from = transcriptSize();
    ASSERT_TRUE(host.clickPopup(1, true));
    EXPECT_EQ(afterwards(from),
              (std::vector<std::string>{"history-window ann main", "popup-closed 1", "popup-data-freed 1"}));
}

TEST_F(Popups, EveryPopupsDataIsFreedOnceWhetherAClickOrTheShutdownClosesIt)
{
    begin({{"StatusHistory_PopupsLeftClick", word(0)}});
    changeStatus(STATUS_AWAY);
    changeStatus(STATUS_ONLINE);
    changeStatus(STATUS_AWAY);
    // Three popups take three different ways to their end: number 2 is closed by a right click,
    // number 1 survives a click that does nothing, and number 3 is never clicked.
    ASSERT_EQ(popups().size(), 3u);
    ASSERT_TRUE(host.clickPopup(2, false));  // closes
    ASSERT_TRUE(host.clickPopup(1, true));   // stays
    size_t beforeShutdown = transcriptSize();
    host.shutdown();
    // The shutdown closes the two that are still open and frees the data of each right after
    // closing it. Number 2 must not turn up again, as its data went with the click.
    EXPECT_EQ(afterwards(beforeShutdown), (std::vector<std::string>{"popup-closed 1", "popup-data-freed 1",
                                                                    "popup-closed 3", "popup-data-freed 3"}));
    // Counted over the whole transcript, so a second release would show whether it came from the
    // click or from the shutdown.
    for (int number = 1; number <= 3; ++number) {
        EXPECT_EQ(countOf("popup-closed", number), 1u) << number;
        EXPECT_EQ(countOf("popup-data-freed", number), 1u) << number;
    }
}

TEST_F(Popups, DelayFollowsTheDelayType)
{
    struct Case {
        const char* name;
        uint16_t delayType;
        std::string delay;
    };
    const Case cases[] = {
        {"the companion's", 0, "0"},
        {"custom: the timeout", 1, "30"},
        {"permanent", 2, "-1"},
        {"an unknown type: the companion's", 3, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The timeout of 30 is stored in every case, so the answers 0 and -1 also show that the
        // other delay types ignore it.
        begin({{"StatusHistory_PopupsDelayType", word(c.delayType)}, {"StatusHistory_PopupsTimeout", word(30)}});
        changeStatus(STATUS_AWAY);
        EXPECT_EQ(fieldsOf("popup", "delay"), std::vector<std::string>{c.delay});
    }
}

TEST_F(Popups, PreviewShowsItsTextAsGivenWithTheChosenLookAndAnyClickClosesIt)
{
    begin();
    auto options = std::make_unique<TypeOptions>();
    options->PopupsDelayType = 1;
    options->PopupsTimeout = 40000;  // more than a signed 16-bit number holds
    options->PopupsBgColor = 0x123456;
    options->PopupsTextColor = 0x654321;
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "left click" : "right click");
        host.transcript.clear();
        RaisePreviewPopup(TYPE_LISTENING, u"Contact Name", u"is now listening to %new%", *options);
        std::vector<TranscriptEntry> shown = popups();
        ASSERT_EQ(shown.size(), 1u);
        const TranscriptEntry& p = shown[0];
        // With no contact and no click data there is nothing to open a window for, so either
        // button can do no more than close the popup, whatever its configured action.
        EXPECT_EQ(*p.field("contact"), "null");
        EXPECT_EQ(*p.field("title"), "Contact Name");
        // The placeholder stays in the text: a preview does not run its text through the template
        // expansion that a change popup gets.
        EXPECT_EQ(*p.field("text"), "is now listening to %new%");
        EXPECT_EQ(*p.field("icon"), "yes");
        EXPECT_EQ(*p.field("data"), "no");
        // Taken as a signed 16-bit number, 40000 would become 40000 - 65536 = -25536, a negative
        // delay. The full value here shows that it was widened unsigned.
        EXPECT_EQ(*p.field("delay"), "40000");
        EXPECT_EQ(*p.field("background"), "0x123456");
        EXPECT_EQ(*p.field("text-colour"), "0x654321");
        // The number is read from the record and not assumed to be 1, because the plug-in is not
        // restarted between the two rounds.
        int number = std::stoi(*p.field("number"));
        size_t from = transcriptSize();
        ASSERT_TRUE(host.clickPopup(number, left));
        // The freeing is recorded even though the popup had no data, so the plug-in's popup
        // procedure has to cope with null data when a preview closes.
        EXPECT_EQ(afterwards(from), (std::vector<std::string>{"popup-closed " + std::to_string(number),
                                                              "popup-data-freed " + std::to_string(number)}));
    }
}

TEST_F(Popups, DefaultColoursWinOverWindowsColoursWhichWinOverTheChosenOnes)
{
    // Writes a colour the way the transcript does, with at least six hex digits, so that the
    // system colours can be compared as text.
    auto hex = [](uint32_t colour) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%06x", static_cast<unsigned>(colour));
        return std::string(text);
    };
    struct Case {
        const char* name;
        uint8_t defaultColours;
        uint8_t windowsColours;
        std::string background;
        std::string text;
    };
    // The chosen colours are set in every case, so they have to give way whenever a flag is on.
    // The system colours are asked for at run time, as they depend on the machine; zero in both
    // fields leaves the colours to the companion.
    const Case cases[] = {
        {"both set: the companion's own", 1, 1, "0x000000", "0x000000"},
        {"default colours", 1, 0, "0x000000", "0x000000"},
        {"Windows colours: button face and window text", 0, 1, hex(platformSystemColour(15)),
         hex(platformSystemColour(8))},
        {"the chosen ones", 0, 0, "0x123456", "0x654321"},
    };
    // One start serves all cases, because a preview takes its look from the options object passed
    // to it and not from the stored settings.
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.transcript.clear();
        auto options = std::make_unique<TypeOptions>();
        options->PopupsDefaultColors = c.defaultColours;
        options->PopupsWinColors = c.windowsColours;
        options->PopupsBgColor = 0x123456;
        options->PopupsTextColor = 0x654321;
        RaisePreviewPopup(TYPE_STATUS, u"title", u"text", *options);
        EXPECT_EQ(fieldsOf("popup", "background"), std::vector<std::string>{c.background});
        EXPECT_EQ(fieldsOf("popup", "text-colour"), std::vector<std::string>{c.text});
    }
}

TEST_F(Popups, TheWideRecordIsPreferredAndTheNarrowOneIsTheFallback)
{
    struct Case {
        const char* name;
        CompanionSet companions;
        std::string record;
        std::string title;
        std::string text;
        std::string icon;
    };
    // The snowman is outside the ANSI code page and becomes a question mark in the narrow record,
    // while the accented letters survive. The transcript gives both records' texts in UTF-8, so
    // those letters read the same in every row.
    const Case cases[] = {
        {"wide only", popupCompanion(true, false), "wide", "Zo\xC3\xAB \xE2\x98\x83", "Caf\xC3\xA9 \xE2\x98\x83", "yes"},
        {"both: wide", popupCompanion(true, true), "wide", "Zo\xC3\xAB \xE2\x98\x83", "Caf\xC3\xA9 \xE2\x98\x83", "yes"},
        {"narrow only: what the ANSI code page cannot hold is lost", popupCompanion(false, true), "narrow",
         "Zo\xC3\xAB ?", "Caf\xC3\xA9 ?", "yes"},
        {"without history events: no icon", popupCompanion(true, false, false), "wide", "Zo\xC3\xAB \xE2\x98\x83",
         "Caf\xC3\xA9 \xE2\x98\x83", "no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({{"ListenHistory_PopupsTemplateChanged", wide(u"%new%")}}, c.companions);
        host.setDisplayName(ann, "Zo\xC3\xAB \xE2\x98\x83");
        listenTo(u"Caf\u00E9 \u2603");
        std::vector<TranscriptEntry> shown = popups();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(*shown[0].field("record"), c.record);
        EXPECT_EQ(*shown[0].field("contact"), "ann") << "either record names the contact";
        EXPECT_EQ(*shown[0].field("title"), c.title);
        EXPECT_EQ(*shown[0].field("text"), c.text);
        EXPECT_EQ(*shown[0].field("icon"), c.icon);
        // The right button keeps its default action here, which closes the popup and so leads to
        // the freeing counted below.
        ASSERT_TRUE(host.clickPopup(1, false));
        EXPECT_EQ(countOf("popup-data-freed", 1), 1u) << "clicks work the same through either record";
    }
}

// The icon lives for the submission only: each popup gives back what the
// history companion handed out, and gives back the null icon too when that
// companion is missing.
TEST_F(Popups, EachPopupGivesItsIconBackTheMissingOneToo)
{
    struct Case {
        const char* name;
        bool historyEvents;
    };
    const Case cases[] = {{"with the history companion's icons", true}, {"without them", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin({}, popupCompanion(true, false, c.historyEvents));
        auto handedOut = std::make_shared<std::vector<intptr_t>>();
        auto released = std::make_shared<std::vector<intptr_t>>();
        if (ServiceFn getIcon = host.services.find(hostnames::HE_GET_ICON))
            host.services.create(hostnames::HE_GET_ICON, [getIcon, handedOut](WParam w, LParam l) -> intptr_t {
                intptr_t icon = getIcon(w, l);
                handedOut->push_back(icon);
                return icon;
            });
        ServiceFn release = host.services.find(hostnames::ICON_RELEASE);
        ASSERT_TRUE(release);
        host.services.create(hostnames::ICON_RELEASE, [release, released](WParam w, LParam l) -> intptr_t {
            released->push_back(static_cast<intptr_t>(w));
            return release(w, l);
        });
        changeStatus(STATUS_AWAY);
        RaisePreviewPopup(TYPE_STATUS, u"title", u"text", *TypeOptionsOf(TYPE_STATUS));
        ASSERT_EQ(popups().size(), 2u);
        if (c.historyEvents) {
            ASSERT_EQ(handedOut->size(), 2u);
            EXPECT_NE((*handedOut)[0], 0);
            EXPECT_EQ(*released, *handedOut);
        } else {
            EXPECT_EQ(*released, (std::vector<intptr_t>{0, 0}));
        }
    }
}

TEST_F(Popups, ChangePopupWithoutItsDataOnlyClosesOnAClick)
{
    begin();
    ASSERT_TRUE(SubmitPopup(ann, u"title", u"text", nullptr, false, *TypeOptionsOf(TYPE_STATUS), TYPE_STATUS));
    EXPECT_EQ(fieldsOf("popup", "data"), std::vector<std::string>{"no"});
    ASSERT_TRUE(host.clickPopup(1, true));  // left: show history, had it a contact
    EXPECT_EQ(afterwards(0), (std::vector<std::string>{"popup-closed 1", "popup-data-freed 1"}));
}

// A popup the companion did not show will never free its data: the
// submission says so, and the data stays with the caller to free.
TEST_F(Popups, APopupTheCompanionRefusedLeavesItsDataWithTheCaller)
{
    struct Row {
        const char* name;
        CompanionSet companions;
        const char* service;
        intptr_t answer;
        bool taken;
    };
    const Row rows[] = {
        {"the wide record, refused", popupCompanion(true, false), hostnames::POPUP_ADD_WIDE, -1, false},
        {"the narrow record, refused", popupCompanion(false, true), hostnames::POPUP_ADD_NARROW, -1, false},
        {"the service gone by the call", popupCompanion(true, false), hostnames::POPUP_ADD_WIDE,
         HOST_SERVICE_NOT_FOUND, false},
        {"the wide record, shown", popupCompanion(true, false), hostnames::POPUP_ADD_WIDE, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        begin({}, row.companions);
        host.failService(row.service, row.answer);
        PopupClickData data{ann, TYPE_STATUS};
        EXPECT_EQ(SubmitPopup(ann, u"title", u"text", &data, false, *TypeOptionsOf(TYPE_STATUS), TYPE_STATUS),
                  row.taken);
    }
}

TEST_F(Popups, NothingIsRaisedOnceThePopupCompanionIsGone)
{
    begin();
    // The companion goes away after the plug-in has started, so its presence has to be looked up
    // at the time of use and not remembered from the start. The history events stay on, as the
    // check below relies on them.
    useCompanions(popupCompanion(false, false));
    EXPECT_FALSE(HasPopupCompanion());
    changeStatus(STATUS_AWAY);
    // Without this check the empty popup list would prove little, since it would also be empty if
    // the change had never been examined.
    EXPECT_EQ(fieldsOf("history-event", "contact"), std::vector<std::string>{"ann"}) << "the change was seen";
    EXPECT_TRUE(popups().empty());
}

}  // namespace
