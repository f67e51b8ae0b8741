// The output table: each output's production, its switch, how it tells a
// summary, and which quiet set holds it.
#include "outputs/output_table.h"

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

void producePopup(const Notification& n)
{
    if (n.popupTemplate) RaiseFlappingPopup(n.contact, n.typeIndex, n.isRemoval, n.popupTemplate, n.variables, n.count);
    else RaiseChangePopup(n.contact, n.typeIndex, n.isRemoval, n.variables, n.count);
}

void produceSound(const Notification& n) { playTypeSound(n.typeIndex, n.isRemoval); }

void produceSpeech(const Notification& n) { speakChange(n.contact, n.typeIndex, n.isRemoval, n.variables, n.count); }

bool alwaysRaises(const TypeOptions&, bool) { return true; }

void tellPopup(const SummarySentence& s) { RaiseSummaryPopup(s.typeIndex, s.firstContact, s.headline, s.details); }

void tellSound(const SummarySentence& s) { playTypeSound(s.typeIndex, false); }

void tellSpeech(const SummarySentence& s) { speakText(s.firstContact, s.headline); }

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

unsigned outputsThatWouldRaise(int typeIndex, bool isRemoval, unsigned outputs)
{
    std::shared_ptr<const TypeOptions> options = TypeOptionsOf(typeIndex);
    unsigned raising = 0;
    for (const OutputRow& row : outputTable)
        if ((outputs & outputBit(row.kind)) && row.wouldRaise(*options, isRemoval)) raising |= outputBit(row.kind);
    return raising;
}
