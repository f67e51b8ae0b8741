// What the recent-changes window shows: each row's texts as the host gives
// them, the filter and the count, new reports and a lowered limit, the CSV
// of the shown rows, and the one window of a run. On the virtual clock.
#include "recent_changes/recent_changes.h"
#include "recent_changes/recent_changes_view.h"
#include "recent_changes/recent_changes_window.h"
#include "support/plugin_fixture.h"
#include "tracking/tracked_types.h"

#include <string>
#include <vector>

namespace {

StoredValue wide(const std::u16string& text) { return StoredValue::wideText(text); }
StoredValue status(int value) { return StoredValue::word(static_cast<uint16_t>(value)); }

// Row `row`'s texts, joined by " | ".
std::u16string rowText(const RecentChangesView& view, size_t row)
{
    std::u16string out;
    for (const std::u16string& text : view.shownTexts(row)) out += (out.empty() ? u"" : u" | ") + text;
    return out;
}

std::vector<std::u16string> shownRows(const RecentChangesView& view)
{
    std::vector<std::u16string> out;
    for (size_t row = 0; row < view.shownCount(); ++row) out.push_back(rowText(view, row));
    return out;
}

class RecentChangesViewTest : public PluginFixture {
protected:
    ContactHandle ann = nullptr, bob = nullptr;

    void SetUp() override
    {
        PluginFixture::SetUp();
        if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
        CompanionSet companions;
        companions.historyEvents = true;
        useCompanions(companions);
        addFullProtocol();
        ann = addContact("ann", "ICQ");
        host.setDisplayName(ann, "Ann Smith");
        bob = addContact("bob", "ICQ");
        for (ContactHandle c : {ann, bob}) host.database.write(c, "ICQ", "Status", status(STATUS_ONLINE));
    }

    // Four reports: ann away (first seen) with a message at 3 s, which is a
    // report of its own too, bob's nickname at 8 s, and ann's x-status gone
    // (its message still there) at 13 s.
    void reportFour()
    {
        write(ann, "ICQ", "XStatusName", wide(u"Coffee"));
        write(ann, "ICQ", "XStatusMsg", wide(u"espresso"));
        host.database.write(ann, "Kestrine", "ICQ_XStatusName_Current", wide(u"Coffee"));
        startPlugin();
        write(ann, "ICQ", "Status", status(STATUS_AWAY));
        write(ann, "CList", "StatusMsg", wide(u"at lunch"));
        wait(5000);
        write(bob, "ICQ", "Nick", wide(u"Bobby"));
        wait(5000);
        remove(ann, "ICQ", "XStatusName");
        wait(5000);
    }
};

TEST_F(RecentChangesViewTest, EachRowReadsAsTheHostShowsItsPartsNewestFirst)
{
    reportFour();
    RecentChangesView view(nullptr);
    EXPECT_TRUE(view.refresh());
    EXPECT_EQ(shownRows(view),
              (std::vector<std::u16string>{
                  u"05.01.2026 09:00:13 | Ann Smith | X-Status | Coffee | <empty>",
                  u"05.01.2026 09:00:08 | bob | Nickname | <empty> | Bobby",
                  u"05.01.2026 09:00:03 | Ann Smith | Status Message | <empty> | at lunch",
                  u"05.01.2026 09:00:03 | Ann Smith | Status | Offline | Away: at lunch",
              }))
        << "a status's message beside it, none beside a removal";
    EXPECT_EQ(view.countText(), u"4 of 4 changes shown");
    EXPECT_FALSE(view.refresh()) << "nothing new";
}

TEST_F(RecentChangesViewTest, AStatusWithoutMessageShowsTheStatusAlone)
{
    startPlugin();
    write(ann, "ICQ", "Status", status(STATUS_AWAY));
    wait(5000);
    RecentChangesView view(nullptr);
    view.refresh();
    ASSERT_EQ(view.shownCount(), 1u);
    EXPECT_EQ(view.shownTexts(0)[RECENT_COLUMN_NEW], u"Away");
}

TEST_F(RecentChangesViewTest, TheFilterDecidesWhatIsShownAndTheCountSaysSo)
{
    reportFour();
    struct Case {
        const char* name;
        ContactHandle contact;
        std::vector<int> typesOff;
        std::u16string search;
        std::vector<std::u16string> types;  // of the rows shown, newest first
        std::u16string count;
        std::vector<int> typesOnAgain = {};  // switched on after typesOff
    };
    const Case cases[] = {
        {"everything", nullptr, {}, u"", {u"X-Status", u"Nickname", u"Status Message", u"Status"}, u"4 of 4 changes shown"},
        {"one contact", bob, {}, u"", {u"Nickname"}, u"1 of 4 changes shown"},
        {"a type off", nullptr, {TYPE_STATUS_MESSAGE}, u"", {u"X-Status", u"Nickname", u"Status"}, u"3 of 4 changes shown"},
        {"two types off, one on again", nullptr, {TYPE_STATUS_MESSAGE, TYPE_STATUS}, u"",
         {u"X-Status", u"Nickname", u"Status Message"}, u"3 of 4 changes shown", {TYPE_STATUS_MESSAGE}},
        {"a search of a name", nullptr, {}, u"SMITH", {u"X-Status", u"Status Message", u"Status"}, u"3 of 4 changes shown"},
        {"a search of a value", nullptr, {}, u"lunch", {u"Status Message", u"Status"}, u"2 of 4 changes shown"},
        {"all three", ann, {TYPE_STATUS}, u"LUNCH", {u"Status Message"}, u"1 of 4 changes shown"},
        {"nothing found", nullptr, {}, u"tea", {}, u"0 of 4 changes shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecentChangesView view(ann);
        view.refresh();
        view.setContact(c.contact);
        for (int type : c.typesOff) view.setTypeShown(type, false);
        for (int type : c.typesOnAgain) view.setTypeShown(type, true);
        view.setSearch(c.search);
        std::vector<std::u16string> types;
        for (size_t row = 0; row < view.shownCount(); ++row) types.push_back(view.shownTexts(row)[RECENT_COLUMN_TYPE]);
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(view.countText(), c.count);
        EXPECT_EQ(view.totalCount(), 4u);
    }
}

TEST_F(RecentChangesViewTest, NewReportsComeOnTopAndALowerLimitTakesTheOldestAway)
{
    reportFour();
    RecentChangesView view(nullptr);
    view.refresh();
    view.setSearch(u"bob");
    const uint64_t bobsNick = view.shownChange(0).sequence;
    write(bob, "ICQ", "Nick", wide(u"Robert"));
    wait(5000);
    EXPECT_TRUE(view.refresh());
    EXPECT_EQ(view.shownCount(), 2u);
    EXPECT_EQ(view.shownTexts(0)[RECENT_COLUMN_NEW], u"Robert");
    EXPECT_EQ(view.shownRowOf(bobsNick), 1) << "the report a selection holds moved down one row";
    setRecentChangesLimit(2);
    EXPECT_TRUE(view.refresh()) << "nothing new, but fewer to keep";
    EXPECT_EQ(view.totalCount(), 2u);
    view.setSearch(u"");
    EXPECT_EQ(view.shownTexts(1)[RECENT_COLUMN_TYPE], u"X-Status");
    EXPECT_EQ(view.shownRowOf(1), -1) << "the oldest report is gone";
}

TEST_F(RecentChangesViewTest, EveryTextGoesThroughTheHostsTranslation)
{
    host.translation.loadText("[Status]\nZustand\n[Time]\nZeit\n[New value]\nNeuer Wert\n"
                              "[%d of %d changes shown]\n%d von %d gezeigt\n[%s: %s]\n%s (%s)\n"
                              "[Recent changes: %s]\nLetzte \u00c4nderungen von %s\n");
    startPlugin();
    write(ann, "ICQ", "Status", status(STATUS_AWAY));
    write(ann, "CList", "StatusMsg", wide(u"at lunch"));
    wait(5000);
    RecentChangesView view(ann);
    view.refresh();
    view.setTypeShown(TYPE_STATUS_MESSAGE, false);
    ASSERT_EQ(view.shownCount(), 1u);
    EXPECT_EQ(view.shownTexts(0)[RECENT_COLUMN_TYPE], u"Zustand");
    EXPECT_EQ(view.shownTexts(0)[RECENT_COLUMN_NEW], u"Away (at lunch)");
    EXPECT_EQ(view.typeName(TYPE_STATUS), u"Zustand");
    EXPECT_EQ(view.columnTitles()[RECENT_COLUMN_TIME], u"Zeit");
    EXPECT_EQ(view.columnTitles()[RECENT_COLUMN_NEW], u"Neuer Wert");
    EXPECT_EQ(view.countText(), u"1 von 2 gezeigt");
    EXPECT_EQ(view.title(), u"Letzte \u00c4nderungen von Ann Smith");
}

TEST_F(RecentChangesViewTest, TheCsvHoldsTheTitlesAndTheShownRowsOnly)
{
    host.setDisplayName(bob, "Bob \"B\", \xF0\x9F\x98\x80");
    reportFour();
    RecentChangesView view(bob);
    view.refresh();
    EXPECT_EQ(view.csv(), "\xEF\xBB\xBFTime,Contact,Type,Old value,New value\r\n"
                          "05.01.2026 09:00:08,\"Bob \"\"B\"\", \xF0\x9F\x98\x80\",Nickname,<empty>,Bobby\r\n");
    view.setSearch(u"nobody");
    EXPECT_EQ(view.csv(), "\xEF\xBB\xBFTime,Contact,Type,Old value,New value\r\n");
}

TEST_F(RecentChangesViewTest, ARunHasOneWindowWhichTheMenusFilterAgain)
{
    reportFour();
    OpenRecentChangesWindow(ann);
    RecentChangesView* view = RecentChangesWindowView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->shownCount(), 3u);
    view->setSearch(u"lunch");
    OpenRecentChangesWindow(bob);
    EXPECT_EQ(RecentChangesWindowView(), view) << "the open window is filtered again, not opened twice";
    EXPECT_EQ(view->filter().contact, bob);
    EXPECT_EQ(view->shownCount(), 0u) << "none of bob's reports mentions lunch";
    EXPECT_EQ(view->filter().search, u"lunch") << "what the user typed stays";
    CloseRecentChangesWindow();
    EXPECT_EQ(RecentChangesWindowView(), nullptr);
    host.shutdown();
    OpenRecentChangesWindow(nullptr);
    EXPECT_EQ(RecentChangesWindowView(), nullptr) << "no window once the list is closed";
}

}  // namespace
