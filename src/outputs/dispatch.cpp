// Dispatch: the variable list of a report, the outputs in their fixed order
// (those of the output table), and the forwarding to a metacontact.
#include "outputs/dispatch.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/plugin_facts.h"
#include "host/translation_guard.h"
#include "platform/platform.h"
#include "tracking/enable_rules.h"
#include "tracking/suppression.h"
#include "tracking/tracked_types.h"

#include <atomic>

namespace {

std::atomic<ReportObserver> reportObserver{nullptr};
std::atomic<NoisyPath> noisyPath{nullptr};

void produceFor(ContactHandle target, const Notification& report, bool hadStoredCopy, bool isMain)
{
    Notification n = report;
    n.contact = target;
    produceOutputs(n, outputsOn(n.typeIndex, target, 0, LOG_KINDS_END));
    if (!isMain || shutdownHasBegun() || !mayNotify(target, n.typeIndex, hadStoredCopy)) return;
    n.outputs = outputsOn(n.typeIndex, target, LOG_KINDS_END, KIND_COUNT);
    const NoisyPath path = noisyPath.load(std::memory_order_acquire);
    if (path && n.outputs) path(n);
    else produceOutputs(n, n.outputs);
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

    const Notification report{contact,  typeIndex, !isChange, variables,           count, 0, nullptr,
                              contact,  platformTickCount(), platformUnixTime(), nullptr};
    // Kept for the recent-changes window (and anything else that watches)
    // whatever the outputs do with it.
    if (ReportObserver observer = reportObserver.load(std::memory_order_acquire); observer && !shutdownHasBegun())
        observer(report);
    produceFor(contact, report, hadStoredCopy, isMain);
    if (!shutdownHasBegun())
        if (ContactHandle meta = forwardingTarget(typeIndex, contact)) produceFor(meta, report, hadStoredCopy, isMain);

    for (int i = 5; i < count; i += 2) mmi.free(const_cast<char16_t*>(variables[i]));
    mmi.free(variables);
    return true;
}

void setReportObserver(ReportObserver observer) { reportObserver.store(observer, std::memory_order_release); }

void setNoisyPath(NoisyPath path) { noisyPath.store(path, std::memory_order_release); }
