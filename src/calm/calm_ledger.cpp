// The calm rules' books: relaxed counters per output and fate.
#include "calm/calm_ledger.h"

#include "outputs/output_table.h"

#include <atomic>
#include <exception>

namespace {

struct Books {
    std::atomic<uint64_t> reached[KIND_COUNT];
    std::atomic<uint64_t> fate[CALM_FATE_COUNT][KIND_COUNT];
    std::atomic<uint64_t> summariesTold[KIND_COUNT];
    std::atomic<uint64_t> digestsTold[KIND_COUNT];
};

Books books;

void countEach(std::atomic<uint64_t> (&counters)[KIND_COUNT], unsigned outputs)
{
    for (int k = 0; k < KIND_COUNT; ++k)
        if (outputs & outputBit(k)) counters[k].fetch_add(1, std::memory_order_relaxed);
}

// Loads each counter on its own, with no lock over the table: a copy taken while other threads
// count can mix earlier and later values, so the sums match only at a quiet moment.
template <size_t N>
void copy(uint64_t (&out)[N], const std::atomic<uint64_t> (&in)[N])
{
    for (size_t i = 0; i < N; ++i) out[i] = in[i].load(std::memory_order_relaxed);
}

}  // namespace

Tally Tally::ofChange(unsigned outputs)
{
    Tally t;
    t.changes = 1;
    for (int k = 0; k < KIND_COUNT; ++k) t.perOutput[k] = outputs & outputBit(k) ? 1 : 0;
    return t;
}

void Tally::add(const Tally& other)
{
    changes += other.changes;
    for (int k = 0; k < KIND_COUNT; ++k) perOutput[k] += other.perOutput[k];
}

unsigned Tally::outputs() const
{
    unsigned bits = 0;
    for (int k = 0; k < KIND_COUNT; ++k)
        if (perOutput[k]) bits |= outputBit(k);
    return bits;
}

// Remembers how many exceptions were already in flight, so that a tally made while another
// exception unwinds the stack isn't taken for one that failed.
PendingTally::PendingTally(const Tally& tally) : left_(tally), exceptions_(std::uncaught_exceptions()) {}

PendingTally::~PendingTally()
{
    if (std::uncaught_exceptions() > exceptions_) calmEnded(FATE_NO_MEMORY, left_, left_.outputs());
}

void PendingTally::end(CalmFate fate, unsigned outputs)
{
    // Booking comes before dropping, as calmEnded() reads the counts that drop() sets to zero. A
    // second end() on the same output then finds zero and adds nothing.
    calmEnded(fate, left_, outputs);
    drop(outputs);
}

void PendingTally::handedOver(unsigned outputs) { drop(outputs); }

void PendingTally::drop(unsigned outputs)
{
    for (int k = 0; k < KIND_COUNT; ++k)
        if (outputs & outputBit(k)) left_.perOutput[k] = 0;
    // The change count goes only with the last output. A tally of one change on two outputs keeps
    // `changes` at 1 after the first is dropped; after the second it is 0 and empty() holds.
    if (!left_.outputs()) left_.changes = 0;
}

void calmReached(unsigned outputs) { countEach(books.reached, outputs); }

void calmEnded(CalmFate fate, const Tally& tally, unsigned outputs)
{
    if (fate < 0 || fate >= CALM_FATE_COUNT) return;
    // Adds the tally's count for the output, not one: with perOutput[k] at 5, that fate rises by
    // 5.
    for (int k = 0; k < KIND_COUNT; ++k)
        if ((outputs & outputBit(k)) && tally.perOutput[k])
            books.fate[fate][k].fetch_add(tally.perOutput[k], std::memory_order_relaxed);
}

void calmSummaryTold(unsigned outputs) { countEach(books.summariesTold, outputs); }

void calmDigestTold(unsigned outputs) { countEach(books.digestsTold, outputs); }

CalmAccounts calmAccounts()
{
    CalmAccounts out{};
    copy(out.reached, books.reached);
    for (int f = 0; f < CALM_FATE_COUNT; ++f) copy(out.fate[f], books.fate[f]);
    copy(out.summariesTold, books.summariesTold);
    copy(out.digestsTold, books.digestsTold);
    return out;
}

void resetCalmAccounts()
{
    // Each store stands alone, so nothing should be counting meanwhile, or `reached` and the fates
    // could start out unequal.
    auto zero = [](std::atomic<uint64_t>(&counters)[KIND_COUNT]) {
        for (auto& c : counters) c.store(0, std::memory_order_relaxed);
    };
    zero(books.reached);
    for (auto& fate : books.fate) zero(fate);
    zero(books.summariesTold);
    zero(books.digestsTold);
}
