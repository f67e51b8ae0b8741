// The bounded ring of recent reports.
#include "recent_changes/recent_changes_ring.h"

#include <utility>

RecentChangePtr RecentChangesRing::push(RecentChangePtr change)
{
    if (capacity_ == 0) return change;
    if (slots_.size() < capacity_) {
        slots_.push_back(std::move(change));
        return nullptr;
    }
    RecentChangePtr gone = std::move(slots_[oldest_]);
    slots_[oldest_] = std::move(change);
    oldest_ = (oldest_ + 1) % slots_.size();
    return gone;
}

void RecentChangesRing::setCapacity(size_t capacity)
{
    std::vector<RecentChangePtr> kept;
    size_t keep = slots_.size() < capacity ? slots_.size() : capacity;
    kept.reserve(keep);
    for (size_t i = keep; i-- > 0;) kept.push_back(newest(i));  // oldest of the kept first
    slots_.swap(kept);
    oldest_ = 0;
    capacity_ = capacity;
}

const RecentChangePtr& RecentChangesRing::newest(size_t i) const
{
    return slots_[(oldest_ + slots_.size() - 1 - i) % slots_.size()];
}

void RecentChangesRing::appendSince(uint64_t after, std::vector<RecentChangePtr>& out) const
{
    for (size_t i = 0; i < slots_.size(); ++i) {
        const RecentChangePtr& change = newest(i);
        if (change->sequence <= after) break;
        out.push_back(change);
    }
}

void RecentChangesRing::clear()
{
    slots_.clear();
    oldest_ = 0;
}
