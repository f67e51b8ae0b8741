// The calm rules' path and what it holds: the flapping windows, the bursts,
// the quiet sets, the pause, the digest, and the queued calls that end them.
// The rules themselves are described in calm_rules.h, the books in
// calm_ledger.h.
#include "calm/calm_rules.h"

#include "calm/calm_options.h"
#include "calm/calm_pause.h"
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
#include <map>
#include <mutex>  // std::lock_guard
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t MS_PER_MINUTE = 60000;
constexpr uint32_t MS_PER_SECOND = 1000;
// A notification raised this long after its change says when the change came.
constexpr uint32_t LATE_AFTER_MS = 60000;
constexpr int OLD_TEXT = 1, NEW_TEXT = 3;  // the indexes of the values in dispatch's list

// The latest change something held: its list (dispatch's, without what a
// summary added), to raise it as itself or sum it up.
struct Latest {
    std::vector<std::u16string> texts;  // name then value
    bool isRemoval = false;
    ContactHandle source = nullptr;
    uint32_t at = 0;
    int64_t time = 0;

    static Latest of(const Notification& n)
    {
        Latest latest;
        // A summary held again carries its count behind the report's own.
        const int own = 4 + 2 * trackedTypes[n.typeIndex].extraVariableCount;
        latest.texts.assign(n.variables, n.variables + (n.count < own ? n.count : own));
        latest.isRemoval = n.isRemoval;
        latest.source = n.source ? n.source : n.contact;
        latest.at = n.changedAt;
        latest.time = n.changedTime;
        return latest;
    }
    bool hasValues() const { return texts.size() > NEW_TEXT; }
};

// Where a notification's change came from and what may hold it there.
struct Context {
    std::set<std::string> accounts;  // the protocols of the accounts the changes came from
    unsigned quiet = 0;   // the noisy outputs the user's status there holds back; all while paused
    bool always = false;  // the contact is to be told whatever the rules say (not while paused)
    bool paused = false;
    const HeldContacts* contacts = nullptr;  // a burst's: every contact its summary names
};

struct FlapWindow {
    std::u16string notified;  // the new value of the notification the window opened with
    Tally held;
    Latest latest;
};

// Drops the oldest ticks (at the front) until at most `count` remain. The
// ticks are few (at most the burst count), so a vector serves where a deque
// would bring much more code into the library.
void keepNewest(std::vector<uint32_t>& ticks, size_t count)
{
    if (ticks.size() > count) ticks.erase(ticks.begin(), ticks.end() - static_cast<std::ptrdiff_t>(count));
}

// One type's burst: when the notifications let through came, and what is
// held while a burst lasts.
struct Burst {
    std::vector<uint32_t> recent;  // ticks of those let through, oldest first; at most the count
    bool holding = false;
    uint32_t heldInWindow = 0;      // notifications held since the window began
    std::vector<uint32_t> heldTicks;  // the latest of them, at most the count: `recent` once the burst ends
    HeldContacts contacts;
    Tally held;
    std::u16string firstOld;  // the value before the first contact's first held change
    Latest latestOfFirst;     // the first contact's latest held change
    uint32_t latestAt = 0;
    int64_t latestTime = 0;
    std::set<std::string> accounts;
    uint32_t summaryTick = 0;  // when the last summary of the burst was due
    bool summed = false;       // one was
};

// What the digest will tell, and the accounts whose quiet status held it.
struct Digest {
    DigestContents contents;
    Tally held;
    std::set<std::string> accounts;
};

struct HeldState {
    bool open = false;  // between startCalmRules and stopCalmRules
    std::map<std::pair<ContactHandle, int>, FlapWindow> windows;
    Burst bursts[TRACKED_TYPE_COUNT];
    Digest digest;
};

HeldState state;
// Guards `state`. Taken on the worker (and by start and stop); never held
// while an output or a summary is raised, only while a call is queued (the
// queue's lock comes after it, never before).
PlatformMutex stateMutex;
using Guard = std::lock_guard<PlatformMutex>;

// What a queued call of the calm rules does when it falls due.
enum CalmCallKind { CALM_FLAPPING_ENDS, CALM_BURST_ENDS, CALM_DIGEST_CHECK, CALM_PAUSE_ENDS, CALM_CALL_KINDS };

// A calm call's param, owned by its queued call until it runs or is dropped.
struct CalmCall {
    CalmCallKind kind;
    ContactHandle contact;  // CALM_FLAPPING_ENDS: whose window
    int typeIndex;          // CALM_FLAPPING_ENDS, CALM_BURST_ENDS
    uint32_t generation;    // CALM_PAUSE_ENDS: the pause it ends
};

// Queues the call; false when there is no queue (not yet, or no longer),
// no memory for the call or no room in the queue.
bool queueCalmCall(uint32_t delayMs, CalmCallKind kind, ContactHandle contact = nullptr, int typeIndex = NO_TYPE,
                   uint32_t generation = 0)
{
    auto* call = new (std::nothrow) CalmCall{kind, contact, typeIndex, generation};
    if (!call) return false;
    QueueUse use;
    if (use.queue() && use.queue()->add(delayMs, nullptr, call, CALL_CALM_RULES)) return true;
    delete call;
    return false;
}

int ownStatusOn(const std::string& protocol)
{
    if (protocol.empty() || !protocolServiceExists(protocol.c_str(), hostnames::PS_GET_STATUS)) return STATUS_OFFLINE;
    return static_cast<int>(callProtocolService(protocol.c_str(), hostnames::PS_GET_STATUS, 0, 0));
}

unsigned quietOutputs(const CalmOptions& o, int ownStatus)
{
    unsigned quiet = 0;
    for (const OutputRow& row : outputTable)
        if (row.quietSet != NO_QUIET_SET && (o.CalmQuietStatuses[row.quietSet] & QuietBitOf(ownStatus)))
            quiet |= outputBit(row.kind);
    return quiet;
}

bool anyQuietSet(const CalmOptions& o)
{
    for (uint32_t set : o.CalmQuietStatuses)
        if (set) return true;
    return false;
}

// The account a change came from: its contact's protocol, or for a
// metacontact's own change the protocol of its most-online subcontact, whose
// status the metacontact shows.
std::string accountOf(ContactHandle contact)
{
    if (metacontactsAvailable() &&
        callService(hostnames::META_GET_NUM_CONTACTS, reinterpret_cast<WParam>(contact), 0) > 0) {
        auto sub = callServiceForPointer<void>(hostnames::META_GET_MOST_ONLINE, reinterpret_cast<WParam>(contact));
        if (sub) contact = static_cast<ContactHandle>(sub);
    }
    const char* protocol = contactProtocol(contact);
    return protocol ? protocol : "";
}

Context contextOf(const CalmOptions& o, ContactHandle target, ContactHandle source, const std::string& account)
{
    Context c;
    c.accounts.insert(account);
    c.paused = calmPaused();
    c.always = CalmAlwaysNotifies(target) || (source && source != target && CalmAlwaysNotifies(source));
    if (c.paused) c.quiet = NOISY_OUTPUTS;
    else if (!c.always && anyQuietSet(o)) c.quiet = quietOutputs(o, ownStatusOn(account));
    return c;
}

// A summary of changes from several accounts is held where every one of
// them holds it.
Context contextOfAll(const CalmOptions& o, std::set<std::string> accounts)
{
    Context c;
    c.paused = calmPaused();
    c.quiet = c.paused ? NOISY_OUTPUTS : 0;
    if (!c.paused && anyQuietSet(o)) {
        c.quiet = NOISY_OUTPUTS;
        for (const std::string& account : accounts) c.quiet &= quietOutputs(o, ownStatusOn(account));
    }
    c.accounts = std::move(accounts);
    return c;
}

// The part of `tally` on `outputs` alone.
Tally only(const Tally& tally, unsigned outputs)
{
    Tally out = tally;
    for (int k = 0; k < KIND_COUNT; ++k)
        if (!(outputs & outputBit(k))) out.perOutput[k] = 0;
    return out;
}

std::u16string lateTime(uint32_t changedAt, int64_t changedTime)
{
    return platformTickCount() - changedAt > LATE_AFTER_MS ? calmTimeText(changedTime) : std::u16string();
}

// Under the lock from here on.

// Held for the digest when it is on: counted there, with the account whose
// status held it (none for a pause). With the digest off nothing will tell it.
void holdForDigest(const Tally& tally, unsigned outputs, const Context& c, int typeIndex, ContactHandle contact)
{
    if (!CalmDigestOn()) {
        calmEnded(FATE_WITHHELD, tally, outputs);
        return;
    }
    Digest& d = state.digest;
    if (!c.paused)
        for (const std::string& account : c.accounts)
            if (!account.empty()) d.accounts.insert(account);
    if (c.contacts) {
        for (ContactHandle named : c.contacts->first) d.contents.contacts.add(named);
        for (ContactHandle other : c.contacts->all) d.contents.contacts.add(other);
    } else {
        d.contents.contacts.add(contact);
    }
    d.contents.perType[typeIndex] += tally.changes;
    if (d.contents.soundType == NO_TYPE && (outputs & outputBit(KIND_SOUND))) d.contents.soundType = typeIndex;
    d.held.add(only(tally, outputs));
}

// Rule 3 and the pause: of `raising`, what is raised now; the rest was told
// on those outputs, or, with none raised now, is held for the digest.
unsigned splitQuiet(const Tally& tally, unsigned raising, const Context& c, int typeIndex, ContactHandle contact)
{
    const unsigned quiet = raising & c.quiet;
    const unsigned now = raising & ~quiet;
    if (now) calmEnded(FATE_ELSEWHERE, tally, quiet);
    else holdForDigest(tally, raising, c, typeIndex, contact);
    return now;
}

// Rule 1. True when the contact's window holds the notice; otherwise it is
// raised and, with a window length set, opens one.
bool flappingHolds(const CalmOptions& o, const Notification& n, const Tally& tally)
{
    const auto key = std::make_pair(n.contact, n.typeIndex);
    auto open = state.windows.find(key);
    if (open != state.windows.end()) {
        open->second.latest = Latest::of(n);
        open->second.held.add(tally);
        return true;
    }
    const uint16_t minutes = o.CalmMinutes[n.typeIndex];
    if (!minutes || n.count <= NEW_TEXT) return false;
    // Without a call to end it a window would hold for good: none then.
    std::u16string notified = n.variables[NEW_TEXT] ? n.variables[NEW_TEXT] : u"";
    if (!queueCalmCall(minutes * MS_PER_MINUTE, CALM_FLAPPING_ENDS, n.contact, n.typeIndex)) return false;
    state.windows[key].notified = std::move(notified);
    return false;
}

// Rule 2. True when the notice belongs to a burst and is held for its summary.
bool burstHolds(const CalmOptions& o, const Notification& n, const Tally& tally, const Context& c)
{
    const size_t limit = o.CalmBurstCount;
    Burst& b = state.bursts[n.typeIndex];
    const uint32_t now = platformTickCount();
    if (!b.holding) {
        if (!limit) return false;
        const uint32_t windowMs = o.CalmBurstSeconds * MS_PER_SECOND;  // loading holds it to 1 s at least
        keepNewest(b.recent, limit);  // the count was lowered
        // The oldest of the last `limit` let through, less than W ago (the
        // unsigned difference holds across the counter's wrap): this is one
        // more. One that comes at the moment a summary was due joins the next
        // one, so no two sounds of the type come at once.
        const bool burst = (b.recent.size() == limit && now - b.recent.front() < windowMs) ||
                           (b.summed && now == b.summaryTick);
        if (!burst || !queueCalmCall(windowMs, CALM_BURST_ENDS, nullptr, n.typeIndex)) {
            b.recent.push_back(now);
            keepNewest(b.recent, limit);
            return false;
        }
        b.holding = true;
        b.heldInWindow = 0;
    }
    Latest latest = Latest::of(n);
    if (b.held.empty()) b.firstOld = n.count > OLD_TEXT && n.variables[OLD_TEXT] ? n.variables[OLD_TEXT] : u"";
    b.contacts.add(n.contact);
    b.accounts.insert(c.accounts.begin(), c.accounts.end());
    b.heldTicks.push_back(now);
    keepNewest(b.heldTicks, limit ? limit : 1);
    if (n.contact == b.contacts.first.front()) b.latestOfFirst = std::move(latest);
    b.latestAt = n.changedAt;
    b.latestTime = n.changedTime;
    b.held.add(tally);
    ++b.heldInWindow;
    return true;
}

// The outputs of a notice to raise now, through the rules in order;
// `raising` is what it would raise, `tally` what it stands for.
unsigned decide(const CalmOptions& o, const Notification& n, const Tally& tally, unsigned raising, const Context& c)
{
    if (!c.paused && !c.always && (flappingHolds(o, n, tally) || burstHolds(o, n, tally, c))) return 0;
    return splitQuiet(tally, raising, c, n.typeIndex, n.contact);
}

// With the lock taken here.

// A notice raised now on `outputs`: shown as itself when it is one change,
// else a summary; what shutdown kept from being raised is cut.
void raiseNotice(PendingTally& pending, const Notification& notice, unsigned outputs, const CalmOptions& o)
{
    if (!outputs) return;
    Notification raised = notice;
    const bool summary = pending.left().changes > 1;
    raised.popupTemplate = summary ? o.CalmTemplate[notice.typeIndex] : nullptr;
    const unsigned produced = produceOutputs(raised, outputs);
    pending.end(summary ? FATE_SUMMED : FATE_SHOWN, produced);
    if (summary) calmSummaryTold(produced);
    pending.end(FATE_CUT, outputs);
}

// The variables of a contact's summary of `held`: the latest change's, with
// what the user last heard as "old", and the count.
std::vector<std::u16string> summaryTexts(const Latest& latest, const std::u16string& old, const Tally& held)
{
    std::vector<std::u16string> texts = latest.texts;
    if (held.changes > 1) {
        texts[OLD_TEXT] = old;
        texts.insert(texts.end(), {u"count", calmDecimal(held.changes), u"times", calmTimesText(held.changes)});
    }
    return texts;
}

// A held notice's list as the outputs read it, and when it came if late.
struct NoticeTexts {
    std::vector<std::u16string> texts;
    std::vector<const char16_t*> pointers;
    std::u16string when;

    void point()
    {
        pointers.clear();
        for (const std::u16string& text : texts) pointers.push_back(text.c_str());
    }
    const char16_t* whenOrNull() const { return when.empty() ? nullptr : when.c_str(); }
};

// What ends before anything is raised: shutdown, the suppression gate, an
// output switched off since. The outputs still to raise.
unsigned stillToRaise(PendingTally& pending, ContactHandle contact, int typeIndex, bool isRemoval)
{
    const unsigned held = pending.left().outputs();
    if (shutdownHasBegun()) {
        pending.end(FATE_CUT, held);
        return 0;
    }
    // The suppression gate holds summaries too: the user's protocol went
    // offline, or has just connected.
    if (!mayNotify(contact, typeIndex, true)) {
        pending.end(FATE_WITHHELD, held);
        return 0;
    }
    const unsigned raisable = outputsThatWouldRaise(typeIndex, isRemoval, held);
    pending.end(FATE_WITHHELD, held & ~raisable);
    return raisable;
}

// Through the quiet sets (or all the rules) under the lock: what to raise
// now; the rest is booked or held.
unsigned passOn(PendingTally& pending, const CalmOptions& o, const Notification& notice, unsigned raisable,
                const Context& c, bool everyRule)
{
    Guard guard(stateMutex);
    if (!state.open) {
        pending.end(FATE_CUT, raisable);
        return 0;
    }
    const Tally held = pending.left();
    const unsigned now = everyRule ? decide(o, notice, held, raisable, c)
                                   : splitQuiet(held, raisable, c, notice.typeIndex, notice.contact);
    pending.handedOver(raisable & ~now);
    return now;
}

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
    if (w.held.empty()) return;
    PendingTally pending(w.held);
    if (!w.latest.hasValues() || w.latest.texts[NEW_TEXT] == w.notified) {
        pending.end(FATE_SETTLED, w.held.outputs());
        return;
    }
    const unsigned raisable = stillToRaise(pending, call.contact, call.typeIndex, w.latest.isRemoval);
    if (!raisable) return;

    NoticeTexts t;
    t.texts = summaryTexts(w.latest, w.notified, pending.left());
    t.point();
    t.when = lateTime(w.latest.at, w.latest.time);
    const Notification summary{call.contact, call.typeIndex, w.latest.isRemoval, t.pointers.data(),
                               static_cast<int>(t.pointers.size()), raisable, nullptr, w.latest.source,
                               w.latest.at, w.latest.time, t.whenOrNull()};
    std::shared_ptr<const CalmOptions> o = CalmOptionsOf();
    const Context c = contextOf(*o, call.contact, w.latest.source, accountOf(w.latest.source));
    const unsigned now = passOn(pending, *o, summary, raisable, c, true);
    raiseNotice(pending, summary, now, *o);
}

// Ends one window of a burst: what it held, and whether the burst goes on.
Burst takeBurstWindow(int typeIndex, const CalmOptions& o)
{
    Guard guard(stateMutex);
    Burst& b = state.bursts[typeIndex];
    Burst taken;
    if (!state.open || !b.holding) return taken;
    taken = std::move(b);
    const size_t limit = o.CalmBurstCount;
    // While more than K came within the window, the next one holds them too.
    const bool goesOn = limit && taken.heldInWindow > limit &&
                        queueCalmCall(o.CalmBurstSeconds * MS_PER_SECOND, CALM_BURST_ENDS, nullptr, typeIndex);
    b = Burst{};
    b.holding = goesOn;
    if (goesOn) {
        b.recent = taken.recent;
        b.heldTicks = taken.heldTicks;
    } else {
        // Those held count as let through: one more soon is a burst again.
        b.recent = taken.heldTicks;
        keepNewest(b.recent, limit);
    }
    b.summed = !taken.held.empty();
    b.summaryTick = platformTickCount();
    return taken;
}

void burstEnds(const CalmCall& call)
{
    std::shared_ptr<const CalmOptions> o = CalmOptionsOf();
    Burst taken = takeBurstWindow(call.typeIndex, *o);
    if (taken.held.empty()) return;
    PendingTally pending(taken.held);
    if (taken.contacts.first.empty()) return;
    ContactHandle first = taken.contacts.first.front();
    const bool oneContact = taken.contacts.all.size() == 1;
    const bool isRemoval = oneContact && taken.latestOfFirst.isRemoval;
    const unsigned raisable = stillToRaise(pending, first, call.typeIndex, isRemoval);
    if (!raisable) return;

    Context c = contextOfAll(*o, std::move(taken.accounts));
    c.contacts = &taken.contacts;
    const std::u16string when = lateTime(taken.latestAt, taken.latestTime);
    if (!oneContact) {
        Notification summary{};
        summary.contact = first;
        summary.typeIndex = call.typeIndex;
        const unsigned now = passOn(pending, *o, summary, raisable, c, false);
        if (!now) return;
        const unsigned told = raiseBurstSummary(call.typeIndex, taken.contacts, pending.left(), now, *o,
                                                when.empty() ? nullptr : when.c_str());
        pending.end(FATE_SUMMED, told);
        calmSummaryTold(told);
        pending.end(FATE_CUT, now);
        return;
    }
    // One contact alone: "1 contacts changed their status" would say less
    // than its change, or than a summary of its changes like a window's.
    if (!taken.latestOfFirst.hasValues()) {
        pending.end(FATE_WITHHELD, raisable);
        return;
    }
    NoticeTexts t;
    t.texts = summaryTexts(taken.latestOfFirst, taken.firstOld, pending.left());
    if (pending.left().changes > 1 && t.texts[NEW_TEXT] == t.texts[OLD_TEXT]) {
        pending.end(FATE_SETTLED, raisable);  // back where it was: nothing to tell
        return;
    }
    t.point();
    t.when = when;
    const Notification change{first, call.typeIndex, isRemoval, t.pointers.data(), static_cast<int>(t.pointers.size()),
                              raisable, nullptr, taken.latestOfFirst.source, taken.latestOfFirst.at,
                              taken.latestOfFirst.time, t.whenOrNull()};
    const unsigned now = passOn(pending, *o, change, raisable, c, false);
    raiseNotice(pending, change, now, *o);
}

// The digest is due once no pause is on and no account that held something
// for it is in a quiet status any more.
void digestCheck(const CalmCall&)
{
    // The pause's end asks again; so does the user's next status.
    if (calmPaused()) return;
    std::shared_ptr<const CalmOptions> o = CalmOptionsOf();
    std::set<std::string> accounts;
    {
        Guard guard(stateMutex);
        if (!state.open || state.digest.held.empty()) return;
        accounts = state.digest.accounts;
    }
    for (const std::string& account : accounts)
        if (quietOutputs(*o, ownStatusOn(account))) return;
    Digest taken;
    {
        Guard guard(stateMutex);
        if (!state.open) return;
        taken = std::move(state.digest);
        state.digest = Digest{};
    }
    if (taken.held.empty()) return;
    PendingTally pending(taken.held);
    const unsigned outputs = taken.held.outputs();
    if (shutdownHasBegun()) {
        pending.end(FATE_CUT, outputs);
        return;
    }
    if (!CalmDigestOn()) {
        pending.end(FATE_WITHHELD, outputs);
        return;
    }
    const unsigned told = raiseDigest(taken.contents, outputs, *o);
    pending.end(FATE_DIGESTED, told);
    calmDigestTold(told);
    pending.end(FATE_CUT, outputs);
}

void pauseEnds(const CalmCall& call) { calmPauseEnds(call.generation); }

// Indexed by CalmCallKind.
void (*const callHandlers[CALM_CALL_KINDS])(const CalmCall&) = {flappingEnds, burstEnds, digestCheck, pauseEnds};

Tally heldNow()
{
    Tally all;
    for (const auto& window : state.windows) all.add(window.second.held);
    for (const Burst& b : state.bursts) all.add(b.held);
    all.add(state.digest.held);
    return all;
}

}  // namespace

void calmNoisyPath(const Notification& n)
{
    if ((!CalmRulesOn() && !calmPaused()) || n.typeIndex < 0 || n.typeIndex >= TRACKED_TYPE_COUNT) {
        produceOutputs(n, n.outputs);
        return;
    }
    const unsigned raising = outputsThatWouldRaise(n.typeIndex, n.isRemoval, n.outputs);
    // What would not raise anything anyway is called as before.
    const unsigned others = n.outputs & ~raising;
    if (!raising) {
        produceOutputs(n, n.outputs);
        return;
    }
    calmReached(raising);
    const Tally tally = Tally::ofChange(raising);
    unsigned now = raising;
    try {
        std::shared_ptr<const CalmOptions> o = CalmOptionsOf();
        const ContactHandle source = n.source ? n.source : n.contact;
        const Context c = contextOf(*o, n.contact, source, accountOf(source));
        Guard guard(stateMutex);
        if (state.open) now = decide(*o, n, tally, raising, c);
    } catch (...) {
        // No memory to hold it: it is raised rather than lost.
        now = raising;
    }
    const unsigned produced = produceOutputs(n, now | others);
    calmEnded(FATE_SHOWN, tally, produced & now);
    calmEnded(FATE_CUT, tally, now & ~produced);
}

void calmOwnStatusChanged(const char*, int lastStatus, int newStatus)
{
    if (lastStatus == newStatus || !CalmDigestOn()) return;
    queueCalmDigestCheck();
}

bool queueCalmPauseEnd(uint32_t delayMs, uint32_t generation)
{
    return queueCalmCall(delayMs, CALM_PAUSE_ENDS, nullptr, NO_TYPE, generation);
}

void queueCalmDigestCheck() { queueCalmCall(0, CALM_DIGEST_CHECK); }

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
    resetCalmAccounts();
}

void stopCalmRules()
{
    Guard guard(stateMutex);
    const Tally held = heldNow();
    calmEnded(FATE_CUT, held, held.outputs());
    state = HeldState{};  // open is false again
}

size_t calmHeldStateCount()
{
    Guard guard(stateMutex);
    size_t count = state.windows.size() + (state.digest.held.empty() ? 0 : 1);
    for (const Burst& b : state.bursts) count += b.holding ? 1 : 0;
    return count;
}

Tally calmHeldTally()
{
    Guard guard(stateMutex);
    return heldNow();
}
