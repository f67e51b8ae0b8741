// The notifications the calm rules raise in place of held ones: a flapping
// contact's summary, a burst's summary and the digest, with the texts that
// name contacts and count changes. Worker thread (calm_rules.h).
#pragma once

#include "calm/calm_rules.h"
#include "tracking/tracked_types.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

struct CalmOptions;

constexpr size_t CALM_NAMES_SHOWN = 3;  // more are counted ("and 4 others"), not named

// The contacts something was held for: the first few in the order they
// came, and how many there were in all.
struct HeldContacts {
    std::vector<ContactHandle> first;
    std::unordered_set<ContactHandle> all;

    void add(ContactHandle contact)
    {
        if (all.insert(contact).second && first.size() < CALM_NAMES_SHOWN) first.push_back(contact);
    }
};

// "Alice", "Alice and Bob", "Alice, Bob and Carol", "Alice, Bob, Carol and
// 4 others", with the contacts' display names and translated joints.
std::u16string calmNamesText(const HeldContacts& contacts);
// "3 status changes, 1 nickname change", in table order; "" for none.
std::u16string calmChangesText(const uint32_t (&perType)[TRACKED_TYPE_COUNT]);

// The summary of `held` changes of one contact (a flapping window's, or a
// burst's that held one contact's changes only), with `notice`'s variables
// (the count among them), to the outputs in `outputs`. One change held is
// shown as that change, with the type's own popup template.
void raiseFlappingSummary(const Notification& notice, uint32_t held, unsigned outputs, const CalmOptions& options);
// A burst of `typeIndex` that held changes of several contacts: popup, sound
// and spoken sentence, each in `outputs`.
void raiseBurstSummary(int typeIndex, const HeldContacts& contacts, unsigned outputs, const CalmOptions& options);
// The digest popup of what one protocol held.
void raiseDigest(const uint32_t (&perType)[TRACKED_TYPE_COUNT], const HeldContacts& contacts,
                 const CalmOptions& options);
