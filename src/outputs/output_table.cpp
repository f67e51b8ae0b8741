// The output table: each output's production, its switch, how it tells a
// summary, and which quiet set holds it.
#include "outputs/output_table.h"

#include "host/plugin_facts.h"
#include "options/type_options.h"
#include "outputs/history.h"
#include "outputs/log_file.h"
#include "outputs/sounds_speech.h"
#include "popups/popups.h"
#include "tracking/tracked_types.h"

namespace {

void produceHistory(const Notification& n)
{
    addHistoryEvent(n.contact, trackedTypes[n.typeIndex].eventType, n.isRemoval ? 1 : 0, n.variables, n.count);
}

void produceLogLine(const Notification& n) { writeLogLine(n.contact, n.typeIndex, n.isRemoval, n.variables, n.count); }

// A change raised when it happens is the plain change popup; one held and
// raised later, or a summary of a contact's changes, says so.
void producePopup(const Notification& n)
{
    if (n.popupTemplate || n.when)
        RaiseNoticePopup(n.contact, n.typeIndex, n.isRemoval, n.popupTemplate, n.when, n.variables, n.count);
    else RaiseChangePopup(n.contact, n.typeIndex, n.isRemoval, n.variables, n.count);
}

void produceSound(const Notification& n) { playTypeSound(n.typeIndex, n.isRemoval); }

void produceSpeech(const Notification& n) { speakChange(n.contact, n.typeIndex, n.isRemoval, n.variables, n.count, n.when); }

bool alwaysRaises(const TypeOptions&, bool) { return true; }

void tellPopup(const SummarySentence& s) { RaiseSummaryPopup(s.lookType, s.firstContact, s.headline, s.details, s.when); }

void tellSound(const SummarySentence& s) { playTypeSound(s.soundType, false); }

void tellSpeech(const SummarySentence& s) { speakSummary(s.firstContact, s.spoken ? s.spoken : s.headline, s.when); }

constexpr bool rowsInKindOrder(const OutputRow (&rows)[KIND_COUNT])
{
    for (int i = 0; i < KIND_COUNT; ++i)
        if (rows[i].kind != i) return false;
    return true;
}

}  // namespace

constexpr OutputRow outputTable[KIND_COUNT] = {
    {.kind = KIND_HISTORY, .noisy = false, .produce = produceHistory, .wouldRaise = alwaysRaises,
     .tellSentence = nullptr, .quietSet = NO_QUIET_SET},
    {.kind = KIND_FILE, .noisy = false, .produce = produceLogLine, .wouldRaise = logFileTakes,
     .tellSentence = nullptr, .quietSet = NO_QUIET_SET},
    {.kind = KIND_POPUP, .noisy = true, .produce = producePopup, .wouldRaise = PopupWouldRaise,
     .tellSentence = tellPopup, .quietSet = 0},
    {.kind = KIND_SOUND, .noisy = true, .produce = produceSound, .wouldRaise = alwaysRaises,
     .tellSentence = tellSound, .quietSet = 1},
    {.kind = KIND_SPEAK, .noisy = true, .produce = produceSpeech, .wouldRaise = speechWouldSay,
     .tellSentence = tellSpeech, .quietSet = 2},
};
static_assert(rowsInKindOrder(outputTable), "the rows in NotificationKind order");

unsigned outputsOn(int typeIndex, ContactHandle target, int firstKind, int endKind)
{
    unsigned outputs = 0;
    for (int kind = firstKind; kind < endKind; ++kind)
        if (isKindEnabled(typeIndex, target, kind)) outputs |= outputBit(kind);
    return outputs;
}

unsigned produceOutputs(const Notification& n, unsigned outputs)
{
    unsigned raised = 0;
    for (const OutputRow& row : outputTable) {
        if (shutdownHasBegun()) break;
        if (outputs & outputBit(row.kind)) {
            row.produce(n);
            raised |= outputBit(row.kind);
        }
    }
    return raised;
}

unsigned tellSentenceOn(const SummarySentence& sentence, unsigned outputs)
{
    unsigned told = 0;
    for (const OutputRow& row : outputTable) {
        if (shutdownHasBegun()) break;
        if (row.tellSentence && (outputs & outputBit(row.kind))) {
            row.tellSentence(sentence);
            told |= outputBit(row.kind);
        }
    }
    return told;
}

unsigned outputsThatWouldRaise(int typeIndex, bool isRemoval, unsigned outputs)
{
    std::shared_ptr<const TypeOptions> options = TypeOptionsOf(typeIndex);
    unsigned raising = 0;
    for (const OutputRow& row : outputTable)
        if ((outputs & outputBit(row.kind)) && row.wouldRaise(*options, isRemoval)) raising |= outputBit(row.kind);
    return raising;
}
