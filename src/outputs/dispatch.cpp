// Dispatch: the variable list of a report, the outputs in their fixed order,
// and the forwarding to a metacontact.
#include "outputs/dispatch.h"

#include "calm/calm_options.h"
#include "calm/calm_rules.h"
#include "host/bindings.h"
#include "host/host_names.h"
#include "host/translation_guard.h"
#include "outputs/history.h"
#include "outputs/log_file.h"
#include "outputs/sounds_speech.h"
#include "plugin/plugin_state.h"
#include "popups/popups.h"
#include "recent_changes/recent_changes.h"
#include "tracking/enable_rules.h"
#include "tracking/suppression.h"
#include "tracking/tracked_types.h"

#include <cstring>

namespace {

struct Report {
    int typeIndex;
    bool hadStoredCopy;
    bool isRemoval;
    bool isMain;
    const char16_t* const* variables;
    int count;
};

void historyOutput(ContactHandle target, const Report& r)
{
    addHistoryEvent(target, trackedTypes[r.typeIndex].eventType, r.isRemoval ? 1 : 0, r.variables, r.count);
}

void fileOutput(ContactHandle target, const Report& r)
{
    writeLogLine(target, r.typeIndex, r.isRemoval, r.variables, r.count);
}

void popupOutput(ContactHandle target, const Report& r)
{
    RaiseChangePopup(target, r.typeIndex, r.isRemoval, r.variables, r.count);
}

void soundOutput(ContactHandle, const Report& r) { playTypeSound(r.typeIndex, r.isRemoval); }

void speechOutput(ContactHandle target, const Report& r)
{
    speakChange(target, r.typeIndex, r.isRemoval, r.variables, r.count);
}

struct Output {
    NotificationKind kind;
    void (*produce)(ContactHandle target, const Report& r);
};

// In the order a report reaches them; the last three are the noisy ones.
const Output logOutputs[] = {{KIND_HISTORY, historyOutput}, {KIND_FILE, fileOutput}};
const Output noisyOutputs[] = {{KIND_POPUP, popupOutput}, {KIND_SOUND, soundOutput}, {KIND_SPEAK, speechOutput}};

// Each output that is on for the target, one after the other; none once
// shutdown has begun, even in the middle of a report.
template <size_t N>
void produce(const Output (&outputs)[N], ContactHandle target, const Report& r)
{
    for (const Output& output : outputs) {
        if (shutdownHasBegun()) return;
        if (isKindEnabled(r.typeIndex, target, output.kind)) output.produce(target, r);
    }
}

// With a calm rule on, the rules say which of the outputs on for the target
// are raised now; the others are held (calm/calm_rules.h).
void produceCalmly(ContactHandle target, const Report& r)
{
    const unsigned raised = calmOutputsFor(
        {target, r.typeIndex, r.isRemoval, r.variables, r.count, calmOutputsOn(r.typeIndex, target)});
    for (const Output& output : noisyOutputs) {
        if (shutdownHasBegun()) return;
        if ((raised >> output.kind) & 1u) output.produce(target, r);
    }
}

void produceOutputs(ContactHandle target, const Report& r)
{
    produce(logOutputs, target, r);
    if (!r.isMain || shutdownHasBegun() || !mayNotify(target, r.typeIndex, r.hadStoredCopy)) return;
    if (CalmRulesOn()) produceCalmly(target, r);
    else produce(noisyOutputs, target, r);
}

// The metacontact that sees this change too: only for types not tracked on
// metacontacts, and only when the contact is its most-online subcontact.
ContactHandle forwardingTarget(int typeIndex, ContactHandle contact)
{
    if (trackedTypes[typeIndex].trackMetacontacts) return nullptr;
    ContactHandle meta = metacontactOf(contact);
    if (!meta) return nullptr;
    auto mostOnline = callServiceForPointer<void>(hostnames::META_GET_MOST_ONLINE, reinterpret_cast<WParam>(meta));
    return mostOnline == contact ? meta : nullptr;
}

}  // namespace

bool dispatchChange(int typeIndex, bool hadStoredCopy, bool isChange, ContactHandle contact, const char16_t* oldText,
                    const char16_t* newText, bool isMain)
{
    if (typeIndex < 0 || typeIndex >= TRACKED_TYPE_COUNT || !mmi.calloc) return false;
    const TrackedType& type = trackedTypes[typeIndex];
    if (!newText || !*newText) newText = translateWide(u"<empty>");
    if (!oldText || !*oldText) oldText = translateWide(u"<empty>");

    int count = 4 + 2 * type.extraVariableCount;
    auto** variables = static_cast<const char16_t**>(mmi.calloc(sizeof(char16_t*) * count));
    if (!variables) return false;
    variables[0] = u"old";
    variables[1] = oldText;
    variables[2] = u"new";
    variables[3] = newText;
    if (type.addExtraVariables) type.addExtraVariables(contact, variables, 4);

    Report report{typeIndex, hadStoredCopy, !isChange, isMain, variables, count};
    // Kept for the recent-changes window whatever the outputs do with it.
    if (!shutdownHasBegun()) noteRecentChange(typeIndex, contact, report.isRemoval, variables, count);
    produceOutputs(contact, report);
    if (!shutdownHasBegun())
        if (ContactHandle meta = forwardingTarget(typeIndex, contact)) produceOutputs(meta, report);

    for (int i = 5; i < count; i += 2) mmi.free(const_cast<char16_t*>(variables[i]));
    mmi.free(variables);
    return true;
}
