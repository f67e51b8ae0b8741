// The notifications the calm rules raise in place of held ones: a contact's
// summary, a burst's summary and the digest, with the texts that name
// contacts, count changes and say when. Every sentence is one text of the
// language pack, with its plural forms where it counts (host/plural_rules.h).
// Worker thread (calm_rules.h).
#pragma once

#include "calm/calm_ledger.h"
#include "outputs/output_table.h"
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
// "3 times": how often a contact's summary says it changed.
std::u16string calmTimesText(uint32_t changes);
// The type's name as a summary reads it ("status message"), translated.
std::u16string calmTypeName(int typeIndex);
// A contact's summary template of the type, the default of the options' own:
// the whole sentence in English ("changed his/her status %times%, now %new%
// (was %old%)"), which loading translates.
const char16_t* calmSummaryDefault(int typeIndex);
// The change's time as the host writes times ("14:02").
std::u16string calmTimeText(int64_t time);

// Whole numbers for template variables.
std::u16string calmDecimal(uint64_t number);

// A burst of `typeIndex` that held changes of several contacts: popup, sound
// and spoken sentence, each on `outputs`; `when` the latest change's time
// when it is late. The outputs it was told on.
unsigned raiseBurstSummary(int typeIndex, const HeldContacts& contacts, const Tally& held, unsigned outputs,
                           const CalmOptions& options, const char16_t* when);

// What the digest tells: the changes per type, the contacts, and the type
// whose sound it plays.
struct DigestContents {
    uint32_t perType[TRACKED_TYPE_COUNT] = {};
    HeldContacts contacts;
    int soundType = NO_TYPE;
};
// The one digest of what was held, on `outputs`: a popup in Kestrine's own
// look (that of the first type whose popups are on, else the companion's),
// one sound, one sentence. The outputs it was told on.
unsigned raiseDigest(const DigestContents& digest, unsigned outputs, const CalmOptions& options);
