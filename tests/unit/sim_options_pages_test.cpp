// The simulated host's options dialog without windows: "Opt/Initialise"
// raised by openOptions(), and "Opt/AddPage" recording and keeping pages.
#include "host/host_names.h"
#include "scenario.h"
#include "support/host_fixture.h"

#include <cstring>
#include <functional>

namespace {

// Raises "Opt/Initialise" by opening the simulated dialog and checks which pages the host keeps,
// records or refuses. Each test puts its behaviour in onInitialise, which the hooked optInit calls
// with the value of the current opening. That behaviour passes records on through addPage, and the
// value has to go with them for the host to accept a page. The results are then read from the
// returned pages and from the host's transcript.
intptr_t HOSTAPI_WINDOW pageProc(void*, uint32_t, WParam, LParam) { return 0; }

// What the test's "Opt/Initialise" handler does with the value it receives.
std::function<void(WParam)> onInitialise;
// One value for each time the event was raised, oldest first, so back() belongs to the latest
// opening.
std::vector<WParam> initialiseValues;

int HOSTAPI optInit(WParam dialog, LParam)
{
    initialiseValues.push_back(dialog);
    if (onInitialise) onInitialise(dialog);
    return 0;
}

// Reaches the host through its instance because the captureless lambdas that call this have no
// fixture at hand.
intptr_t addPage(WParam dialog, const OptionsPageRecord* record)
{
    return SimHost::instance().services.call(hostnames::OPT_ADD_PAGE, dialog, reinterpret_cast<LParam>(record));
}

OptionsPageRecord pageRecord()
{
    OptionsPageRecord record;
    // Fields a test leaves alone are null or zero, which the host takes as absent.
    std::memset(&record, 0, sizeof record);
    record.cbSize = sizeof record;
    return record;
}

// The handler and the recorded values are globals that outlive a test, so they are reset around
// each one.
class SimOptionsPages : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        onInitialise = nullptr;
        initialiseValues.clear();
        host.services.hook(hostnames::EV_OPT_INITIALISE, optInit);
    }
    void TearDown() override
    {
        // Emptied before the base tears down, so an event raised from there would only be recorded
        // and would not run a test's lambda.
        onInitialise = nullptr;
        HostFixture::TearDown();
    }
};

const int popupExpertControls[] = {1068, 1004, 1069};

// The expected strings are spelled as the transcript writes them: "none" for an absent text or
// list, a number or a quoted name for the template, hexadecimal for the flags, and UTF-8 for the
// title.
struct PageCase {
    const char* name;
    void (*fill)(OptionsPageRecord&);
    // Expected transcript fields, in this order.
    const char* title;
    const char* group;
    const char* tab;
    const char* templateText;
    const char* flags;
    const char* procedure;
    const char* simpleBottom;
    const char* expertOnly;
};

const PageCase pageCases[] = {
    {"history-tab",
     [](OptionsPageRecord& r) {
         r.title = "Status";
         r.group = "History";
         r.tab = "Notifications";
         // A small number carried in the pointer is a template id, not an address. It comes back
         // as templateId 215, while the "PAGE" case fills templateName and leaves the id 0.
         r.dialogTemplate = reinterpret_cast<const char*>(uintptr_t{215});
         r.dialogProc = pageProc;
         r.flags = 6;
     },
     "Status", "History", "Notifications", "215", "0x6", "yes", "0", "none"},
    {"popup-page-with-simple-mode",
     [](OptionsPageRecord& r) {
         r.title = "Status Change";
         r.group = "Popups";
         r.dialogTemplate = reinterpret_cast<const char*>(uintptr_t{122});
         r.dialogProc = pageProc;
         r.flags = 4;
         r.simpleBottomControl = 1063;
         r.expertOnlyControls = popupExpertControls;
         r.expertOnlyCount = 3;
     },
     "Status Change", "Popups", "none", "122", "0x4", "yes", "1063", "1068,1004,1069"},
    {"top-level-named-template-without-procedure",
     [](OptionsPageRecord& r) {
         r.title = "Caf\xE9";  // the host's ANSI code page
         r.dialogTemplate = "PAGE";
     },
     "Caf\xC3\xA9", "none", "none", "\"PAGE\"", "0x0", "no", "0", "none"},
    {"expert-count-limits-the-list",
     [](OptionsPageRecord& r) {
         r.title = "Speak";
         r.expertOnlyControls = popupExpertControls;
         // The array has three entries, but only the first, 1068, may be read.
         r.expertOnlyCount = 1;
     },
     "Speak", "none", "none", "0", "0x0", "no", "0", "1068"},
};

TEST_F(SimOptionsPages, EachAddedPageIsRecordedAndReturnedInOrder)
{
    // Adds all pages during one opening, so that their order can be checked against the table.
    onInitialise = [](WParam dialog) {
        for (const PageCase& c : pageCases) {
            OptionsPageRecord record = pageRecord();
            c.fill(record);
            EXPECT_EQ(addPage(dialog, &record), 0) << c.name;
        }
    };
    std::vector<SimOptionsPage> pages = host.openOptions();
    // The loop below indexes pages and entries by table position, so a wrong length has to end the
    // test here.
    ASSERT_EQ(pages.size(), std::size(pageCases));
    std::vector<TranscriptEntry> entries = host.transcript.entriesOfKind("options-page");
    ASSERT_EQ(entries.size(), std::size(pageCases));
    for (size_t i = 0; i < std::size(pageCases); ++i) {
        const PageCase& c = pageCases[i];
        SCOPED_TRACE(c.name);
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"title", c.title},   {"group", c.group},         {"tab", c.tab},
            {"template", c.templateText}, {"flags", c.flags}, {"procedure", c.procedure},
            {"simple-bottom", c.simpleBottom}, {"expert-only", c.expertOnly}};
        // Comparing the whole list also catches fields that are extra, missing or in another
        // order.
        EXPECT_EQ(entries[i].fields, expected);
        EXPECT_EQ(pages[i].title, c.title);
        EXPECT_EQ(pages[i].hasGroup, std::string(c.group) != "none");
        EXPECT_EQ(pages[i].hasTab, std::string(c.tab) != "none");
        EXPECT_EQ(pages[i].dialogProc != nullptr, std::string(c.procedure) == "yes");
    }
    EXPECT_EQ(pages[0].templateId, 215u);
    EXPECT_EQ(pages[2].templateName, "PAGE");
    EXPECT_EQ(pages[2].templateId, 0u);
    EXPECT_EQ(pages[1].expertOnlyControls, (std::vector<int>{1068, 1004, 1069}));
    EXPECT_EQ(pages[1].simpleBottomControl, 1063);
    // The host still holds the pages after openOptions has returned them.
    EXPECT_EQ(host.optionsPages().size(), pages.size());
}

// The host has to copy the texts and the control list during the call. The buffers are overwritten
// right after it and are gone once the handler returns, before the pages are looked at.
TEST_F(SimOptionsPages, PagesKeepTheirTextsAfterTheCallerReusesItsBuffers)
{
    onInitialise = [](WParam dialog) {
        char title[16] = "General";
        char group[16] = "History";
        int expert[2] = {1001, 1002};
        OptionsPageRecord record = pageRecord();
        record.title = title;
        record.group = group;
        record.expertOnlyControls = expert;
        record.expertOnlyCount = 2;
        addPage(dialog, &record);
        std::strcpy(title, "Overwritten");
        std::strcpy(group, "Gone");
        expert[0] = 0;
    };
    std::vector<SimOptionsPage> pages = host.openOptions();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].title, "General");
    EXPECT_EQ(pages[0].group, "History");
    EXPECT_EQ(pages[0].expertOnlyControls, (std::vector<int>{1001, 1002}));
}

TEST_F(SimOptionsPages, EveryOpeningRaisesTheEventWithItsOwnValueAndStartsEmpty)
{
    onInitialise = [](WParam dialog) {
        OptionsPageRecord record = pageRecord();
        record.title = "One";
        addPage(dialog, &record);
    };
    EXPECT_EQ(host.openOptions().size(), 1u);
    EXPECT_EQ(host.openOptions().size(), 1u) << "the second opening does not keep the first one's pages";
    ASSERT_EQ(initialiseValues.size(), 2u);
    // Zero is ruled out because the refusal cases use it to mean that no opening is under way.
    EXPECT_NE(initialiseValues[0], 0u);
    EXPECT_NE(initialiseValues[0], initialiseValues[1]);
    EXPECT_EQ(fieldsOf("event", "name"), (std::vector<std::string>{"Opt/Initialise", "Opt/Initialise"}));
}

struct RefusalCase {
    const char* name;
    // Calls "Opt/AddPage" given the value of the opening under way (0
    // outside one) and of the opening before; returns the service's answer.
    intptr_t (*call)(WParam current, WParam earlier);
    // Decides whether the call is made from inside the event or after the dialog has finished
    // opening.
    bool duringOpening;
    const char* reason;
};

// Apart from the first case, which runs outside the event, each record or value has one thing
// wrong, so the reason in the transcript shows which check refused it.
const RefusalCase refusalCases[] = {
    {"outside-the-event",
     [](WParam, WParam earlier) {
         OptionsPageRecord record = pageRecord();
         return addPage(earlier, &record);
     },
     false, "not during Opt/Initialise"},
    {"another-value",
     [](WParam current, WParam) {
         OptionsPageRecord record = pageRecord();
         // Differs from the current value by one, so the host has to compare for equality and not
         // just for non-zero.
         return addPage(current + 1, &record);
     },
     true, "not the value of Opt/Initialise"},
    {"value-of-an-earlier-opening",
     [](WParam, WParam earlier) {
         OptionsPageRecord record = pageRecord();
         return addPage(earlier, &record);
     },
     true, "not the value of Opt/Initialise"},
    {"record-of-another-size",
     [](WParam current, WParam) {
         OptionsPageRecord record = pageRecord();
         record.cbSize = 60;
         return addPage(current, &record);
     },
     true, "size 60"},
    {"no-record", [](WParam current, WParam) { return addPage(current, nullptr); }, true, "no record"},
    {"expert-count-without-list",
     [](WParam current, WParam) {
         OptionsPageRecord record = pageRecord();
         // The list pointer stays null from pageRecord, so the count promises two controls that
         // are not there.
         record.expertOnlyCount = 2;
         return addPage(current, &record);
     },
     true, "expert-only controls without their list"},
};

// These three carry the case into the handler and its answer back out, so they have to be set
// before the dialog opens.
const RefusalCase* currentRefusal = nullptr;
WParam earlierValue = 0;
intptr_t refusalResult = 0;

TEST_F(SimOptionsPages, PagesTheHostCannotTakeAreRefusedAndNotKept)
{
    for (const RefusalCase& c : refusalCases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, because the checks below expect exactly one refusal in the whole
        // transcript.
        host.transcript.clear();
        onInitialise = nullptr;
        // Opened without a handler just to obtain a value that is real but out of date by the time
        // the case runs.
        host.openOptions();
        earlierValue = initialiseValues.back();
        currentRefusal = &c;
        // Neither success nor refusal, so a handler that never ran fails the check for 1.
        refusalResult = -1;
        std::vector<SimOptionsPage> pages;
        if (c.duringOpening) {
            onInitialise = [](WParam dialog) { refusalResult = currentRefusal->call(dialog, earlierValue); };
            pages = host.openOptions();
        } else {
            refusalResult = c.call(0, earlierValue);
            // No dialog is opened in this branch, so the pages are read from the host, where the
            // opening above left none.
            pages = host.optionsPages();
        }
        EXPECT_EQ(refusalResult, 1);
        EXPECT_TRUE(pages.empty());
        EXPECT_EQ(fieldsOf("options-page-refused", "reason"), std::vector<std::string>{c.reason});
        EXPECT_TRUE(host.transcript.entriesOfKind("options-page").empty());
    }
}

// Both a bare word and a key=value pair after the verb have to be rejected while parsing, before
// any command runs.
TEST_F(SimOptionsPages, TheScenarioVerbTakesNoWords)
{
    EXPECT_EQ(parseScenario("t", "options\n").commands.at(0).verb, "options");
    EXPECT_THROW(parseScenario("t", "options General\n"), ScenarioError);
    EXPECT_THROW(parseScenario("t", "options group=History\n"), ScenarioError);
}

}  // namespace
