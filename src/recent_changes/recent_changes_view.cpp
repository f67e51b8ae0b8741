// What the recent-changes window shows, built from the sink's reports with
// the host's texts: its time format, the contacts' names and the translation.
#include "recent_changes/recent_changes_view.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/translation_guard.h"
#include "recent_changes/case_folding.h"
#include "recent_changes/recent_changes.h"
#include "recent_changes/recent_changes_csv.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The five fit the list at the window's default size, its scroll bar beside them.
const RecentChangesColumnInfo recentChangesColumns[RECENT_COLUMN_COUNT] = {
    {u"Time", "RecentChangesTimeWidth", 76},
    {u"Contact", "RecentChangesContactWidth", 60},
    {u"Type", "RecentChangesTypeWidth", 82},
    {u"Old value", "RecentChangesOldWidth", 80},
    {u"New value", "RecentChangesNewWidth", 108},
};

namespace {

constexpr int TIME_TEXT_SIZE = 128;
constexpr size_t NUMBER_TEXT_SIZE = 128;
constexpr uint64_t SESSION_ENTRY = uint64_t(1) << 63;

std::u16string text(const char16_t* from) { return from ? std::u16string(from) : std::u16string(); }

// A narrow text of the code (ASCII) as wide text, for the translation.
std::u16string widened(const char* ascii)
{
    std::u16string out;
    for (; ascii && *ascii; ++ascii) out += static_cast<char16_t>(static_cast<unsigned char>(*ascii));
    return out;
}

// The host's bounded formatter into a buffer that fits: a translated format
// (translateWideFormat, which keeps only one with the arguments of its
// English original) and those arguments.
template <typename... Args>
std::u16string formatted(const char16_t* translated, size_t room, Args... args)
{
    if (!mmi.snwprintf) return text(translated);
    std::u16string out(room + std::char_traits<char16_t>::length(translated) + 1, u'\0');
    int written = mmi.snwprintf(&out[0], out.size(), translated, args...);
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

std::u16string timeText(int64_t time)
{
    char16_t out[TIME_TEXT_SIZE] = {};
    TimestampRecord record;
    std::memset(&record, 0, sizeof record);
    record.format = u"d s";
    record.out = out;
    record.size = TIME_TEXT_SIZE;
    callService(hostnames::DB_TIMESTAMP_TO_STRING, static_cast<WParam>(time), reinterpret_cast<LParam>(&record));
    out[TIME_TEXT_SIZE - 1] = 0;
    return out;
}

std::u16string contactName(ContactHandle contact)
{
    return text(callServiceForPointer<const char16_t>(hostnames::CLIST_GET_DISPLAY_NAME,
                                                      reinterpret_cast<WParam>(contact), CLIST_TEXT_WIDE));
}

// Without regard to letter case, as the search; -1, 0 or 1.
int compareFolded(const std::u16string& a, const std::u16string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char32_t x = foldCase(a[i]), y = foldCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Made as the library loads, not at its first use: the Windows build keeps
// no guard for statics made on first use.
const RecentChange noReportAtAll = [] {
    RecentChange change;
    change.typeIndex = -1;
    return change;
}();

const RecentChange& noReport() { return noReportAtAll; }

}  // namespace

RecentChangesView::RecentChangesView(ContactHandle contact)
{
    filter_.contact = contact;
    emptyText_ = text(translateWide(u"<empty>"));
    sessionText_ = text(translateWide(u"Kestrine started"));
    for (int i = 0; i < RECENT_COLUMN_COUNT; ++i) columnTitles_[i] = text(translateWide(recentChangesColumns[i].title));
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i)
        typeNames_[i] = text(translateWide(widened(trackedTypes[i].description).c_str()));
    seen_ = recentChangesSeen();
    takeSessions();
    nameTitle();
    updateTexts();
}

void RecentChangesView::takeSessions()
{
    sessions_.clear();
    for (const RecentChangesSession& session : recentChangesSessions()) {
        auto start = std::make_shared<RecentChange>();
        start->sequence = session.firstSequence;
        start->time = session.time;
        start->typeIndex = -1;
        sessions_.push_back({std::move(start), nullptr, std::make_shared<const std::u16string>()});
    }
}

RecentChangesView::Row RecentChangesView::makeRow(const RecentChangePtr& change)
{
    Row row;
    row.change = change;
    // A report read back whose contact is gone has only the name it had then;
    // the others show the contact's name now, shared with its other rows.
    std::u16string name = change->contactGone ? change->contactName : contactName(change->contact);
    if (name.empty() && change->earlierSession) name = change->contactName;
    std::shared_ptr<const std::u16string>& known = names_[change->contactGone ? nullptr : change->contact];
    if (!change->contactGone && known && *known == name) {
        row.name = known;
    } else {
        row.name = std::make_shared<const std::u16string>(std::move(name));
        if (!change->contactGone) known = row.name;
    }
    return row;
}

// The message report that came right after its status's, with the text the
// status's row shows already beside it.
bool RecentChangesView::foldsInto(const Row& status, const RecentChange& message) const
{
    const RecentChange& primary = *status.change;
    return !status.absorbed && primary.sequence + 1 == message.sequence && primary.contact == message.contact &&
           primary.typeIndex >= 0 && trackedTypes[primary.typeIndex].secondaryType == message.typeIndex &&
           message.typeIndex >= 0 && !primary.isRemoval && !primary.message.empty() &&
           primary.message == message.newValue && primary.time == message.time;
}

const RecentChangesView::Row& RecentChangesView::rowOf(Entry entry) const
{
    if (entry & SESSION_ENTRY) return sessions_[static_cast<size_t>(entry & ~SESSION_ENTRY)];
    return rows_[static_cast<size_t>(entry - firstSerial_)];
}

bool RecentChangesView::before(Entry a, Entry b) const
{
    const Row& x = rowOf(a);
    const Row& y = rowOf(b);
    // A session's start comes just before its first report.
    auto order = [](Entry entry, const Row& row) {
        return 2 * row.change->sequence - ((entry & SESSION_ENTRY) ? 1 : 0);
    };
    int c = 0;
    switch (sortColumn_) {
    case RECENT_COLUMN_CONTACT: c = compareFolded(*x.name, *y.name); break;
    case RECENT_COLUMN_TYPE: c = compareFolded(typeNames_[x.change->typeIndex], typeNames_[y.change->typeIndex]); break;
    case RECENT_COLUMN_OLD: c = compareFolded(x.change->oldValue, y.change->oldValue); break;
    case RECENT_COLUMN_NEW: c = compareFolded(newText(x), newText(y)); break;
    default: break;
    }
    if (c != 0) return c < 0;
    return order(a, x) < order(b, y);
}

// Where the sort puts it among those shown; the newest of a time order goes
// to the end at once.
void RecentChangesView::insertShown(Entry entry)
{
    if (sortColumn_ == RECENT_COLUMN_TIME || shown_.empty() || before(shown_.back(), entry)) {
        shown_.push_back(entry);
        return;
    }
    auto at = std::upper_bound(shown_.begin(), shown_.end(), entry, [this](Entry a, Entry b) { return before(a, b); });
    shown_.insert(at, entry);
}

bool RecentChangesView::sessionsShown() const
{
    return sortColumn_ == RECENT_COLUMN_TIME && earlierRows_ > 0 && !sessions_.empty();
}

void RecentChangesView::refilter()
{
    shown_.clear();
    const bool marks = sessionsShown();
    size_t nextSession = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        while (marks && nextSession < sessions_.size() &&
               sessions_[nextSession].change->sequence <= row.change->sequence)
            shown_.push_back(SESSION_ENTRY | nextSession++);
        if (matches(row)) shown_.push_back(firstSerial_ + i);
    }
    while (marks && nextSession < sessions_.size()) shown_.push_back(SESSION_ENTRY | nextSession++);
    if (sortColumn_ != RECENT_COLUMN_TIME)
        std::stable_sort(shown_.begin(), shown_.end(), [this](Entry a, Entry b) { return before(a, b); });
}

// A search that only grew (one more letter typed) can only take rows away:
// only the rows shown are looked at again.
void RecentChangesView::narrowShown()
{
    std::deque<Entry> kept;
    for (Entry entry : shown_)
        if ((entry & SESSION_ENTRY) || matches(rowOf(entry))) kept.push_back(entry);
    shown_.swap(kept);
}

bool RecentChangesView::refresh()
{
    std::vector<RecentChangePtr> fresh;  // newest first
    uint64_t oldest = 0;
    copyRecentChanges(lastSequence_, fresh, &oldest);
    bool changed = false;
    const bool marksBefore = sessionsShown();
    // What the list no longer keeps goes from the rows: a row whose report
    // went, its folded message with it.
    size_t dropped = 0;
    while (!rows_.empty() && rows_.front().change->sequence < oldest) {
        if (rows_.front().change->earlierSession) --earlierRows_;
        rows_.pop_front();
        ++firstSerial_;
        ++dropped;
    }
    if (oldest != oldestKept_) changed = true;
    oldestKept_ = oldest;
    if (dropped > 0) {
        changed = true;
        if (sortColumn_ == RECENT_COLUMN_TIME && !marksBefore) {
            // The oldest are first in a time order: as cheap as what went.
            while (!shown_.empty() && shown_.front() < firstSerial_) shown_.pop_front();
        } else {
            shown_.erase(std::remove_if(shown_.begin(), shown_.end(),
                                        [this](Entry e) { return !(e & SESSION_ENTRY) && e < firstSerial_; }),
                         shown_.end());
        }
    }
    for (size_t i = fresh.size(); i-- > 0;) {
        const RecentChangePtr& change = fresh[i];
        if (change->typeIndex < 0 || change->typeIndex >= TRACKED_TYPE_COUNT) continue;
        if (!rows_.empty() && foldsInto(rows_.back(), *change)) {
            rows_.back().absorbed = change;  // what the row shows is already there
            continue;
        }
        rows_.push_back(makeRow(change));
        if (change->earlierSession) ++earlierRows_;
        changed = true;
        if (matches(rows_.back())) insertShown(firstSerial_ + rows_.size() - 1);
    }
    if (!fresh.empty()) lastSequence_ = fresh.front()->sequence;
    refreshed_ = true;
    // The marks come or go with the last row read back: everything is placed anew.
    if (marksBefore != sessionsShown()) refilter();
    if (changed) updateTexts();
    return changed;
}

void RecentChangesView::setContact(ContactHandle contact)
{
    filter_.contact = contact;
    nameTitle();
    refilter();
    updateTexts();
}

void RecentChangesView::setTypeShown(int typeIndex, bool shown)
{
    if (typeIndex < 0 || typeIndex >= TRACKED_TYPE_COUNT) return;
    if (shown) filter_.types |= 1u << typeIndex;
    else filter_.types &= ~(1u << typeIndex);
    refilter();
    updateTexts();
}

void RecentChangesView::setSearch(const std::u16string& search)
{
    const std::u32string before = filter_.foldedSearch;
    setFilterSearch(filter_, search);
    if (filter_.foldedSearch == before) return;
    if (!before.empty() && filter_.foldedSearch.find(before) != std::u32string::npos) narrowShown();
    else refilter();
    updateTexts();
}

void RecentChangesView::setSort(int column, bool descending)
{
    if (column < 0 || column >= RECENT_COLUMN_COUNT) return;
    sortColumn_ = column;
    descending_ = descending;
    refilter();
}

void RecentChangesView::clear()
{
    clearRecentChanges();
    firstSerial_ += rows_.size() + 1;  // no serial of the old rows is ever taken for a new one
    rows_.clear();
    shown_.clear();
    sessions_.clear();
    names_.clear();
    earlierRows_ = 0;
    textsOf_ = NO_TEXTS;
    seen_ = recentChangesSeen();
    refresh();
    updateTexts();
}

bool RecentChangesView::isSessionStart(size_t row) const { return (entryAt(row) & SESSION_ENTRY) != 0; }

const RecentChange& RecentChangesView::shownChange(size_t row) const
{
    return isSessionStart(row) ? noReport() : *rowOf(entryAt(row)).change;
}

bool RecentChangesView::isNew(size_t row) const
{
    return !isSessionStart(row) && rowOf(entryAt(row)).change->sequence > seen_;
}

size_t RecentChangesView::newCount() const
{
    // The rows are in the order of arrival: the new ones are the last.
    auto firstNew = std::upper_bound(rows_.begin(), rows_.end(), seen_,
                                     [](uint64_t seen, const Row& row) { return seen < row.change->sequence; });
    return static_cast<size_t>(rows_.end() - firstNew);
}

std::u16string RecentChangesView::newText(const Row& row) const
{
    const RecentChange& change = *row.change;
    // The message that came with a status reads beside it, as in the popup;
    // a status without one has the "<empty>" of a missing value there.
    if (!change.isRemoval && !change.message.empty() && change.message != emptyText_)
        return formatted(translateWideFormat(u"%s: %s"), change.newValue.size() + change.message.size(),
                         change.newValue.c_str(), change.message.c_str());
    return change.newValue;
}

const RecentChangesTexts& RecentChangesView::shownTexts(size_t row) const
{
    const Entry entry = entryAt(row);
    // A list asks for a row's cells one by one: the row's texts are made once.
    if (entry == textsOf_) return texts_;
    textsOf_ = entry;
    const Row& shown = rowOf(entry);
    texts_[RECENT_COLUMN_TIME] = timeText(shown.change->time);
    if (entry & SESSION_ENTRY) {
        texts_[RECENT_COLUMN_CONTACT].clear();
        texts_[RECENT_COLUMN_TYPE] = sessionText_;
        texts_[RECENT_COLUMN_OLD].clear();
        texts_[RECENT_COLUMN_NEW].clear();
        return texts_;
    }
    texts_[RECENT_COLUMN_CONTACT] = *shown.name;
    texts_[RECENT_COLUMN_TYPE] = typeNames_[shown.change->typeIndex];
    texts_[RECENT_COLUMN_OLD] = shown.change->oldValue;
    texts_[RECENT_COLUMN_NEW] = newText(shown);
    return texts_;
}

long RecentChangesView::shownRowOf(uint64_t sequence) const
{
    for (size_t row = 0; row < shown_.size(); ++row)
        if (!isSessionStart(row) && rowOf(entryAt(row)).change->sequence == sequence) return static_cast<long>(row);
    return -1;
}

void RecentChangesView::updateTexts()
{
    size_t marks = 0;
    if (sessionsShown())
        for (Entry entry : shown_) marks += (entry & SESSION_ENTRY) ? 1 : 0;
    const int shown = static_cast<int>(shown_.size() - marks), total = static_cast<int>(rows_.size());
    const uint64_t reported = recentChangesReported();
    const uint64_t kept = oldestKept_ <= lastSequence_ ? lastSequence_ - oldestKept_ + 1 : 0;
    if (refreshed_ && kept < reported)
        countText_ = formatted(translateWideFormat(u"%d of %d changes shown; the %d newest of %d kept"),
                               NUMBER_TEXT_SIZE, shown, total, static_cast<int>(kept), static_cast<int>(reported));
    else
        countText_ = formatted(translateWideFormat(u"%d of %d changes shown"), NUMBER_TEXT_SIZE, shown, total);
    const size_t fresh = newCount();
    newCountText_ =
        fresh ? formatted(translateWideFormat(u"%d new"), NUMBER_TEXT_SIZE, static_cast<int>(fresh)) : std::u16string();
}

void RecentChangesView::nameTitle()
{
    if (!filter_.contact) {
        title_ = text(translateWide(u"Recent changes"));
        return;
    }
    std::u16string name;
    for (auto it = rows_.rbegin(); it != rows_.rend() && name.empty(); ++it)
        if (it->change->contact == filter_.contact && it->change->contactGone) name = *it->name;
    if (name.empty()) name = contactName(filter_.contact);
    title_ = formatted(translateWideFormat(u"Recent changes: %s"), name.size(), name.c_str());
}

std::vector<RecentChangesContact> RecentChangesView::contactsWithReports() const
{
    std::map<ContactHandle, const std::u16string*> newest;
    for (const Row& row : rows_) newest[row.change->contact] = row.name.get();
    std::vector<RecentChangesContact> out;
    out.reserve(newest.size());
    for (const auto& [contact, name] : newest) out.push_back({contact, *name});
    std::stable_sort(out.begin(), out.end(), [](const RecentChangesContact& a, const RecentChangesContact& b) {
        return compareFolded(a.name, b.name) < 0;
    });
    return out;
}

std::string RecentChangesView::csv() const
{
    std::vector<CsvRow> rows;
    rows.reserve(shown_.size() + 1);
    rows.emplace_back(columnTitles_.begin(), columnTitles_.end());
    for (size_t row = 0; row < shown_.size(); ++row) {
        if (isSessionStart(row)) continue;
        const RecentChangesTexts& texts = shownTexts(row);
        rows.emplace_back(texts.begin(), texts.end());
    }
    return csvDocument(rows);
}

std::u16string RecentChangesView::copiedText(const std::vector<size_t>& rows) const
{
    std::vector<CsvRow> out;
    out.reserve(rows.size() + 1);
    out.emplace_back(columnTitles_.begin(), columnTitles_.end());
    for (size_t row : rows) {
        if (row >= shown_.size() || isSessionStart(row)) continue;
        const RecentChangesTexts& texts = shownTexts(row);
        out.emplace_back(texts.begin(), texts.end());
    }
    return tabSeparatedText(out);
}

void RecentChangesView::markSeen()
{
    if (lastSequence_ > seen_) setRecentChangesSeen(lastSequence_);
    seen_ = std::max(seen_, lastSequence_);
    updateTexts();
}
