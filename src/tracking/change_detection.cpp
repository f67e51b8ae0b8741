// Change detection: the filters of a write, the merging of related types in
// the queue, and the comparison with the stored copy of the last value seen.
#include "tracking/change_detection.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/plugin_facts.h"
#include "host/protocols.h"
#include "host/settings_keys.h"
#include "host/wide_text.h"
#include "options/type_options.h"
#include "outputs/dispatch.h"
#include "outputs/history.h"
#include "tracking/delayed_call_queue.h"
#include "tracking/enable_rules.h"
#include "tracking/queue_gate.h"
#include "tracking/tracked_types.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

constexpr unsigned DISPLAY_TEXT_SIZE = 256;

// Set by the main thread as the last step of modules-loaded, read by
// setting-changed handlers on any thread: with release after the queue
// exists, with acquire by the handler, so a handler that sees it sees the queue.
std::atomic<bool> trackingStarted{false};

int contactStatus(ContactHandle contact, const char* protocol)
{
    return static_cast<int>(readNumberSetting(contact, protocol, trackedTypes[TYPE_STATUS].setting, 0));
}

struct TypeMatch {
    int type;
};

bool pendingOfType(const QueuedCall* call, void* context)
{
    if (call->kind != CALL_EXAMINATION) return false;
    auto* change = static_cast<const PendingChange*>(call->param);
    return change && change->type == static_cast<TypeMatch*>(context)->type;
}

// The contact's latest queued examination of the type, or null.
PendingChange* findPending(DelayedCallQueue& queue, ContactHandle contact, int type)
{
    TypeMatch match{type};
    QueuedCall* call = queue.findLastCall(contact, pendingOfType, &match);
    return call ? static_cast<PendingChange*>(call->param) : nullptr;
}

// Takes a superseded call out of the queue and deletes its examination.
void dropPending(DelayedCallQueue& queue, ContactHandle contact, PendingChange* change)
{
    if (!change) return;
    queue.removeExact(contact, change);
    delete change;
}

// Queues (or folds) the examination of type `i` for the contact; under the lock.
// The calls a new one supersedes leave the queue only once the new call is in
// it: when there is no memory for it, they stay and still examine this write.
void queueChange(DelayedCallQueue& queue, ContactHandle contact, int i, uint32_t delaySeconds)
{
    const TrackedType& type = trackedTypes[i];
    queue.lock();
    if (type.primaryType >= 0) {
        if (PendingChange* primary = findPending(queue, contact, type.primaryType)) {
            primary->linkedType = i;
            queue.unlock();
            return;
        }
    }
    PendingChange* absorbed =
        type.primaryType < 0 && type.secondaryType >= 0 ? findPending(queue, contact, type.secondaryType) : nullptr;
    PendingChange* superseded = findPending(queue, contact, i);
    int linked = absorbed ? type.secondaryType : NO_TYPE;
    if (superseded && superseded->linkedType >= 0) linked = superseded->linkedType;

    auto* change = new (std::nothrow) PendingChange{i, linked};
    if (change && queue.add(delaySeconds * 1000u, contact, change, CALL_EXAMINATION)) {
        dropPending(queue, contact, absorbed);
        dropPending(queue, contact, superseded);
    } else {
        delete change;
        // Without a call of its own the absorbed one takes this type over, so
        // the write is still examined, at that call's time.
        if (absorbed && !superseded) *absorbed = PendingChange{i, type.secondaryType};
    }
    queue.unlock();
}

void handleWrite(ContactHandle contact, const SettingWrite& write)
{
    const char* protocol = contactProtocol(contact);
    if (!protocol || !*protocol) return;
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        const TrackedType& type = trackedTypes[i];
        const char* module = moduleFor(type, protocol);
        if (!module || !type.setting) continue;
        if (std::strcmp(write.module, module) != 0 || std::strcmp(write.setting, type.setting) != 0) continue;
        std::shared_ptr<const TypeOptions> options = TypeOptionsOf(i);
        if (options->TrackOnlyWhenNotOffline && contactStatus(contact, protocol) <= STATUS_OFFLINE) continue;
        if (!isAnyKindEnabledWithProtocol(i, contact, protocol, 0, KIND_COUNT)) continue;
        if (metacontactsAvailable() && !type.trackMetacontacts &&
            callService(hostnames::META_GET_NUM_CONTACTS, reinterpret_cast<WParam>(contact), 0) > 0)
            continue;
        QueueUse use;
        if (!use.queue()) return;
        queueChange(*use.queue(), contact, i, options->Delay);
    }
}

bool removalWanted(int typeIndex, const TypeOptions& options)
{
    const TrackedType& type = trackedTypes[typeIndex];
    if (!type.canBeRemoved) return false;
    return options.PopupsTrackRemoves || options.FileTrackRemoves || options.SpeakTrackRemoves ||
           isTemplateEnabled(type.eventType, 1);
}

// Reads a setting; `found` tells whether the host had it. Freed by the caller
// through releaseRead when found.
SettingValue readValue(ContactHandle contact, const char* module, const char* setting, bool asText, bool& found)
{
    SettingValue value;
    std::memset(&value, 0, sizeof value);
    if (asText) value.type = SETTING_WIDE;
    SettingRead read = {module, setting, &value};
    const char* service = asText ? hostnames::DB_GET_SETTING_STR : hostnames::DB_GET_SETTING;
    found = callService(service, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(&read)) == 0;
    return value;
}

void releaseRead(SettingValue& value, bool found)
{
    if (found) callService(hostnames::DB_FREE_VARIANT, 0, reinterpret_cast<LParam>(&value));
}

// A text the host found but could not hand over: it had no memory for the
// copy. That says nothing about the value, which may well be there.
bool handedOverWithoutText(const SettingValue& value, bool found)
{
    return found && value.type == SETTING_WIDE && !value.pwszVal;
}

// A text read in the wide form; any other form the host hands back counts as
// no text, so a blob is never shown or stored as one.
const char16_t* textOf(const SettingValue& value, bool found)
{
    return found && value.type == SETTING_WIDE && value.pwszVal ? value.pwszVal : nullptr;
}

uint32_t numberOf(const SettingValue& value, bool found)
{
    if (!found) return 0;
    switch (value.type) {
    case SETTING_BYTE: return value.bVal;
    case SETTING_WORD: return value.wVal;
    case SETTING_DWORD: return value.dVal;
    default: return 0;
    }
}

void examineText(int typeIndex, ContactHandle contact, bool isMain, const char* module, const char* key)
{
    const TrackedType& type = trackedTypes[typeIndex];
    bool hadStoredCopy = false, liveFound = false;
    SettingValue stored = readValue(contact, KESTRINE_MODULE, key, true, hadStoredCopy);
    SettingValue live = readValue(contact, module, type.setting, true, liveFound);
    // Neither a removal nor a change from nothing can be told from a read
    // that failed: the examination ends, the copy stays as it was, and the
    // next write of the setting looks again. Nor is anything more asked of
    // the host (a companion's comparison, a template's state) once shutdown
    // has begun during the reads.
    if (handedOverWithoutText(stored, hadStoredCopy) || handedOverWithoutText(live, liveFound) || shutdownHasBegun()) {
        releaseRead(stored, hadStoredCopy);
        releaseRead(live, liveFound);
        return;
    }

    const char16_t* oldText = hadStoredCopy ? textOf(stored, true) : nullptr;
    if (!oldText) oldText = u"";
    const char16_t* liveText = textOf(live, liveFound);
    bool liveRead = liveFound && liveText;

    bool isChange = false, report = false;
    if (!liveRead) {
        report = *oldText != 0;  // the value vanished
    } else {
        bool equal = type.equals ? type.equals(liveText, oldText) != 0 : wideEquals(liveText, oldText);
        if (!equal) {
            report = true;
            isChange = *liveText != 0;
        }
    }
    std::shared_ptr<const TypeOptions> options = TypeOptionsOf(typeIndex);
    if (report && !isChange && !removalWanted(typeIndex, *options)) report = false;
    if (report && !shutdownHasBegun()) {
        char16_t oldShown[DISPLAY_TEXT_SIZE], newShown[DISPLAY_TEXT_SIZE];
        const char16_t* newText = liveRead ? liveText : u"";
        if (type.format) {
            type.format(oldShown, DISPLAY_TEXT_SIZE, oldText, 0);
            if (liveRead) type.format(newShown, DISPLAY_TEXT_SIZE, liveText, 0);
            else newShown[0] = 0;
            oldText = oldShown;
            newText = newShown;
        }
        const bool dispatched = dispatchChange(typeIndex, hadStoredCopy, isChange, contact, oldText, newText, isMain);
        if (shutdownHasBegun() || !dispatched) {
            // Not stored: the next start, or the next write, sees the change again.
        } else if (isChange) {
            SettingValue copy;
            std::memset(&copy, 0, sizeof copy);
            copy.type = SETTING_WIDE;
            copy.pwszVal = const_cast<char16_t*>(liveText);
            writeSetting(contact, KESTRINE_MODULE, key, copy);
        } else {
            deleteSetting(contact, KESTRINE_MODULE, key);
        }
    }
    releaseRead(stored, hadStoredCopy);
    releaseRead(live, liveFound);
}

void examineNumber(int typeIndex, ContactHandle contact, bool isMain, const char* module, const char* key)
{
    const TrackedType& type = trackedTypes[typeIndex];
    bool hadStoredCopy = false, liveFound = false;
    SettingValue stored = readValue(contact, KESTRINE_MODULE, key, false, hadStoredCopy);
    SettingValue live = readValue(contact, module, type.setting, false, liveFound);

    uint32_t oldNumber = hadStoredCopy ? numberOf(stored, true) : type.defaultValue;
    bool liveRead = liveFound && live.type != SETTING_BLOB;
    uint32_t liveNumber = numberOf(live, liveFound);
    bool isChange = false, report = false;
    if (liveRead) {
        report = isChange = liveNumber != oldNumber;
    } else {
        report = hadStoredCopy;
    }
    std::shared_ptr<const TypeOptions> options = TypeOptionsOf(typeIndex);
    if (report && !isChange && !removalWanted(typeIndex, *options)) report = false;
    if (report && !shutdownHasBegun()) {
        char16_t oldShown[DISPLAY_TEXT_SIZE], newShown[DISPLAY_TEXT_SIZE];
        oldShown[0] = newShown[0] = 0;
        if (type.format) {
            type.format(oldShown, DISPLAY_TEXT_SIZE, nullptr, oldNumber);
            if (liveRead) type.format(newShown, DISPLAY_TEXT_SIZE, nullptr, liveNumber);
        }
        const bool dispatched =
            dispatchChange(typeIndex, hadStoredCopy, isChange, contact, oldShown, newShown, isMain);
        bool numericLive = live.type == SETTING_BYTE || live.type == SETTING_WORD || live.type == SETTING_DWORD;
        if (shutdownHasBegun() || !dispatched) {
            // Not stored: the next start, or the next write, sees the change again.
        } else if (!isChange) {
            deleteSetting(contact, KESTRINE_MODULE, key);
        } else if (numericLive) {
            writeSetting(contact, KESTRINE_MODULE, key, live);
        }
    }
    releaseRead(stored, hadStoredCopy);
    releaseRead(live, liveFound);
}

// What the handler does with a write of a watched setting name. Out of line,
// so that the common case in the handler, a write no type watches, costs a
// few instructions and no frame of this function's.
[[gnu::noinline]] int takeUpWrite(WParam wParam, const SettingWrite& write)
{
    // Before modules-loaded finishes nothing is tracked, and nothing is kept
    // for later either.
    if (!trackingStarted.load(std::memory_order_acquire)) return 0;
    auto contact = reinterpret_cast<ContactHandle>(wParam);
    if (!contact || !write.module) return 0;
    handleWrite(contact, write);
    return 0;
}

// A write whose name starts as a watched one does: the whole name decides.
// A frame of its own, and calls only as its last step, so that deciding
// costs a few instructions more than the first letter did.
[[gnu::noinline]] int filterWrite(WParam wParam, const SettingWrite& write)
{
    if (!watchedSettingNames.has(write.setting)) return 0;
    return takeUpWrite(wParam, write);
}

}  // namespace

// The handler runs for every write the host makes; all but the watched names
// are turned away by the name alone, before anything is asked of the host,
// most by its first letter.
int HOSTAPI onSettingChanged(WParam wParam, LParam lParam)
{
    auto* write = reinterpret_cast<const SettingWrite*>(lParam);
    if (!write || !write->setting || !watchedSettingNames.mayHave(write->setting)) return 0;
    return filterWrite(wParam, *write);
}

void startChangeDetection() { trackingStarted.store(false, std::memory_order_release); }

void startTracking() { trackingStarted.store(true, std::memory_order_release); }

bool trackingHasStarted() { return trackingStarted.load(std::memory_order_acquire); }

void dropPendingChange(void* param) { delete static_cast<PendingChange*>(param); }

void runPendingChange(ContactHandle contact, void* param)
{
    auto* change = static_cast<PendingChange*>(param);
    if (!change) return;
    examineChange(change->type, contact, true);
    if (change->linkedType >= 0) examineChange(change->linkedType, contact, false);
    delete change;
}

void examineChange(int typeIndex, ContactHandle contact, bool isMain)
{
    // Once shutdown has begun no examination starts, not even a linked one.
    if (typeIndex < 0 || typeIndex >= TRACKED_TYPE_COUNT || shutdownHasBegun()) return;
    const TrackedType& type = trackedTypes[typeIndex];
    const char* module = moduleFor(type, contactProtocol(contact));
    // A copy whose key would not fit cannot be kept, so there is nothing to compare with.
    SettingKey key;
    if (!module || !*module || !storedCopyKey(key, module, type.setting)) return;
    if (type.isString) examineText(typeIndex, contact, isMain, module, key);
    else examineNumber(typeIndex, contact, isMain, module, key);
}
