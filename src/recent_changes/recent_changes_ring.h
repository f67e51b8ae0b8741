// The reports the recent-changes window lists, and the bounded ring that
// keeps the last N of them, newest first. The ring has no lock of its own:
// the sink (recent_changes.cpp) guards the one ring of a run.
#pragma once

#include "host/host_api.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One report as dispatch saw it. Made once on the worker thread, only read
// after that, so the sink and a window can share it without a lock.
struct RecentChange {
    uint64_t sequence = 0;  // 1, 2, ... in the order of the reports kept since modules-loaded, those read back first
    int64_t time = 0;       // seconds since 1970, UTC
    ContactHandle contact = nullptr;
    int typeIndex = 0;
    bool isRemoval = false;
    bool earlierSession = false;  // read back from the journal
    bool contactGone = false;     // read back, and its handle names no contact now: `contactName` is all there is
    std::u16string oldValue;  // display texts, "<empty>" already put in; cut for the list (see the byte budget)
    std::u16string newValue;
    std::u16string message;   // the status message beside a status (the "msg" variable), else empty
    std::u16string contactName;  // the display name at the time, for a report read back; else empty
};
using RecentChangePtr = std::shared_ptr<const RecentChange>;

class RecentChangesRing {
public:
    explicit RecentChangesRing(size_t capacity = 0) : capacity_(capacity) {}

    // Keeps `change` as the newest. When the ring is full the oldest goes and
    // is handed back, so that the caller can let it go outside its lock; with
    // a capacity of 0 `change` itself comes back. Slots are made as reports
    // come, up to the capacity: a large limit costs nothing until it is used.
    // A push and a drop of the oldest cost the same however many are kept.
    RecentChangePtr push(RecentChangePtr change);
    // Keeps the newest `capacity` reports.
    void setCapacity(size_t capacity);
    // Takes the oldest away and hands it back; null when the ring is empty.
    RecentChangePtr popOldest();
    // The oldest kept; `size()` above 0.
    const RecentChangePtr& oldest() const { return newest(count_ - 1); }
    size_t capacity() const { return capacity_; }
    size_t size() const { return count_; }
    // 0 is the newest; `i` below size().
    const RecentChangePtr& newest(size_t i) const;
    // Appends to `out`, newest first, every report kept whose sequence number
    // is above `after`.
    void appendSince(uint64_t after, std::vector<RecentChangePtr>& out) const;
    void clear();

private:
    // Circular: slots_[oldest_] is the oldest of the count_ kept. The slots
    // grow as reports come, up to the capacity.
    std::vector<RecentChangePtr> slots_;
    size_t oldest_ = 0;
    size_t count_ = 0;
    size_t capacity_;
};
