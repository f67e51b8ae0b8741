// What the recent-changes window shows: each row's texts as the host gives
// them, the filter and the count, new reports and a lowered limit, the CSV
// of the shown rows, and the one window of a run. On the virtual clock.
#include "recent_changes/journal.h"
#include "recent_changes/recent_changes.h"
#include "recent_changes/recent_changes_view.h"
#include "recent_changes/recent_changes_window.h"
#include "support/plugin_fixture.h"
#include "tracking/tracked_types.h"

#include <string>
#include <vector>

namespace {

// Checks the recent-changes view against a simulated host. A test writes protocol settings, waits
// on the virtual clock until the plug-in has reported them, then refreshes a view and compares its
// texts. The view takes in new reports only on refresh, while its filter setters change the shown
// rows at once. Row 0 is the newest report, and tests that need several kinds of change share the
// four reports made by the fixture.
StoredValue wide(const std::u16string& text) { return StoredValue::wideText(text); }
StoredValue status(int value) { return StoredValue::word(static_cast<uint16_t>(value)); }

// Row `row`'s texts, joined by " | ".
std::u16string rowText(const RecentChangesView& view, size_t row)
{
    std::u16string out;
    // The bar is added only once something stands in the result, so it separates texts and never
    // leads the line.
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
        // The rows are compared with exact clock times, which a real clock could not repeat. The
        // skip returns from SetUp and keeps the test body from running.
        if (!hostclock::isVirtual()) GTEST_SKIP() << "needs the virtual clock";
        CompanionSet companions;
        companions.historyEvents = true;
        useCompanions(companions);
        addFullProtocol();
        ann = addContact("ann", "ICQ");
        // Only ann gets a display name of her own, so rows show Ann Smith for her but plain bob
        // for him.
        host.setDisplayName(ann, "Ann Smith");
        bob = addContact("bob", "ICQ");
        // Both are online in the database before the plug-in starts, yet ann's first status report
        // gives Offline as the old value, since she is seen for the first time.
        for (ContactHandle c : {ann, bob}) host.database.write(c, "ICQ", "Status", status(STATUS_ONLINE));
    }

    // Four reports: ann's status message on its own at 3 s, ann away (first
    // seen) with that message at 8 s, bob's nickname at 13 s, and ann's
    // x-status gone (its message still there) at 18 s.
    void reportFour()
    {
        write(ann, "ICQ", "XStatusName", wide(u"Coffee"));
        write(ann, "ICQ", "XStatusMsg", wide(u"espresso"));
        host.database.write(ann, "Kestrine", "ICQ_XStatusName_Current", wide(u"Coffee"));
        startPlugin();
        write(ann, "CList", "StatusMsg", wide(u"at lunch"));
        wait(5000);
        write(ann, "ICQ", "Status", status(STATUS_AWAY));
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
                  u"05.01.2026 09:00:18 | Ann Smith | X-Status | Coffee | <empty>",
                  u"05.01.2026 09:00:13 | bob | Nickname | <empty> | Bobby",
                  u"05.01.2026 09:00:08 | Ann Smith | Status | Offline | Away: at lunch",
                  u"05.01.2026 09:00:03 | Ann Smith | Status Message | <empty> | at lunch",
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
        {"everything", nullptr, {}, u"", {u"X-Status", u"Nickname", u"Status", u"Status Message"}, u"4 of 4 changes shown"},
        {"one contact", bob, {}, u"", {u"Nickname"}, u"1 of 4 changes shown"},
        {"a type off", nullptr, {TYPE_STATUS_MESSAGE}, u"", {u"X-Status", u"Nickname", u"Status"}, u"3 of 4 changes shown"},
        {"two types off, one on again", nullptr, {TYPE_STATUS_MESSAGE, TYPE_STATUS}, u"",
         {u"X-Status", u"Nickname", u"Status Message"}, u"3 of 4 changes shown", {TYPE_STATUS_MESSAGE}},
        {"a search of a name", nullptr, {}, u"SMITH", {u"X-Status", u"Status", u"Status Message"}, u"3 of 4 changes shown"},
        {"a search of a value", nullptr, {}, u"lunch", {u"Status", u"Status Message"}, u"2 of 4 changes shown"},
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
    EXPECT_EQ(view.countText(), u"2 of 2 changes shown; the 2 newest of 5 kept") << "says that older ones went";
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
    view.setTypeShown(TYPE_NICKNAME, false);
    ASSERT_EQ(view.shownCount(), 1u) << "the message that came with the status is in its row";
    EXPECT_EQ(view.shownTexts(0)[RECENT_COLUMN_TYPE], u"Zustand");
    EXPECT_EQ(view.shownTexts(0)[RECENT_COLUMN_NEW], u"Away (at lunch)");
    EXPECT_EQ(view.typeName(TYPE_STATUS), u"Zustand");
    EXPECT_EQ(view.columnTitles()[RECENT_COLUMN_TIME], u"Zeit");
    EXPECT_EQ(view.columnTitles()[RECENT_COLUMN_NEW], u"Neuer Wert");
    EXPECT_EQ(view.countText(), u"1 von 1 gezeigt");
    EXPECT_EQ(view.title(), u"Letzte \u00c4nderungen von Ann Smith");
}

TEST_F(RecentChangesViewTest, TheCsvHoldsTheTitlesAndTheShownRowsOnly)
{
    host.setDisplayName(bob, "Bob \"B\", \xF0\x9F\x98\x80");
    reportFour();
    RecentChangesView view(bob);
    view.refresh();
    EXPECT_EQ(view.csv(), "\xEF\xBB\xBFTime,Contact,Type,Old value,New value\r\n"
                          "05.01.2026 09:00:13,\"Bob \"\"B\"\", \xF0\x9F\x98\x80\",Nickname,<empty>,Bobby\r\n");
    view.setSearch(u"nobody");
    EXPECT_EQ(view.csv(), "\xEF\xBB\xBFTime,Contact,Type,Old value,New value\r\n");
}

TEST_F(RecentChangesViewTest, AStatusAndTheMessageThatCameWithItAreOneRow)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::u16string>> writes;  // setting and value, then one examination
        std::vector<std::u16string> rows;                         // type | new value, newest first
    };
    const Case cases[] = {
        {"a status with its message", {{"Status", u"away"}, {"StatusMsg", u"at lunch"}}, {u"Status | Away: at lunch"}},
        {"a message alone", {{"StatusMsg", u"at lunch"}}, {u"Status Message | at lunch"}},
        {"an x-status with its message", {{"XStatusName", u"Coffee"}, {"XStatusMsg", u"espresso"}},
         {u"X-Status | Coffee: espresso"}},
        {"an x-status message alone", {{"XStatusMsg", u"espresso"}}, {u"X-Status Message | espresso"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.joinThreads();
        host.reset();
        SetUp();
        startPlugin();
        for (const auto& [setting, value] : c.writes) {
            const char* module = std::string(setting) == "StatusMsg" ? "CList" : "ICQ";
            if (std::string(setting) == "Status") write(ann, module, setting, status(STATUS_AWAY));
            else write(ann, module, setting, wide(value));
        }
        wait(5000);
        RecentChangesView view(nullptr);
        view.refresh();
        std::vector<std::u16string> rows;
        for (size_t row = 0; row < view.shownCount(); ++row)
            rows.push_back(view.shownTexts(row)[RECENT_COLUMN_TYPE] + u" | " + view.shownTexts(row)[RECENT_COLUMN_NEW]);
        EXPECT_EQ(rows, c.rows);
        std::vector<RecentChangePtr> kept;
        copyRecentChanges(0, kept);
        EXPECT_EQ(kept.size(), c.writes.size()) << "the list keeps each report; the row holds both";
    }
}

// Six reports of three contacts, for the orders: values chosen so that each
// column sorts them differently, with ties.
class SortedView : public RecentChangesViewTest {
protected:
    ContactHandle cat = nullptr;
    void reportSix()
    {
        cat = addContact("cat", "ICQ");
        host.setDisplayName(cat, "\u00c9lise");
        host.database.write(cat, "ICQ", "Status", status(STATUS_ONLINE));
        startPlugin();
        const std::pair<ContactHandle, const char16_t*> nicks[] = {
            {bob, u"zed"}, {ann, u"Able"}, {cat, u"mid"}, {bob, u"able"}, {ann, u"Zoe"},
        };
        for (const auto& [contact, value] : nicks) {
            write(contact, "ICQ", "Nick", wide(value));
            wait(5000);
        }
        write(cat, "ICQ", "Status", status(STATUS_AWAY));
        wait(5000);
    }
    static std::vector<std::u16string> column(const RecentChangesView& view, int column)
    {
        std::vector<std::u16string> out;
        for (size_t row = 0; row < view.shownCount(); ++row) out.push_back(view.shownTexts(row)[column]);
        return out;
    }
};

TEST_F(SortedView, AnyColumnSortsEitherWayAndTiesKeepTheirOrderOfArrival)
{
    reportSix();
    struct Case {
        const char* name;
        int column;
        bool descending;
        int shownColumn;
        std::vector<std::u16string> values;
    };
    const Case cases[] = {
        {"time, newest first", RECENT_COLUMN_TIME, true, RECENT_COLUMN_NEW, {u"Away", u"Zoe", u"able", u"mid", u"Able", u"zed"}},
        {"time, oldest first", RECENT_COLUMN_TIME, false, RECENT_COLUMN_NEW, {u"zed", u"Able", u"mid", u"able", u"Zoe", u"Away"}},
        {"contact, ties newest first", RECENT_COLUMN_CONTACT, true, RECENT_COLUMN_NEW,
         {u"Away", u"mid", u"able", u"zed", u"Zoe", u"Able"}},
        {"contact A to Z, letter case aside", RECENT_COLUMN_CONTACT, false, RECENT_COLUMN_CONTACT,
         {u"Ann Smith", u"Ann Smith", u"bob", u"bob", u"\u00c9lise", u"\u00c9lise"}},
        {"type", RECENT_COLUMN_TYPE, false, RECENT_COLUMN_TYPE,
         {u"Nickname", u"Nickname", u"Nickname", u"Nickname", u"Nickname", u"Status"}},
        {"new value, letter case aside, ties oldest first", RECENT_COLUMN_NEW, false, RECENT_COLUMN_NEW,
         {u"Able", u"able", u"Away", u"mid", u"zed", u"Zoe"}},
        {"new value, Z to A", RECENT_COLUMN_NEW, true, RECENT_COLUMN_NEW, {u"Zoe", u"zed", u"mid", u"Away", u"able", u"Able"}},
        {"old value", RECENT_COLUMN_OLD, false, RECENT_COLUMN_OLD,
         {u"<empty>", u"<empty>", u"<empty>", u"Able", u"Offline", u"zed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecentChangesView view(nullptr);
        view.refresh();
        view.setSort(c.column, c.descending);
        EXPECT_EQ(view.sortColumn(), c.column);
        EXPECT_EQ(view.sortDescending(), c.descending);
        EXPECT_EQ(column(view, c.shownColumn), c.values);
    }
}

// Whatever the order and the filter, a view that took the reports as they
// came shows what one made afresh shows: new rows go where the order puts
// them, and the search narrowed letter by letter finds what a fresh search
// finds.
TEST_F(SortedView, RowsTakenAsTheyComeAreWhereAFreshViewPutsThem)
{
    reportSix();
    for (int sorted = 0; sorted < RECENT_COLUMN_COUNT; ++sorted) {
        for (bool descending : {true, false}) {
            SCOPED_TRACE("column " + std::to_string(sorted) + (descending ? " descending" : " ascending"));
            RecentChangesView early(nullptr);
            early.refresh();
            early.setSort(sorted, descending);
            early.setSearch(u"a");
            early.setSearch(u"ab");  // narrowed
            write(cat, "ICQ", "Nick", wide(u"Abba"));
            wait(5000);
            write(ann, "ICQ", "Nick", wide(u"Cab " + std::u16string(1, static_cast<char16_t>(u'0' + sorted)) + (descending ? u"d" : u"a")));
            wait(5000);
            EXPECT_TRUE(early.refresh());
            RecentChangesView fresh(nullptr);
            fresh.refresh();
            fresh.setSort(sorted, descending);
            fresh.setSearch(u"ab");
            for (int c = 0; c < RECENT_COLUMN_COUNT; ++c) EXPECT_EQ(column(early, c), column(fresh, c));
            EXPECT_EQ(early.countText(), fresh.countText());
            early.setSearch(u"a");  // widened: every row looked at again
            fresh.setSearch(u"a");
            EXPECT_EQ(column(early, RECENT_COLUMN_NEW), column(fresh, RECENT_COLUMN_NEW));
        }
    }
}

TEST_F(SortedView, RowsThatCameSinceTheWindowLastClosedAreNewAndCounted)
{
    reportSix();
    OpenRecentChangesWindow(nullptr);
    RecentChangesView* view = RecentChangesWindowView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->newCount(), 6u) << "never closed: all are new";
    EXPECT_EQ(view->newCountText(), u"6 new");
    CloseRecentChangesWindow();
    write(bob, "ICQ", "Nick", wide(u"later"));
    wait(5000);
    OpenRecentChangesWindow(nullptr);
    view = RecentChangesWindowView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->newCount(), 1u);
    EXPECT_EQ(view->newCountText(), u"1 new");
    std::vector<bool> fresh;
    for (size_t row = 0; row < view->shownCount(); ++row) fresh.push_back(view->isNew(row));
    EXPECT_EQ(fresh, (std::vector<bool>{true, false, false, false, false, false, false}));
    view->markSeen();
    EXPECT_EQ(view->newCount(), 0u);
    EXPECT_EQ(view->newCountText(), u"");
}

TEST_F(SortedView, TheDropDownListsEveryContactWithReportsByName)
{
    reportSix();
    RecentChangesView view(nullptr);
    view.refresh();
    std::vector<std::pair<ContactHandle, std::u16string>> contacts;
    for (const RecentChangesContact& c : view.contactsWithReports()) contacts.push_back({c.contact, c.name});
    EXPECT_EQ(contacts, (std::vector<std::pair<ContactHandle, std::u16string>>{
                            {ann, u"Ann Smith"}, {bob, u"bob"}, {cat, u"\u00c9lise"}}));
    view.setContact(cat);
    EXPECT_EQ(view.shownCount(), 2u);
    view.setContact(nullptr);  // "All contacts" again
    EXPECT_EQ(view.shownCount(), 6u);
}

TEST_F(SortedView, ClearEmptiesTheListAndTheCountsStartAgain)
{
    reportSix();
    setRecentChangesLimit(3);
    RecentChangesView view(nullptr);
    view.refresh();
    EXPECT_EQ(view.countText(), u"3 of 3 changes shown; the 3 newest of 6 kept");
    view.clear();
    EXPECT_EQ(view.shownCount(), 0u);
    EXPECT_EQ(view.countText(), u"0 of 0 changes shown");
    std::vector<RecentChangePtr> kept;
    copyRecentChanges(0, kept);
    EXPECT_TRUE(kept.empty());
    write(bob, "ICQ", "Nick", wide(u"after"));
    wait(5000);
    view.refresh();
    EXPECT_EQ(view.countText(), u"1 of 1 changes shown");
    EXPECT_EQ(view.newCount(), 1u);
}

TEST_F(RecentChangesViewTest, AfterARestartEachSessionsStartIsMarkedWhileSortedByTime)
{
    host.database.write(nullptr, "Kestrine", JOURNAL_ON_KEY, StoredValue::byte(1));
    startPlugin();
    write(bob, "ICQ", "Nick", wide(u"Bobby"));
    wait(5000);
    host.restart();
    wait(60000);
    startPlugin();
    write(ann, "ICQ", "Nick", wide(u"Annie"));
    wait(5000);
    RecentChangesView view(nullptr);
    view.refresh();
    std::vector<std::u16string> rows;
    for (size_t row = 0; row < view.shownCount(); ++row) rows.push_back(rowText(view, row));
    EXPECT_EQ(rows, (std::vector<std::u16string>{
                        u"05.01.2026 09:01:08 | Ann Smith | Nickname | <empty> | Annie",
                        u"05.01.2026 09:01:05 |  | Kestrine started |  | ",
                        u"05.01.2026 09:00:03 | bob | Nickname | <empty> | Bobby",
                        u"05.01.2026 09:00:00 |  | Kestrine started |  | ",
                    }));
    EXPECT_EQ(view.countText(), u"2 of 2 changes shown") << "the marks are no changes";
    EXPECT_TRUE(view.isSessionStart(1));
    EXPECT_EQ(view.shownChange(1).typeIndex, -1);
    EXPECT_EQ(view.shownRowOf(view.shownChange(2).sequence), 2);
    view.setSort(RECENT_COLUMN_CONTACT, false);
    EXPECT_EQ(view.shownCount(), 2u) << "no marks in another order";
    view.setSort(RECENT_COLUMN_TIME, false);
    EXPECT_TRUE(view.isSessionStart(0));
    EXPECT_EQ(view.shownTexts(3)[RECENT_COLUMN_NEW], u"Annie");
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
