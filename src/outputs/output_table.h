// The five outputs a report can reach, as one constant table: dispatch
// raises a report through it, and the rules that hold notifications back
// and sum them up (src/calm) ask it what each output would do. An output is
// one row here and the file that produces it.
#pragma once

#include "host/host_api.h"
#include "tracking/enable_rules.h"

struct TypeOptions;

// One notification on its way to the outputs.
struct Notification {
    ContactHandle contact;             // the target: a metacontact for a forwarded report
    int typeIndex;
    bool isRemoval;
    const char16_t* const* variables;  // dispatch's list: "old", "new", then the type's extras
    int count;                         // entries in it
    unsigned outputs;                  // the outputs on for the target, as outputBit bits
    const char16_t* popupTemplate;     // in place of the type's own popup template (a summary's); null: the type's
    ContactHandle source = nullptr;    // whose change it is: the target, or the subcontact a forwarded report came from
    uint32_t changedAt = 0;            // the tick of the change (of the latest one a summary sums up)
    int64_t changedTime = 0;           // the same as the system's time, seconds since 1970
    const char16_t* when = nullptr;    // raised late: the change's time as the host writes it; null: on time
};

// A summary told in one sentence (a burst's, the digest): the headline is
// the popup's title and what is spoken, the details the popup's text.
struct SummarySentence {
    int lookType;   // whose popups' colours, delay and icon; NO_TYPE: the popup companion's own, no icon
    int soundType;  // whose change sound plays
    ContactHandle firstContact;
    const char16_t* headline;
    const char16_t* details;
    const char16_t* when = nullptr;  // raised late: the latest change's time; null: on time
    const char16_t* spoken = nullptr;  // what is said, when not the headline
};

constexpr int NO_QUIET_SET = -1;

struct OutputRow {
    NotificationKind kind;
    bool noisy;  // behind the suppression gate and the calm rules
    // Raises the notification, when the type's switches say so.
    void (*produce)(const Notification& notification);
    // Whether the type's switches and the companions present let this output
    // raise anything for a change (or a removal): the popups of a type
    // switched off, or speech no companion would say, raise nothing.
    bool (*wouldRaise)(const TypeOptions& options, bool isRemoval);
    // Tells a summary sentence; null for the outputs summaries never reach.
    void (*tellSentence)(const SummarySentence& sentence);
    int quietSet;  // the calm rules' quiet set that holds it back (calm/calm_options.h), or NO_QUIET_SET
};

// Indexed by NotificationKind, in the order a report reaches them.
extern const OutputRow outputTable[KIND_COUNT];

constexpr unsigned outputBit(int kind) { return 1u << kind; }
constexpr unsigned NOISY_OUTPUTS = outputBit(KIND_POPUP) | outputBit(KIND_SOUND) | outputBit(KIND_SPEAK);
// Raises each output of `outputs` in table order, and none once shutdown has
// begun, even in the middle of a notification: the outputs it raised.
unsigned produceOutputs(const Notification& notification, unsigned outputs);
// Tells the sentence on each output of `outputs` that tells summaries, none
// once shutdown has begun: the outputs it told.
unsigned tellSentenceOn(const SummarySentence& sentence, unsigned outputs);
// The outputs of [firstKind, endKind) on for (type, target) in the enable rules, as bits.
unsigned outputsOn(int typeIndex, ContactHandle target, int firstKind, int endKind);
// Of `outputs`, those the type's switches and the companions would let raise
// anything for a change (or a removal).
unsigned outputsThatWouldRaise(int typeIndex, bool isRemoval, unsigned outputs);
