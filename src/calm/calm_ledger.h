// The calm rules' books: where every notification of a noisy output that
// reached them ended. DESIGN: the promise "nothing missed" is that, per
// output, each one ends in exactly one place:
//   shown       raised as itself (at once, or later as the one change a
//               window or a burst held);
//   summed      counted in a summary told on that output;
//   digested    counted in the digest told on that output;
//   elsewhere   not raised on this output because the user was told of it
//               on another they kept on (a quiet set held this one);
//   settled     held, and back at the value the user was last told of;
//   withheld    held back by the user's choice with no digest to tell it
//               (a quiet set or a pause while the digest is off), by the
//               suppression gate when its summary fell due, or because the
//               output was switched off while it was held;
//   cut         held, or being raised, when the host shut down;
//   no memory   lost on its way because the system had no memory to hold
//               or raise it (history and the log file still have it).
// So reached == the sum of the eight, per output, once nothing is held
// (after shutdown), and reached == the sum + what is held now at any quiet
// moment. The fuzz target and the storm check it on every input and round.
// Counters only, relaxed atomics: any thread.
#pragma once

#include "host/host_api.h"
#include "tracking/enable_rules.h"

#include <cstdint>

enum CalmFate : int {
    FATE_SHOWN,
    FATE_SUMMED,
    FATE_DIGESTED,
    FATE_ELSEWHERE,
    FATE_SETTLED,
    FATE_WITHHELD,
    FATE_CUT,
    FATE_NO_MEMORY,
    CALM_FATE_COUNT
};

// How many changes something held stands for, and of them how many would
// have raised each output. A change is 1 and a bit per output it raises; a
// summary adds up what it sums.
struct Tally {
    uint32_t changes = 0;
    uint32_t perOutput[KIND_COUNT] = {};

    static Tally ofChange(unsigned outputs);
    void add(const Tally& other);
    unsigned outputs() const;  // the outputs any of them would have raised, as outputBit bits
    bool empty() const { return changes == 0; }
};

struct CalmAccounts {
    uint64_t reached[KIND_COUNT];
    uint64_t fate[CALM_FATE_COUNT][KIND_COUNT];
    uint64_t summariesTold[KIND_COUNT];  // summaries raised on the output (one each, whatever they sum)
    uint64_t digestsTold[KIND_COUNT];
};

// Of a tally taken out of the held state (or being raised), the part not
// booked yet. A handler books each part as it ends; what an exception (no
// memory) leaves unbooked is booked so. A part left unbooked otherwise stays
// so, and the books show it.
class PendingTally {
public:
    explicit PendingTally(const Tally& tally);
    ~PendingTally();
    PendingTally(const PendingTally&) = delete;
    PendingTally& operator=(const PendingTally&) = delete;

    // Books the part on `outputs` as `fate` (none when it was booked already).
    void end(CalmFate fate, unsigned outputs);
    // The part on `outputs` went back into the held state, or was booked there.
    void handedOver(unsigned outputs);
    const Tally& left() const { return left_; }

private:
    void drop(unsigned outputs);
    Tally left_;
    int exceptions_;
};

// A change came to the rules with these outputs to raise.
void calmReached(unsigned outputs);
// What the tally held (or the one change) ended as, on `outputs`.
void calmEnded(CalmFate fate, const Tally& tally, unsigned outputs);
void calmSummaryTold(unsigned outputs);
void calmDigestTold(unsigned outputs);

CalmAccounts calmAccounts();
// Modules loaded: the books of this run start empty.
void resetCalmAccounts();
