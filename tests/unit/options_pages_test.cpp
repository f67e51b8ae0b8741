// The pages the plug-in hands the host's options dialog, as the simulator's
// "Opt/AddPage" records them: which pages, in which order and groups, with
// which templates, titles and simple/expert settings, for each set of
// companions present when the dialog opens.
#include "support/plugin_fixture.h"

#include <string>
#include <vector>

namespace {

// The seven types in table order, with the templates their pages use.
struct TypePages {
    const char* description;
    const char* general;  // 121 for types that can be removed, else 119
    const char* popup;    // 120 / 122
    const char* speak;    // 123 / 124
};
const TypePages typePages[] = {
    {"Client", "119", "122", "124"},         {"Listening", "121", "120", "123"},
    {"Nickname", "119", "122", "124"},       {"Status", "119", "122", "124"},
    {"Status Message", "121", "120", "123"}, {"X-Status", "121", "120", "123"},
    {"X-Status Message", "121", "120", "123"},
};

const char POPUP_EXPERT_ONLY[] = "1068,1004,1069,1005,1070,1002,1003,1071,1007,1008,1009,1001,1061,1072,1073,1022,1074,1023,1006";

// One recorded page, all its fields in one line, so a mismatch shows whole.
std::string line(const std::string& title, const std::string& group, const std::string& tab, const std::string& dialog,
                 const std::string& flags, const std::string& simpleBottom, const std::string& expertOnly)
{
    return title + " | " + group + " | " + tab + " | " + dialog + " | " + flags + " | " + simpleBottom + " | " + expertOnly;
}

// The type pages, then the one calm notifications page, whose title is translated.
std::vector<std::string> historyPages(const std::string& calmTitle = "Calm notifications")
{
    std::vector<std::string> out;
    for (const TypePages& t : typePages) {
        out.push_back(line(t.description, "History", "General", t.general, "0x6", "0", "none"));
        out.push_back(line(t.description, "History", "Notifications", "215", "0x6", "0", "none"));
    }
    out.push_back(line(calmTitle, "History", "none", "300", "0x4", "0", "none"));
    return out;
}

std::vector<std::string> popupPages(const std::string& titleFormat, const std::string& group)
{
    std::vector<std::string> out;
    for (const TypePages& t : typePages) {
        std::string title = titleFormat;
        title.replace(title.find("%s"), 2, t.description);
        out.push_back(line(title, group, "none", t.popup, "0x4", "1063", POPUP_EXPERT_ONLY));
    }
    return out;
}

std::vector<std::string> speakPages(const std::string& titleFormat, const std::string& group)
{
    std::vector<std::string> out;
    for (const TypePages& t : typePages) {
        std::string title = titleFormat;
        title.replace(title.find("%s"), 2, t.description);
        out.push_back(line(title, group, "none", t.speak, "0x4", "0", "none"));
    }
    return out;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class OptionsPagesTest : public PluginFixture {
protected:
    // The pages of one opening of the options dialog, from the transcript.
    std::vector<std::string> openedPages()
    {
        host.transcript.clear();
        host.openOptions();
        std::vector<std::string> out;
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("options-page"))
            out.push_back(line(*e.field("title"), *e.field("group"), *e.field("tab"), *e.field("template"),
                               *e.field("flags"), *e.field("simple-bottom"), *e.field("expert-only")));
        return out;
    }
};

TEST_F(OptionsPagesTest, PagesFollowTheCompanionsInGroupOrder)
{
    CompanionSet none;
    CompanionSet popups;
    popups.popupsWide = true;
    CompanionSet narrowPopups;
    narrowPopups.popupsNarrow = true;
    CompanionSet ownSpeech;  // speech without SayEx: the plug-in speaks from its own templates
    ownSpeech.speechSay = true;
    CompanionSet companionSpeech = ownSpeech;  // SayEx: the companion's own templates, no Speak pages
    companionSpeech.speechSayEx = true;
    CompanionSet both = popups;
    both.speechSay = true;

    const std::vector<std::string> history = historyPages();
    const std::vector<std::string> popup = popupPages("%s Change", "Popups");
    const std::vector<std::string> speak = speakPages("%s Change", "Speak");
    struct Case {
        const char* name;
        CompanionSet companions;
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {"no-companion", none, history},
        {"popups", popups, concat(history, popup)},
        {"narrow-popups-only", narrowPopups, concat(history, popup)},
        {"own-speech", ownSpeech, concat(history, speak)},
        {"companion-speech", companionSpeech, history},
        {"popups-and-own-speech", both, concat(concat(history, popup), speak)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        useCompanions(c.companions);
        startPlugin();
        EXPECT_EQ(openedPages(), c.pages);
        EXPECT_EQ(host.transcript.entriesOfKind("options-page-refused").size(), 0u);
        host.shutdown();
        host.joinThreads();
    }
}

TEST_F(OptionsPagesTest, WithoutCompanionsTwoHistoryPagesPerTypeAndTheCalmPage)
{
    startPlugin();
    std::vector<SimOptionsPage> pages = host.openOptions();
    ASSERT_EQ(pages.size(), 15u);
    for (size_t i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].group, "History");
        EXPECT_EQ(pages[i].title, typePages[i / 2].description);
        EXPECT_EQ(pages[i].tab, i % 2 ? "Notifications" : "General");
    }
    EXPECT_EQ(pages[14].group, "History");
    EXPECT_EQ(pages[14].title, "Calm notifications");
    EXPECT_FALSE(pages[14].hasTab);
}

TEST_F(OptionsPagesTest, EachOpeningAsksTheCompanionsAnew)
{
    CompanionSet both;
    both.popupsWide = true;
    both.speechSay = true;
    useCompanions(both);
    startPlugin();
    EXPECT_EQ(openedPages().size(), 29u);
    EXPECT_EQ(openedPages().size(), 29u) << "nothing is kept from the first opening";
    useCompanions(CompanionSet());
    EXPECT_EQ(openedPages(), historyPages()) << "the companions went away";
}

TEST_F(OptionsPagesTest, CompanionTitlesAndGroupsAreTranslatedHistoryTextsAreNot)
{
    struct Case {
        const char* name;
        const char* language;
        const char* titleFormat;  // expected, with %s for the type's description
        const char* popupGroup;
        const char* speakGroup;
        const char* calmTitle;
    };
    const Case cases[] = {
        {"identity", "", "%s Change", "Popups", "Speak", "Calm notifications"},
        {"translated",
         "[%s Change]\nÄnderung von %s\n[Popups]\nMeldungen\n[Speak]\nSprache\n[Calm notifications]\nRuhige Meldungen\n",
         "Änderung von %s", "Meldungen", "Sprache", "Ruhige Meldungen"},
        // A translation that reads other arguments must not decide what the format reads.
        {"format-with-other-arguments", "[%s Change]\n%d Änderungen\n", "%s Change", "Popups", "Speak",
         "Calm notifications"},
        {"format-dropping-its-argument", "[%s Change]\nÄnderung\n", "%s Change", "Popups", "Speak",
         "Calm notifications"},
    };
    // The History group, the tabs and the History titles stay in English whatever the table says.
    const std::string historyTable = "[History]\nVerlauf\n[General]\nAllgemein\n[Notifications]\nMeldungen\n[Status]\nZustand\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        host.translation.loadText(historyTable + c.language);
        CompanionSet both;
        both.popupsWide = true;
        both.speechSay = true;
        useCompanions(both);
        startPlugin();
        EXPECT_EQ(openedPages(), concat(concat(historyPages(c.calmTitle), popupPages(c.titleFormat, c.popupGroup)),
                                        speakPages(c.titleFormat, c.speakGroup)));
        host.shutdown();
        host.joinThreads();
    }
}

TEST_F(OptionsPagesTest, FieldsNotNamedStayZero)
{
    CompanionSet both;
    both.popupsWide = true;
    both.speechSay = true;
    useCompanions(both);
    startPlugin();
    std::vector<SimOptionsPage> pages = host.openOptions();
    ASSERT_EQ(pages.size(), 29u);
    for (const SimOptionsPage& page : pages) {
        SCOPED_TRACE(page.title + " " + page.tab);
        EXPECT_EQ(page.position, 0);
        EXPECT_EQ(page.groupPosition, 0);
        EXPECT_EQ(page.simpleRightControl, 0);
        EXPECT_TRUE(page.templateName.empty()) << "templates are given by number";
    }
}

}  // namespace
