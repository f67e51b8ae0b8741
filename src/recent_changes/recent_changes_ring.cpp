// The bounded ring of recent reports.
#include "recent_changes/recent_changes_ring.h"

#include <utility>

RecentChangePtr RecentChangesRing::push(RecentChangePtr change)
{
    if (capacity_ == 0) return change;
    slots_.push_back(std::move(change));
    if (slots_.size() <= capacity_) return nullptr;
    RecentChangePtr gone = std::move(slots_.front());
    slots_.pop_front();
    return gone;
}

void RecentChangesRing::setCapacity(size_t capacity)
{
    while (slots_.size() > capacity) slots_.pop_front();
    capacity_ = capacity;
}

RecentChangePtr RecentChangesRing::popOldest()
{
    if (slots_.empty()) return nullptr;
    RecentChangePtr gone = std::move(slots_.front());
    slots_.pop_front();
    return gone;
}

const RecentChangePtr& RecentChangesRing::newest(size_t i) const { return slots_[slots_.size() - 1 - i]; }

void RecentChangesRing::appendSince(uint64_t after, std::vector<RecentChangePtr>& out) const
{
    for (size_t i = 0; i < slots_.size(); ++i) {
        const RecentChangePtr& change = newest(i);
        if (change->sequence <= after) break;
        out.push_back(change);
    }
}

void RecentChangesRing::clear() { slots_.clear(); }
