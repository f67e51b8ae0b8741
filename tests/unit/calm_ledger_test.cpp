// The calm rules' books: a change's tally, and the pending part of what a
// handler took out of the held state, booked part by part, as lost for want
// of memory when an exception ends the handler, and left unbooked otherwise
// (so that a handler that forgets a part shows in the books).
#include "calm/calm_ledger.h"
#include "outputs/output_table.h"

#include <gtest/gtest.h>

#include <new>

namespace {

uint64_t booked(const CalmAccounts& a, CalmFate fate, int kind) { return a.fate[fate][kind]; }

TEST(CalmLedger, AChangesTallyCountsItOncePerOutput)
{
    const Tally t = Tally::ofChange(outputBit(KIND_POPUP) | outputBit(KIND_SPEAK));
    EXPECT_EQ(t.changes, 1u);
    EXPECT_EQ(t.outputs(), outputBit(KIND_POPUP) | outputBit(KIND_SPEAK));
    Tally sum = t;
    sum.add(Tally::ofChange(outputBit(KIND_SOUND)));
    EXPECT_EQ(sum.changes, 2u);
    EXPECT_EQ(sum.perOutput[KIND_POPUP], 1u);
    EXPECT_EQ(sum.perOutput[KIND_SOUND], 1u);
    EXPECT_EQ(sum.outputs(), NOISY_OUTPUTS);
    EXPECT_TRUE(Tally{}.empty());
}

TEST(CalmLedger, APendingTallyIsBookedPartByPart)
{
    struct Case {
        const char* name;
        bool throws;
        uint64_t shown, cut, noMemory;  // of the popup
        uint64_t soundNoMemory;
    };
    const Case cases[] = {
        {"booked in full", false, 2, 0, 0, 0},
        {"an exception before the rest", true, 2, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetCalmAccounts();
        Tally held = Tally::ofChange(outputBit(KIND_POPUP) | outputBit(KIND_SOUND));
        held.add(held);
        try {
            PendingTally pending(held);
            pending.end(FATE_SHOWN, outputBit(KIND_POPUP));
            pending.end(FATE_SHOWN, outputBit(KIND_POPUP));  // booked already: nothing more
            if (c.throws) throw std::bad_alloc();
            pending.handedOver(outputBit(KIND_SOUND));
            EXPECT_TRUE(pending.left().empty());
        } catch (const std::bad_alloc&) {
        }
        const CalmAccounts a = calmAccounts();
        EXPECT_EQ(booked(a, FATE_SHOWN, KIND_POPUP), c.shown);
        EXPECT_EQ(booked(a, FATE_NO_MEMORY, KIND_POPUP), c.noMemory);
        EXPECT_EQ(booked(a, FATE_NO_MEMORY, KIND_SOUND), c.soundNoMemory);
        EXPECT_EQ(booked(a, FATE_CUT, KIND_POPUP), c.cut);
    }
    // Left unbooked without an exception, it stays unbooked: the books show it.
    resetCalmAccounts();
    {
        PendingTally forgotten(Tally::ofChange(outputBit(KIND_SOUND)));
    }
    for (int f = 0; f < CALM_FATE_COUNT; ++f) EXPECT_EQ(booked(calmAccounts(), static_cast<CalmFate>(f), KIND_SOUND), 0u);
}

}  // namespace
