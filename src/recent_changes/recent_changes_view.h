// What the recent-changes window shows: its columns, the texts of each row
// as the user reads them, which rows the filter lets through in the order
// the user sorted them, the starts of the sessions, the rows new since the
// window was last closed, and the counts. Portable, so the native build
// (which has no windows) can tell what a window would show; the Win32 dialog
// only draws it. Main thread only.
//
// DESIGN. A row holds the list's own report (shared, never copied) and the
// contact's name, shared by that contact's rows; its other texts are made
// when they are drawn. A refresh takes only the reports that are new and
// lets go of those the list dropped: with the default order, newest first,
// that costs what is new, however many rows are kept. A status's message
// that came with it is folded into the status's row.
#pragma once

#include "recent_changes/recent_changes.h"
#include "recent_changes/recent_changes_filter.h"
#include "recent_changes/recent_changes_ring.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum RecentChangesColumn : int {
    RECENT_COLUMN_TIME,
    RECENT_COLUMN_CONTACT,
    RECENT_COLUMN_TYPE,  // shown with the type's icon
    RECENT_COLUMN_OLD,
    RECENT_COLUMN_NEW,   // with the status message beside a status
    RECENT_COLUMN_COUNT
};

struct RecentChangesColumnInfo {
    const char16_t* title;  // translated when shown
    const char* widthKey;   // module "Kestrine", word: the width the user left it at, in pixels
    int defaultWidth;       // in dialog units; together they fit the list at the window's default size
};
extern const RecentChangesColumnInfo recentChangesColumns[RECENT_COLUMN_COUNT];

using RecentChangesTexts = std::array<std::u16string, RECENT_COLUMN_COUNT>;

// A contact of the drop-down: every contact with a report kept.
struct RecentChangesContact {
    ContactHandle contact;
    std::u16string name;
};

class RecentChangesView {
public:
    // Filtered to `contact` (null: every contact), every type shown, no
    // search, newest first.
    explicit RecentChangesView(ContactHandle contact);

    // Takes the reports the sink kept since the last refresh, and lets go of
    // those it no longer keeps; true when what is shown changed.
    bool refresh();

    const RecentChangesFilter& filter() const { return filter_; }
    void setContact(ContactHandle contact);
    void setTypeShown(int typeIndex, bool shown);
    void setSearch(const std::u16string& search);
    // Sorted by a column, the other way round when `descending`; reports
    // equal there follow their order of arrival (newest first when descending).
    void setSort(int column, bool descending);
    int sortColumn() const { return sortColumn_; }
    bool sortDescending() const { return descending_; }
    // "Clear": every report goes, from the list and the journal.
    void clear();

    // Rows shown, the marks of the sessions' starts among them.
    size_t shownCount() const { return shown_.size(); }
    // Report rows held, shown or not.
    size_t totalCount() const { return rows_.size(); }
    // Row 0 is the top one; `row` below shownCount().
    bool isSessionStart(size_t row) const;
    // The report of a row; a session's start has an empty one of type -1.
    const RecentChange& shownChange(size_t row) const;
    // Arrived since the window was last closed: drawn in bold.
    bool isNew(size_t row) const;
    size_t newCount() const;
    // The row's texts, made now; they stay as they are until the next call.
    const RecentChangesTexts& shownTexts(size_t row) const;
    // The shown row of report `sequence`, or -1 when it is not shown.
    long shownRowOf(uint64_t sequence) const;

    // "3 of 10 changes shown", or, once the list dropped the oldest, "... ;
    // the 1000 newest of 1500 kept"; translated; follows every change.
    const std::u16string& countText() const { return countText_; }
    // "2 new", or empty with nothing new; translated.
    const std::u16string& newCountText() const { return newCountText_; }
    // "Recent changes", or "Recent changes: Alice" for one contact; translated.
    const std::u16string& title() const { return title_; }
    const RecentChangesTexts& columnTitles() const { return columnTitles_; }
    // The type's description, translated, as the type column and the toggles show it.
    const std::u16string& typeName(int typeIndex) const { return typeNames_[typeIndex]; }
    // Every contact with a report held, by name; what the drop-down lists
    // after "All contacts".
    std::vector<RecentChangesContact> contactsWithReports() const;
    // The shown rows as a CSV file, the column titles first.
    std::string csv() const;
    // Shown rows `rows` (in the order given) as the clipboard takes them:
    // tab-separated, the column titles first.
    std::u16string copiedText(const std::vector<size_t>& rows) const;
    // The window closes: what it held is no longer new.
    void markSeen();

private:
    struct Row {
        RecentChangePtr change;    // the list's report; for a session's start, a record of its time alone
        RecentChangePtr absorbed;  // the status message folded into a status's row, or null
        std::shared_ptr<const std::u16string> name;  // the contact's name as shown
    };
    using Entry = uint64_t;  // a row's serial, or SESSION_ENTRY | the index of a session's start

    const Row& rowOf(Entry entry) const;
    Entry entryAt(size_t row) const { return shown_[descending_ ? shown_.size() - 1 - row : row]; }
    Row makeRow(const RecentChangePtr& change);
    bool foldsInto(const Row& status, const RecentChange& message) const;
    bool matches(const Row& row) const { return recentChangeMatches(filter_, *row.change, *row.name); }
    bool before(Entry a, Entry b) const;  // the sort's order, ascending
    void insertShown(Entry entry);
    void refilter();
    void narrowShown();
    void takeSessions();
    bool sessionsShown() const;
    void updateTexts();
    void nameTitle();
    std::u16string newText(const Row& row) const;

    std::deque<Row> rows_;        // report rows, oldest first
    uint64_t firstSerial_ = 0;    // serial of rows_.front()
    std::vector<Row> sessions_;   // the sessions' starts, oldest first
    std::deque<Entry> shown_;     // in the sort's ascending order; drawn from the other end when descending
    uint64_t lastSequence_ = 0;   // the newest report taken from the sink
    uint64_t oldestKept_ = 1;     // the sink's oldest report at the last refresh
    size_t earlierRows_ = 0;      // rows read back from the journal
    uint64_t seen_ = 0;           // reports up to this one are not new
    bool refreshed_ = false;      // the counts of the sink are known
    RecentChangesFilter filter_;
    int sortColumn_ = RECENT_COLUMN_TIME;
    bool descending_ = true;
    std::map<ContactHandle, std::shared_ptr<const std::u16string>> names_;  // the newest name of each contact
    std::u16string countText_;
    std::u16string newCountText_;
    std::u16string title_;
    std::u16string emptyText_;  // what a missing value reads as
    std::u16string sessionText_;
    RecentChangesTexts columnTitles_;
    std::array<std::u16string, TRACKED_TYPE_COUNT> typeNames_;
    static constexpr Entry NO_TEXTS = ~Entry(0);
    mutable RecentChangesTexts texts_;  // the last row's texts made ...
    mutable Entry textsOf_ = NO_TEXTS;  // ... and whose they are (a row's texts never change)
};
