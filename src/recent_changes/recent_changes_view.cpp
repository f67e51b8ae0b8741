// What the recent-changes window shows, built from the sink's reports with
// the host's texts: its time format, the contacts' names and the translation.
#include "recent_changes/recent_changes_view.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/translation_guard.h"
#include "recent_changes/recent_changes.h"
#include "recent_changes/recent_changes_csv.h"

#include <cstring>
#include <utility>

const RecentChangesColumnInfo recentChangesColumns[RECENT_COLUMN_COUNT] = {
    {u"Time", "RecentChangesTimeWidth", 92},
    {u"Contact", "RecentChangesContactWidth", 70},
    {u"Type", "RecentChangesTypeWidth", 70},
    {u"Old value", "RecentChangesOldWidth", 90},
    {u"New value", "RecentChangesNewWidth", 110},
};

namespace {

constexpr int TIME_TEXT_SIZE = 128;
constexpr size_t NUMBER_TEXT_SIZE = 128;

std::u16string text(const char16_t* from) { return from ? std::u16string(from) : std::u16string(); }

// A narrow text of the code (ASCII) as wide text, for the translation.
std::u16string widened(const char* ascii)
{
    std::u16string out;
    for (; ascii && *ascii; ++ascii) out += static_cast<char16_t>(static_cast<unsigned char>(*ascii));
    return out;
}

// The host's bounded formatter into a buffer that fits: a translated format
// with the arguments of its English original.
template <typename... Args>
std::u16string formatted(const char16_t* format, size_t room, Args... args)
{
    const char16_t* translated = translateWideFormat(format);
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

}  // namespace

RecentChangesView::RecentChangesView(ContactHandle contact)
{
    filter_.contact = contact;
    emptyText_ = text(translateWide(u"<empty>"));
    for (int i = 0; i < RECENT_COLUMN_COUNT; ++i) columnTitles_[i] = text(translateWide(recentChangesColumns[i].title));
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i)
        typeNames_[i] = text(translateWide(widened(trackedTypes[i].description).c_str()));
    nameTitle();
    filterRows();
}

RecentChangesView::Row RecentChangesView::rowOf(const RecentChangePtr& change) const
{
    Row row;
    row.change = change;
    row.texts[RECENT_COLUMN_TIME] = timeText(change->time);
    row.texts[RECENT_COLUMN_CONTACT] = contactName(change->contact);
    row.texts[RECENT_COLUMN_TYPE] = typeNames_[change->typeIndex];
    row.texts[RECENT_COLUMN_OLD] = change->oldValue;
    // The message that came with a status reads beside it, as in the popup;
    // a status without one has the "<empty>" of a missing value there.
    if (!change->isRemoval && !change->message.empty() && change->message != emptyText_)
        row.texts[RECENT_COLUMN_NEW] = formatted(u"%s: %s", change->newValue.size() + change->message.size(),
                                                 change->newValue.c_str(), change->message.c_str());
    else
        row.texts[RECENT_COLUMN_NEW] = change->newValue;
    return row;
}

bool RecentChangesView::refresh()
{
    std::vector<RecentChangePtr> fresh;  // newest first
    copyRecentChanges(lastSequence_, fresh);
    const size_t limit = recentChangesLimit();
    if (fresh.empty() && rows_.size() <= limit) return false;
    for (size_t i = fresh.size(); i-- > 0;) {
        const RecentChangePtr& change = fresh[i];
        if (change->typeIndex < 0 || change->typeIndex >= TRACKED_TYPE_COUNT) continue;
        rows_.push_front(rowOf(change));
    }
    if (!fresh.empty()) lastSequence_ = fresh.front()->sequence;
    while (rows_.size() > limit) rows_.pop_back();
    filterRows();
    return true;
}

void RecentChangesView::filterRows()
{
    shown_.clear();
    for (size_t i = 0; i < rows_.size(); ++i)
        if (recentChangeMatches(filter_, *rows_[i].change, rows_[i].texts[RECENT_COLUMN_CONTACT])) shown_.push_back(i);
    countText_ = formatted(u"%d of %d changes shown", NUMBER_TEXT_SIZE, static_cast<int>(shown_.size()),
                           static_cast<int>(rows_.size()));
}

void RecentChangesView::setContact(ContactHandle contact)
{
    filter_.contact = contact;
    nameTitle();
    filterRows();
}

void RecentChangesView::setTypeShown(int typeIndex, bool shown)
{
    if (typeIndex < 0 || typeIndex >= TRACKED_TYPE_COUNT) return;
    if (shown) filter_.types |= 1u << typeIndex;
    else filter_.types &= ~(1u << typeIndex);
    filterRows();
}

void RecentChangesView::setSearch(const std::u16string& search)
{
    setFilterSearch(filter_, search);
    filterRows();
}

long RecentChangesView::shownRowOf(uint64_t sequence) const
{
    for (size_t row = 0; row < shown_.size(); ++row)
        if (rows_[shown_[row]].change->sequence == sequence) return static_cast<long>(row);
    return -1;
}

void RecentChangesView::nameTitle()
{
    if (!filter_.contact) {
        title_ = text(translateWide(u"Recent changes"));
        return;
    }
    std::u16string name = contactName(filter_.contact);
    title_ = formatted(u"Recent changes: %s", name.size(), name.c_str());
}

std::string RecentChangesView::csv() const
{
    std::vector<CsvRow> rows;
    rows.reserve(shown_.size() + 1);
    rows.emplace_back(columnTitles_.begin(), columnTitles_.end());
    for (size_t row = 0; row < shown_.size(); ++row) {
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
        if (row >= shown_.size()) continue;
        const RecentChangesTexts& texts = shownTexts(row);
        out.emplace_back(texts.begin(), texts.end());
    }
    return tabSeparatedText(out);
}
