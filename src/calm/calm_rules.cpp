// The calm rules' decisions and what they hold: the flapping windows, the
// bursts, the quiet sets, the digest's counts, and the queued calls that end
// the windows. The rules themselves are described in calm_rules.h.
#include "calm/calm_rules.h"

#include "calm/calm_options.h"
#include "calm/calm_summaries.h"
#include "host/bindings.h"
#include "host/host_names.h"
#include "host/plugin_facts.h"
#include "host/protocols.h"
#include "platform/platform.h"
#include "tracking/delayed_call_queue.h"
#include "tracking/enable_rules.h"
#include "tracking/queue_gate.h"
#include "tracking/suppression.h"
#include "tracking/tracked_types.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>  // std::lock_guard
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t MS_PER_MINUTE = 60000;
constexpr uint32_t MS_PER_SECOND = 1000;
constexpr int NEW_TEXT = 3;  // the index of the new value in dispatch's list
// A protocol's service names ("<name>/GetStatus") fit 64 bytes, so its name does.
constexpr size_t PROTOCOL_NAME_SIZE = 64;

std::u16string decimal(uint32_t number)
{
    std::u16string digits;
    do digits.insert(digits.begin(), static_cast<char16_t>(u'0' + number % 10));
    while (number /= 10);
    return digits;
}

// A change held inside a contact's flapping window, kept to sum it up later.
struct FlapWindow {
    std::u16string notified;  // the new value of the notification the window opened with
    uint32_t held = 0;        // changes held since
    bool latestIsRemoval = false;
    std::vector<std::u16string> latest;  // the latest held change's list, name then value
};

// One type's burst: when the notifications let through came, and what is
// held while a burst lasts.
struct Burst {
    std::deque<uint32_t> recent;  // ticks, oldest first; at most the burst count
    bool holding = false;
    HeldContacts contacts;
    unsigned outputs = 0;  // every output a held one would have raised
    uint32_t held = 0;     // notifications held
    // The first contact's first and latest held change, each as dispatch's
    // list (name then value): when every held change is that contact's, they
    // are shown as the one change, or summed up like a flapping window.
    std::vector<std::u16string> firstHeld, latestHeld;
    bool latestIsRemoval = false;
};

// What one protocol held while the user was neither online nor offline.
struct Ledger {
    uint32_t perType[TRACKED_TYPE_COUNT] = {};
    HeldContacts contacts;
};

struct HeldState {
    bool open = false;  // between startCalmRules and stopCalmRules
    std::map<std::pair<ContactHandle, int>, FlapWindow> windows;
    Burst bursts[TRACKED_TYPE_COUNT];
    std::map<std::string, Ledger> ledgers;  // by protocol
};

HeldState state;
// Guards `state`. Taken on the worker (and by start and stop); never held
// while an output or a summary is raised, only while a call is queued (the
// queue's lock comes after it, never before).
PlatformMutex stateMutex;

// What a queued call of the calm rules does when it falls due.
enum CalmCallKind { CALM_FLAPPING_ENDS, CALM_BURST_ENDS, CALM_PROTOCOL_BACK, CALM_CALL_KINDS };

// A calm call's param, owned by its queued call until it runs or is dropped.
struct CalmCall {
    CalmCallKind kind;
    ContactHandle contact;  // CALM_FLAPPING_ENDS: whose window
    int typeIndex;          // CALM_FLAPPING_ENDS, CALM_BURST_ENDS
    char protocol[PROTOCOL_NAME_SIZE];  // CALM_PROTOCOL_BACK: which protocol is back online
};

CalmCall* newCall(CalmCallKind kind, ContactHandle contact, int typeIndex)
{
    return new (std::nothrow) CalmCall{kind, contact, typeIndex, {}};
}

// Queues `call`; false, with the call freed, when there is no queue (not
// yet, or no longer) or no room in it.
bool queueCalmCall(uint32_t delayMs, CalmCall* call)
{
    if (!call) return false;
    QueueUse use;
    if (use.queue() && use.queue()->add(delayMs, nullptr, call, CALL_CALM_RULES)) return true;
    delete call;
    return false;
}

int ownStatusOn(const char* protocol)
{
    if (!protocol || !*protocol || !protocolServiceExists(protocol, hostnames::PS_GET_STATUS)) return STATUS_OFFLINE;
    return static_cast<int>(callProtocolService(protocol, hostnames::PS_GET_STATUS, 0, 0));
}

// Away in one of its forms: what is held then is counted for the digest.
bool isAway(int status) { return status > STATUS_OFFLINE && status != STATUS_ONLINE; }

// The outputs that would raise something for the notice: a popup the type's
// options switch off, or speech no companion would say, is never held.
unsigned wouldRaise(const Notification& n) { return outputsThatWouldRaise(n.typeIndex, n.isRemoval, n.outputs); }

unsigned quietOutputs(const CalmOptions& o, int ownStatus)
{
    unsigned quiet = 0;
    for (const OutputRow& row : outputTable)
        if (row.quietSet != NO_QUIET_SET && (o.CalmQuietStatuses[row.quietSet] & QuietBitOf(ownStatus)))
            quiet |= outputBit(row.kind);
    return quiet;
}

// Under the lock from here on.

// Rule 1. True when the contact's window holds the change; otherwise the
// change is notified and, with a window length set, opens one.
bool flappingHolds(const CalmOptions& o, const Notification& n)
{
    const auto key = std::make_pair(n.contact, n.typeIndex);
    auto open = state.windows.find(key);
    if (open != state.windows.end()) {
        FlapWindow& w = open->second;
        ++w.held;
        w.latestIsRemoval = n.isRemoval;
        w.latest.assign(n.variables, n.variables + n.count);
        return true;
    }
    const uint16_t minutes = o.CalmMinutes[n.typeIndex];
    if (!minutes || n.count <= NEW_TEXT) return false;
    // Without a call to end it a window would hold for good: none then.
    if (!queueCalmCall(minutes * MS_PER_MINUTE, newCall(CALM_FLAPPING_ENDS, n.contact, n.typeIndex)))
        return false;
    state.windows[key].notified = n.variables[NEW_TEXT] ? n.variables[NEW_TEXT] : u"";
    return false;
}

// Rule 2. True when the notice belongs to a burst and is held for its summary.
bool burstHolds(const CalmOptions& o, const Notification& n, unsigned raising)
{
    const size_t limit = o.CalmBurstCount;
    Burst& b = state.bursts[n.typeIndex];
    if (!b.holding) {
        if (!limit) return false;
        const uint32_t now = platformTickCount();
        const uint32_t windowMs = o.CalmBurstSeconds * MS_PER_SECOND;  // loading holds it to 1 s at least
        while (b.recent.size() > limit) b.recent.pop_front();  // the count was lowered
        // The oldest of the last `limit` let through, less than W ago (the
        // unsigned difference holds across the counter's wrap): this is one more.
        const bool burst = b.recent.size() == limit && now - b.recent.front() < windowMs;
        if (!burst || !queueCalmCall(windowMs, newCall(CALM_BURST_ENDS, nullptr, n.typeIndex))) {
            b.recent.push_back(now);
            if (b.recent.size() > limit) b.recent.pop_front();
            return false;
        }
        b.holding = true;
    }
    if (b.held++ == 0) b.firstHeld.assign(n.variables, n.variables + n.count);
    b.contacts.add(n.contact);
    if (n.contact == b.contacts.first.front()) {
        b.latestIsRemoval = n.isRemoval;
        b.latestHeld.assign(n.variables, n.variables + n.count);
    }
    b.outputs |= raising;
    return true;
}

// The outputs of a notice to raise now, through the three rules in order;
// `raising` is what it would raise. `held` tells whether any was held.
unsigned decide(const CalmOptions& o, const Notification& n, unsigned raising, int ownStatus, bool& held)
{
    held = true;
    if (flappingHolds(o, n) || burstHolds(o, n, raising)) return 0;
    const unsigned quiet = raising & quietOutputs(o, ownStatus);
    held = quiet != 0;
    return raising & ~quiet;
}

void countForDigest(const char* protocol, int ownStatus, const Notification& n)
{
    if (!CalmDigestOn() || !isAway(ownStatus) || !protocol) return;
    Ledger& ledger = state.ledgers[protocol];
    ++ledger.perType[n.typeIndex];
    ledger.contacts.add(n.contact);
}

// The lock is taken here, for the calls' handlers.
using Guard = std::lock_guard<PlatformMutex>;

// A window ends: with changes held and a value other than the one notified,
// its summary goes through the other rules like any notification (and, as
// one, opens the next window).
void flappingEnds(const CalmCall& call)
{
    FlapWindow w;
    {
        Guard guard(stateMutex);
        auto open = state.windows.find(std::make_pair(call.contact, call.typeIndex));
        if (!state.open || open == state.windows.end()) return;
        w = std::move(open->second);
        state.windows.erase(open);
    }
    if (!w.held || w.latest.size() <= NEW_TEXT || w.latest[NEW_TEXT] == w.notified) return;
    if (shutdownHasBegun() || !mayNotify(call.contact, call.typeIndex, true)) return;

    std::vector<std::u16string> texts = std::move(w.latest);
    texts[1] = w.notified;  // "old": what the user last heard
    texts.push_back(u"count");
    texts.push_back(decimal(w.held));
    std::vector<const char16_t*> variables;
    for (const std::u16string& text : texts) variables.push_back(text.c_str());
    Notification summary{call.contact, call.typeIndex, w.latestIsRemoval, variables.data(),
                         static_cast<int>(variables.size()),
                         outputsOn(call.typeIndex, call.contact, LOG_KINDS_END, KIND_COUNT), nullptr};
    const unsigned raising = wouldRaise(summary);
    if (!raising) return;
    std::shared_ptr<const CalmOptions> o = CalmOptionsOf();
    const int ownStatus = ownStatusOn(contactProtocol(call.contact));
    unsigned outputs = 0;
    {
        Guard guard(stateMutex);
        if (!state.open) return;
        bool held = false;
        outputs = decide(*o, summary, raising, ownStatus, held);
    }
    if (outputs && !shutdownHasBegun()) raiseFlappingSummary(summary, w.held, outputs, *o);
}

void burstEnds(const CalmCall& call)
{
    Burst taken;
    {
        Guard guard(stateMutex);
        if (!state.open) return;
        Burst& b = state.bursts[call.typeIndex];
        taken = std::move(b);
        b = Burst{};  // counting starts afresh
    }
    if (taken.contacts.first.empty() || shutdownHasBegun()) return;
    ContactHandle first = taken.contacts.first.front();
    if (!mayNotify(first, call.typeIndex, true)) return;
    std::shared_ptr<const CalmOptions> o = CalmOptionsOf();
    const unsigned outputs = taken.outputs & ~quietOutputs(*o, ownStatusOn(contactProtocol(first)));
    if (!outputs) return;
    if (taken.contacts.all.size() > 1) {
        raiseBurstSummary(call.typeIndex, taken.contacts, outputs, *o);
        return;
    }
    // One contact alone: "1 contacts changed their status" would say less
    // than its change, or than a flapping summary of its changes.
    std::vector<std::u16string> texts = std::move(taken.latestHeld);
    if (texts.size() <= NEW_TEXT || taken.firstHeld.size() <= NEW_TEXT) return;
    if (taken.held > 1) {
        texts[1] = taken.firstHeld[1];  // "old": the value before the first held change
        if (texts[NEW_TEXT] == texts[1]) return;  // back where it was: nothing to tell
        texts.push_back(u"count");
        texts.push_back(decimal(taken.held));
    }
    std::vector<const char16_t*> variables;
    for (const std::u16string& text : texts) variables.push_back(text.c_str());
    const Notification change{first, call.typeIndex, taken.latestIsRemoval, variables.data(),
                              static_cast<int>(variables.size()), outputs, nullptr};
    raiseFlappingSummary(change, taken.held, outputs, *o);
}

void protocolBack(const CalmCall& call)
{
    Ledger ledger;
    {
        Guard guard(stateMutex);
        auto found = state.ledgers.find(call.protocol);
        if (!state.open || found == state.ledgers.end()) return;
        ledger = std::move(found->second);
        state.ledgers.erase(found);
    }
    if (shutdownHasBegun() || !CalmDigestOn()) return;
    raiseDigest(ledger.perType, ledger.contacts, *CalmOptionsOf());
}

// Indexed by CalmCallKind.
void (*const callHandlers[CALM_CALL_KINDS])(const CalmCall&) = {flappingEnds, burstEnds, protocolBack};

}  // namespace

unsigned calmNoisyGate(const Notification& n) { return CalmRulesOn() ? calmOutputsFor(n) : n.outputs; }

unsigned calmOutputsFor(const Notification& n)
{
    if (n.typeIndex < 0 || n.typeIndex >= TRACKED_TYPE_COUNT || !n.outputs) return n.outputs;
    const unsigned raising = wouldRaise(n);
    if (!raising) return n.outputs;  // nothing would be raised: nothing to hold either
    std::shared_ptr<const CalmOptions> o = CalmOptionsOf();
    const char* protocol = contactProtocol(n.contact);
    const int ownStatus = ownStatusOn(protocol);
    Guard guard(stateMutex);
    if (!state.open) return n.outputs;
    try {
        bool held = false;
        const unsigned outputs = decide(*o, n, raising, ownStatus, held);
        if (held) countForDigest(protocol, ownStatus, n);
        // What would not raise anything anyway is called as before.
        return n.outputs & ~(raising & ~outputs);
    } catch (...) {
        // No memory to hold it: it is raised rather than lost.
        return n.outputs;
    }
}

void calmOwnStatusChanged(const char* protocol, int lastStatus, int newStatus)
{
    if (!protocol || newStatus != STATUS_ONLINE || lastStatus == STATUS_ONLINE || !CalmDigestOn()) return;
    if (std::strlen(protocol) >= PROTOCOL_NAME_SIZE) return;
    CalmCall* call = newCall(CALM_PROTOCOL_BACK, nullptr, NO_TYPE);
    if (call) std::strcpy(call->protocol, protocol);
    queueCalmCall(0, call);
}

void runCalmCall(ContactHandle, void* param)
{
    auto* call = static_cast<CalmCall*>(param);
    if (!call) return;
    try {
        if (!shutdownHasBegun() && call->kind >= 0 && call->kind < CALM_CALL_KINDS) callHandlers[call->kind](*call);
    } catch (...) {
        // No memory for a summary: it is not raised; what it summed up is in history and the log.
    }
    delete call;
}

void dropCalmCall(void* param) { delete static_cast<CalmCall*>(param); }

void startCalmRules()
{
    Guard guard(stateMutex);
    state = HeldState{};
    state.open = true;
}

void stopCalmRules()
{
    Guard guard(stateMutex);
    state = HeldState{};  // open is false again
}

size_t calmHeldStateCount()
{
    Guard guard(stateMutex);
    size_t count = state.windows.size() + state.ledgers.size();
    for (const Burst& b : state.bursts) count += b.holding ? 1 : 0;
    return count;
}
