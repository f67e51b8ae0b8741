// The seven tracked types and the hooks some of them carry.
#include "tracking/tracked_types.h"

#include "host/bindings.h"
#include "host/companion_api.h"
#include "host/host_names.h"
#include "host/protocols.h"
#include "host/settings_keys.h"
#include "host/translation_guard.h"
#include "host/wide_text.h"
#include "resources/resource.h"

#include <cstring>
#include <iterator>

// Describes the watched contact properties as rows of data, with small hooks where a property
// needs its own comparison, display text or popup variables. Other code picks a row by TypeIndex
// and calls whichever hooks are not null. The hooks read other rows of the same table, so row
// order and TypeIndex must agree. As the library loads, the rows' setting names are also turned
// into a lookup table for the setting-changed handler. The sentinel below is an address to compare
// with, not a string: it must go through moduleFor or be tested before a module is read.
const char* const PROTOCOL_MODULE = reinterpret_cast<const char*>(~static_cast<uintptr_t>(0));

namespace {

constexpr int STATUS_MESSAGE_CAPS = 1;      // "/GetCaps" question: which status modes carry messages
constexpr intptr_t STATUS_MESSAGE_BIT = 0x80;

int listeningCheck(const char* protocol) { return protocolServiceExists(protocol, hostnames::PS_SET_LISTENING_TO) ? 1 : 0; }

int statusMessageCheck(const char* protocol)
{
    // Unlike the two checks around it, the presence of a service is not enough here: the protocol
    // has to answer, and one bit of its answer decides.
    return (callProtocolService(protocol, hostnames::PS_GET_CAPS, STATUS_MESSAGE_CAPS, 0) & STATUS_MESSAGE_BIT) ? 1 : 0;
}

int extendedStatusCheck(const char* protocol) { return protocolServiceExists(protocol, hostnames::PS_GET_XSTATUS) ? 1 : 0; }

// With the fingerprint companion, two texts of one client program are equal
// whatever their versions; without it, letter case does not count.
int clientEquals(const char16_t* newText, const char16_t* oldText)
{
    if (serviceExists(hostnames::FINGERPRINT_SAME_CLIENTS)) {
        // A null text is compared as an empty one, so the conversion gets a real string either
        // way.
        char* newNarrow = mmi.u2a ? mmi.u2a(newText ? newText : u"") : nullptr;
        char* oldNarrow = mmi.u2a ? mmi.u2a(oldText ? oldText : u"") : nullptr;
        intptr_t same = callService(hostnames::FINGERPRINT_SAME_CLIENTS, reinterpret_cast<WParam>(newNarrow),
                                    reinterpret_cast<LParam>(oldNarrow));
        // Both narrow copies are blocks of the host's memory manager, so they go back through it,
        // and only after the service has compared them.
        if (mmi.free) {
            mmi.free(newNarrow);
            mmi.free(oldNarrow);
        }
        return same != 0 ? 1 : 0;
    }
    return wideEqualsIgnoreCase(newText, oldText) ? 1 : 0;
}

// Asks the same service as clientEquals, but with one text given twice, and reads the result as a
// pointer to the client program's name instead of a yes or no. Without the companion, the
// converters or an answer, the text is shown as stored.
void clientName(char16_t* out, unsigned capacity, const char16_t* text, uint32_t)
{
    if (text && *text && serviceExists(hostnames::FINGERPRINT_SAME_CLIENTS) && mmi.u2a && mmi.a2u) {
        char* narrow = mmi.u2a(text);
        auto program = callServiceForPointer<const char>(hostnames::FINGERPRINT_SAME_CLIENTS,
                                                         reinterpret_cast<WParam>(narrow), reinterpret_cast<LParam>(narrow));
        mmi.free(narrow);
        if (program) {
            char16_t* wide = mmi.a2u(program);
            // The name is copied into the caller's buffer before its wide block is freed; nothing
            // allocated here leaves the function.
            wideCopy(out, capacity, wide);
            mmi.free(wide);
            return;
        }
    }
    wideCopy(out, capacity, text);
}

// Status is a numeric type, so the text parameter goes unused and the number is what gets
// described.
void statusDescription(char16_t* out, unsigned capacity, const char16_t*, uint32_t number)
{
    auto text = callServiceForPointer<const char16_t>(hostnames::CLIST_GET_STATUS_DESCRIPTION, number,
                                                      CLIST_TEXT_WIDE);
    wideCopy(out, capacity, text);
}

// Fills four slots, name then value, for the two pairs the row announces in extraVariableCount;
// the two must change together. The names are literals, and only the values are blocks for the
// caller to free.
void clientVariables(ContactHandle contact, const char16_t** variables, int first)
{
    const char* protocol = contactProtocol(contact);
    const char* setting = trackedTypes[TYPE_CLIENT].setting;
    // Without a key that fits there is no copy to read: the old value is empty.
    SettingKey key;
    bool haveKey = storedCopyKey(key, protocol, setting);
    variables[first] = u"MirVer_new";
    variables[first + 1] = copySettingText(contact, protocol, setting);
    variables[first + 2] = u"MirVer_old";
    variables[first + 3] = copySettingText(contact, KESTRINE_MODULE, haveKey ? key : nullptr);
}

void statusVariables(ContactHandle contact, const char16_t** variables, int first)
{
    variables[first] = u"msg";
    // The status message type's own setting, in its fixed module.
    const TrackedType& message = trackedTypes[TYPE_STATUS_MESSAGE];
    // Using the module directly works because this row names a fixed one; a row with the sentinel
    // would need the contact's protocol, as in extendedStatusVariables.
    variables[first + 1] = copySettingText(contact, message.module, message.setting);
}

void extendedStatusVariables(ContactHandle contact, const char16_t** variables, int first)
{
    variables[first] = u"msg";
    const char* setting = trackedTypes[TYPE_XSTATUS_MESSAGE].setting;
    variables[first + 1] = copySettingText(contact, contactProtocol(contact), setting);
}

// The doubled percent signs survive a printf-style pass that fills %s: %%new%% comes out as %new%,
// ready for variable substitution. The msg variable comes from the row's addExtraVariables hook,
// so a row using this format needs one that supplies it.
const char16_t STATUS_POPUP_FORMAT[] = u"changed his/her %s to %%new%%: %%msg%% (was %%old%%)";

}  // namespace

// Rows in the order every loop and page follows; names are parts of stored keys.
const TrackedType trackedTypes[] = {
    {
        .name = "ClientHistory", .description = "Client", .iconId = IDI_CLIENT, .eventType = 9005,
        .equals = clientEquals, .format = clientName,
        .module = PROTOCOL_MODULE, .setting = "MirVer", .isString = true,
        .defaultDelay = 3, .extraVariableCount = 2, .addExtraVariables = clientVariables,
    },
    {
        .name = "ListenHistory", .description = "Listening", .iconId = IDI_LISTENING, .eventType = 9007,
        .protocolCheck = listeningCheck, .historyFlags = HISTORY_FLAGS_LISTENING, .canBeRemoved = true,
        .module = PROTOCOL_MODULE, .setting = "ListeningTo", .isString = true,
        .defaultTrackOnlyWhenNotOffline = true,
        .changedText = "is now listening to %new%", .removedText = "stopped listening to music",
        .defaultDelay = 30,
    },
    {
        .name = "NickHistory", .description = "Nickname", .iconId = IDI_NICKNAME, .eventType = 9001,
        .module = PROTOCOL_MODULE, .setting = "Nick", .isString = true,
        .defaultDelay = 3,
    },
    {
        .name = "StatusHistory", .description = "Status", .iconId = IDI_STATUS, .eventType = 25368,
        .format = statusDescription, .historyFlags = HISTORY_FLAGS_STATUS, .residentCopy = true,
        .secondaryType = TYPE_STATUS_MESSAGE, .trackMetacontacts = true,
        .module = PROTOCOL_MODULE, .setting = "Status", .defaultValue = STATUS_OFFLINE,
        .popupChangedFormat = STATUS_POPUP_FORMAT,
        .defaultDelay = 3, .extraVariableCount = 1, .addExtraVariables = statusVariables,
    },
    {
        .name = "SMH", .description = "Status Message", .iconId = IDI_STATUS_MESSAGE, .eventType = 9002,
        .protocolCheck = statusMessageCheck, .canBeRemoved = true,
        .primaryType = TYPE_STATUS, .trackMetacontacts = true,
        .module = "CList", .setting = "StatusMsg", .isString = true,
        .defaultDelay = 3,
    },
    {
        .name = "XSMHistory", .description = "X-Status", .iconId = IDI_XSTATUS, .eventType = 9006,
        .protocolCheck = extendedStatusCheck, .historyFlags = HISTORY_FLAGS_STATUS, .canBeRemoved = true,
        .secondaryType = TYPE_XSTATUS_MESSAGE, .trackMetacontacts = true,
        .module = PROTOCOL_MODULE, .setting = "XStatusName", .isString = true,
        .defaultTrackOnlyWhenNotOffline = true, .popupChangedFormat = STATUS_POPUP_FORMAT,
        .defaultDelay = 3, .extraVariableCount = 1, .addExtraVariables = extendedStatusVariables,
    },
    {
        .name = "XStatusHistory", .description = "X-Status Message", .iconId = IDI_XSTATUS_MESSAGE, .eventType = 9008,
        .protocolCheck = extendedStatusCheck, .historyFlags = HISTORY_FLAGS_STATUS, .canBeRemoved = true,
        .primaryType = TYPE_XSTATUS, .trackMetacontacts = true,
        .module = PROTOCOL_MODULE, .setting = "XStatusMsg", .isString = true,
        .defaultTrackOnlyWhenNotOffline = true,
        .defaultDelay = 3,
    },
};
// Only the number of rows is checked: two rows swapped would still compile, yet TYPE_ constants
// would then pick the wrong ones.
static_assert(std::size(trackedTypes) == TRACKED_TYPE_COUNT, "one row per tracked type");

namespace {

// Builds one group per first letter, in order of first appearance. The S names fill slots 6 and 7
// with their null in 8; the X names follow in 9 and 10.
WatchedSettingNames watchedNamesOf(const TrackedType* types, int count)
{
    // Zeroed on purpose: 0 means no group in groupOf and the end of a group in sharedWithNext.
    WatchedSettingNames watched{};
    int used = 0, groups = 0;
    // Each first letter's names one after the other, sorted, and a null after them.
    for (int i = 0; i < count; ++i) {
        const char* setting = types[i].setting;
        const auto c = setting ? static_cast<unsigned char>(setting[0]) : 0;
        // Skips a row without a setting, and a letter whose group an earlier row already gathered
        // in full.
        if (!c || watched.groupOf[c]) continue;
        const int group = groups++;
        const int begin = used;
        watched.groupOf[c] = static_cast<uint8_t>(group + 1);
        watched.firstOf[group] = static_cast<uint8_t>(begin);
        for (int j = i; j < count; ++j) {
            const char* name = types[j].setting;
            if (!name || static_cast<unsigned char>(name[0]) != c) continue;
            const auto second = static_cast<unsigned char>(name[1]);
            // One bit of 256, spread over eight words: for MirVer, 'i' is 105, so word 3, bit 9. A
            // one-letter name sets bit 0, its terminator's.
            watched.secondOf[group][second >> 5] |= 1u << (second & 31);
            int at = used++;
            // Insertion sort within the group: XStatusName comes first in the table, then moves up
            // one slot to let XStatusMsg in before it.
            for (; at > begin && std::strcmp(watched.names[at - 1], name) > 0; --at) watched.names[at] = watched.names[at - 1];
            watched.names[at] = name;
        }
        // Runs before the closing null is added, so each pair compared is two real names: Status
        // and StatusMsg share 6 letters, XStatusMsg and XStatusName 7.
        for (int k = begin; k + 1 < used; ++k) {
            unsigned shared = 0;
            while (watched.names[k][shared] && watched.names[k][shared] == watched.names[k + 1][shared]) ++shared;
            watched.sharedWithNext[k] = static_cast<uint8_t>(shared);
        }
        // Each group has at least one name and adds one null, so twice the number of types is
        // always room enough.
        watched.names[used++] = nullptr;  // its sharedWithNext, and that of the last name, stay 0
    }
    return watched;
}

}  // namespace

// Defined after the table it reads: within one file the table is made first.
const WatchedSettingNames watchedSettingNames = watchedNamesOf(trackedTypes, TRACKED_TYPE_COUNT);

const char* moduleFor(const TrackedType& type, const char* protocol)
{
    // Compares addresses, not characters: the sentinel points at no readable text.
    return type.module == PROTOCOL_MODULE ? protocol : type.module;
}
