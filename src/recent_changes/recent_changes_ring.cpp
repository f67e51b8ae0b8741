// The bounded ring of recent reports.
#include "recent_changes/recent_changes_ring.h"

#include <algorithm>
#include <utility>

RecentChangePtr RecentChangesRing::push(RecentChangePtr change)
{
    if (capacity_ == 0) return change;
    if (count_ < slots_.size()) {  // room left by the oldest that were taken out
        slots_[(oldest_ + count_) % slots_.size()] = std::move(change);
        ++count_;
        return nullptr;
    }
    if (slots_.size() < capacity_) {
        // A slot more, at the newest end.
        std::rotate(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(oldest_), slots_.end());
        oldest_ = 0;
        slots_.push_back(std::move(change));
        ++count_;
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
    const size_t keep = count_ < capacity ? count_ : capacity;
    kept.reserve(keep);
    for (size_t i = keep; i-- > 0;) kept.push_back(newest(i));  // oldest of the kept first
    slots_.swap(kept);
    oldest_ = 0;
    count_ = keep;
    capacity_ = capacity;
}

RecentChangePtr RecentChangesRing::popOldest()
{
    if (count_ == 0) return nullptr;
    RecentChangePtr gone = std::move(slots_[oldest_]);
    oldest_ = (oldest_ + 1) % slots_.size();
    if (--count_ == 0) oldest_ = 0;
    return gone;
}

const RecentChangePtr& RecentChangesRing::newest(size_t i) const
{
    return slots_[(oldest_ + count_ - 1 - i) % slots_.size()];
}

void RecentChangesRing::appendSince(uint64_t after, std::vector<RecentChangePtr>& out) const
{
    for (size_t i = 0; i < count_; ++i) {
        const RecentChangePtr& change = newest(i);
        if (change->sequence <= after) break;
        out.push_back(change);
    }
}

void RecentChangesRing::clear()
{
    slots_.clear();
    oldest_ = 0;
    count_ = 0;
}
