// What the recent-changes window shows: its columns, the texts of each row
// as the user reads them, which rows the filter lets through, newest first,
// and the count beside the search box. Portable, so the native build (which
// has no windows) can tell what a window would show; the Win32 dialog only
// draws it. Main thread only.
#pragma once

#include "recent_changes/recent_changes_filter.h"
#include "recent_changes/recent_changes_ring.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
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
    int defaultWidth;       // in dialog units
};
extern const RecentChangesColumnInfo recentChangesColumns[RECENT_COLUMN_COUNT];

using RecentChangesTexts = std::array<std::u16string, RECENT_COLUMN_COUNT>;

class RecentChangesView {
public:
    // Filtered to `contact` (null: every contact), every type shown, no search.
    explicit RecentChangesView(ContactHandle contact);

    // Takes the reports the sink kept since the last refresh, and lets go of
    // those beyond its limit; true when what is shown changed.
    bool refresh();

    const RecentChangesFilter& filter() const { return filter_; }
    void setContact(ContactHandle contact);
    void setTypeShown(int typeIndex, bool shown);
    void setSearch(const std::u16string& search);

    size_t shownCount() const { return shown_.size(); }
    size_t totalCount() const { return rows_.size(); }
    // Row 0 is the newest shown; `row` below shownCount().
    const RecentChangesTexts& shownTexts(size_t row) const { return rows_[shown_[row]].texts; }
    const RecentChange& shownChange(size_t row) const { return *rows_[shown_[row]].change; }
    // The shown row of report `sequence`, or -1 when it is not shown.
    long shownRowOf(uint64_t sequence) const;

    // "3 of 10 changes shown", translated; follows every change of the rows.
    const std::u16string& countText() const { return countText_; }
    // "Recent changes", or "Recent changes: Alice" for one contact; translated.
    const std::u16string& title() const { return title_; }
    const RecentChangesTexts& columnTitles() const { return columnTitles_; }
    // The type's description, translated, as the type column and the toggles show it.
    const std::u16string& typeName(int typeIndex) const { return typeNames_[typeIndex]; }
    // The shown rows as a CSV file, the column titles first.
    std::string csv() const;
    // Shown rows `rows` (in the order given) as the clipboard takes them:
    // tab-separated, the column titles first.
    std::u16string copiedText(const std::vector<size_t>& rows) const;

private:
    struct Row {
        RecentChangePtr change;
        RecentChangesTexts texts;
    };
    Row rowOf(const RecentChangePtr& change) const;
    void filterRows();
    void nameTitle();

    std::deque<Row> rows_;       // newest first
    std::vector<size_t> shown_;  // indices into rows_, newest first
    uint64_t lastSequence_ = 0;  // the newest report taken from the sink
    RecentChangesFilter filter_;
    std::u16string countText_;
    std::u16string title_;
    std::u16string emptyText_;  // what a missing value reads as
    RecentChangesTexts columnTitles_;
    std::array<std::u16string, TRACKED_TYPE_COUNT> typeNames_;
};
