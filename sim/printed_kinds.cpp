// Which kinds of transcript line a scenario run prints.
#include "printed_kinds.h"

// Keeps a default for every kind plus a set of exceptions to it. show() and hide() without kinds
// set the default and empty the set; with kinds they only add or remove exceptions, and printed()
// combines the two under the same lock.
PrintedKinds::PrintedKinds(bool everything) : everything_(everything) {}

void PrintedKinds::show(const std::vector<std::string>& kinds)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (kinds.empty()) {
        everything_ = true;
        exceptions_.clear();
    }
    for (const std::string& kind : kinds) {
        // While everything is printed the set holds the hidden kinds, so showing one means
        // removing it.
        if (everything_) exceptions_.erase(kind);
        else exceptions_.insert(kind);
    }
}

void PrintedKinds::hide(const std::vector<std::string>& kinds)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (kinds.empty()) {
        everything_ = false;
        exceptions_.clear();
    }
    for (const std::string& kind : kinds) {
        if (everything_) exceptions_.insert(kind);
        else exceptions_.erase(kind);
    }
}

bool PrintedKinds::printed(const std::string& kind) const
{
    if (kind == "end") return true;
    std::lock_guard<std::mutex> guard(mutex_);
    // After hide() and show of "a", everything_ is false and "a" is an exception: false != true
    // prints it, while "b" gives false != false and stays hidden.
    return everything_ != (exceptions_.count(kind) != 0);
}
