// Per-type options: the three constant row tables every type shares, each
// type's computed defaults and binding of them, loading at start-up and
// publishing of the loaded records.
#include "options/type_options.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/translation_guard.h"
#include "host/wide_text.h"
#include "platform/platform.h"
#include "outputs/sounds_speech.h"
#include "popups/popups.h"
#include "resources/resource.h"
#include "tracking/enable_rules.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <mutex>  // std::lock_guard
#include <utility>

namespace {

// Turns stored settings into one options record per tracked type and hands out read-only copies of
// it. Start-up first works out each type's own defaults in its context, then loads the shared rows
// into that type's staging record and publishes a copy. A later reload or an applied page writes
// the same staging record and publishes again, replacing the pointer readers get while copies
// already taken stay as they were. Staging and contexts have no lock, so loading has to stay on
// one thread; only the published pointers are guarded.
constexpr int DEFAULT_TEXT_SIZE = 128;
constexpr char16_t DEFAULT_LOG_FILE[] = u"Log\\kestrine.log";

// The defaults a type computes from its row of the tracked-type table, by
// the slot its rows name them with.
enum TypeDefaultSlot : int32_t {
    DEFAULT_DELAY,
    DEFAULT_TRACK_ONLY_WHEN_NOT_OFFLINE,
    DEFAULT_FILE_CHANGED,
    DEFAULT_FILE_REMOVED,
    DEFAULT_POPUP_CHANGED,
    DEFAULT_POPUP_REMOVED,
    DEFAULT_SPEAK_CHANGED,
    DEFAULT_SPEAK_REMOVED,
    // Sizes the defaults array and is the count given to the bound table, so a new slot goes
    // before it. The new slot also has to be filled, by pointTextDefaults for a text or
    // computeGeneralDefaults for a number.
    TYPE_DEFAULT_COUNT
};

// Rows hold a byte offset instead of an address, which lets one constant table serve every type:
// typeOptionsTable supplies the record the offset is applied to.
#define FIELD(name) static_cast<int32_t>(offsetof(TypeOptions, name))

const OptionsControl generalRows[] = {
    {.target = FIELD(Delay), .kind = OPT_SPIN, .controlId = IDC_GENERAL_DELAY, .settingKey = "Delay",
     .fallback = ComputedDefault(DEFAULT_DELAY), .extra = IDC_GENERAL_DELAY_SPIN, .minValue = 0, .maxValue = 120},
    {.target = FIELD(TrackOnlyWhenNotOffline), .kind = OPT_CHECK, .controlId = IDC_GENERAL_TRACK_ONLY_ONLINE,
     .settingKey = "TrackOnlyWhenNotOffline", .fallback = ComputedDefault(DEFAULT_TRACK_ONLY_WHEN_NOT_OFFLINE)},
    {.target = FIELD(DontNotifyOnConnect), .kind = OPT_CHECK, .controlId = IDC_GENERAL_DONT_NOTIFY_ON_CONNECT,
     .settingKey = "DontNotifyOnConnect", .fallback = NumberDefault(1)},
    {.target = NO_TARGET, .kind = OPT_PROTOCOLS, .controlId = IDC_GENERAL_PROTOCOLS, .settingKey = "%sEnabled",
     .fallback = NumberDefault(1)},
    {.target = FIELD(FileName), .kind = OPT_PATH, .controlId = IDC_GENERAL_FILENAME, .settingKey = "FileName",
     .fallback = TextDefault(DEFAULT_LOG_FILE)},
    {.target = FIELD(FileTrackChanges), .kind = OPT_CHECK, .controlId = IDC_GENERAL_TRACK_CHANGES,
     .settingKey = "FileTrackChanges", .fallback = NumberDefault(0)},
    {.target = FIELD(FileTemplateChanged), .kind = OPT_TEXT, .controlId = IDC_GENERAL_TEMPLATE_CHANGED,
     .settingKey = "FileTemplateChanged", .fallback = ComputedDefault(DEFAULT_FILE_CHANGED)},
    {.target = FIELD(FileTrackRemoves), .kind = OPT_CHECK, .controlId = IDC_GENERAL_TRACK_REMOVES,
     .settingKey = "FileTrackRemoves", .fallback = NumberDefault(0)},
    {.target = FIELD(FileTemplateRemoved), .kind = OPT_TEXT, .controlId = IDC_GENERAL_TEMPLATE_REMOVED,
     .settingKey = "FileTemplateRemoved", .fallback = ComputedDefault(DEFAULT_FILE_REMOVED)},
};
static_assert(std::size(generalRows) == GENERAL_CONTROL_COUNT, "one row per General page control");

const OptionsControl popupsRows[] = {
    {.target = FIELD(PopupsTrackChanges), .kind = OPT_CHECK, .controlId = IDC_POPUP_TRACK_CHANGES,
     .settingKey = "PopupsTrackChanges", .fallback = NumberDefault(1)},
    {.target = FIELD(PopupsTemplateChanged), .kind = OPT_TEXT, .controlId = IDC_POPUP_TEMPLATE_CHANGED,
     .settingKey = "PopupsTemplateChanged", .fallback = ComputedDefault(DEFAULT_POPUP_CHANGED)},
    {.target = FIELD(PopupsTrackRemoves), .kind = OPT_CHECK, .controlId = IDC_POPUP_TRACK_REMOVES,
     .settingKey = "PopupsTrackRemoves", .fallback = NumberDefault(1)},
    {.target = FIELD(PopupsTemplateRemoved), .kind = OPT_TEXT, .controlId = IDC_POPUP_TEMPLATE_REMOVED,
     .settingKey = "PopupsTemplateRemoved", .fallback = ComputedDefault(DEFAULT_POPUP_REMOVED)},
    {.target = FIELD(PopupsBgColor), .kind = OPT_COLOUR, .controlId = IDC_POPUP_BGCOLOR, .settingKey = "PopupsBgColor",
     .fallback = NumberDefault(0xFFFFFF)},
    {.target = FIELD(PopupsTextColor), .kind = OPT_COLOUR, .controlId = IDC_POPUP_TEXTCOLOR,
     .settingKey = "PopupsTextColor", .fallback = NumberDefault(0)},
    {.target = FIELD(PopupsWinColors), .kind = OPT_CHECK, .controlId = IDC_POPUP_WINCOLORS,
     .settingKey = "PopupsWinColors", .fallback = NumberDefault(0)},
    {.target = FIELD(PopupsDefaultColors), .kind = OPT_CHECK, .controlId = IDC_POPUP_DEFAULTCOLORS,
     .settingKey = "PopupsDefaultColors", .fallback = NumberDefault(0)},
    // Three buttons share one key; only the first loads the field.
    {.target = FIELD(PopupsDelayType), .kind = OPT_RADIO, .controlId = IDC_POPUP_DELAY_FROMPOPUP,
     .settingKey = "PopupsDelayType", .fallback = NumberDefault(POPUP_DELAY_FROM_COMPANION),
     .extra = POPUP_DELAY_FROM_COMPANION},
    {.target = NO_TARGET, .kind = OPT_RADIO, .controlId = IDC_POPUP_DELAY_CUSTOM, .settingKey = "PopupsDelayType",
     .fallback = NumberDefault(POPUP_DELAY_FROM_COMPANION), .extra = POPUP_DELAY_CUSTOM},
    {.target = NO_TARGET, .kind = OPT_RADIO, .controlId = IDC_POPUP_DELAY_PERMANENT, .settingKey = "PopupsDelayType",
     .fallback = NumberDefault(POPUP_DELAY_FROM_COMPANION), .extra = POPUP_DELAY_PERMANENT},
    {.target = FIELD(PopupsTimeout), .kind = OPT_SPIN, .controlId = IDC_POPUP_TIMEOUT, .settingKey = "PopupsTimeout",
     .fallback = NumberDefault(10), .extra = IDC_POPUP_TIMEOUT_SPIN, .minValue = 1, .maxValue = 255},
    {.target = FIELD(PopupsRightClick), .kind = OPT_COMBO_INDEX, .controlId = IDC_POPUP_RIGHT_ACTION,
     .settingKey = "PopupsRightClick", .fallback = NumberDefault(POPUP_ACTION_CLOSE)},
    {.target = FIELD(PopupsLeftClick), .kind = OPT_COMBO_INDEX, .controlId = IDC_POPUP_LEFT_ACTION,
     .settingKey = "PopupsLeftClick", .fallback = NumberDefault(POPUP_ACTION_SHOW_HISTORY)},
};
static_assert(std::size(popupsRows) == POPUPS_CONTROL_COUNT, "one row per popup page control");

const OptionsControl speakRows[] = {
    {.target = FIELD(SpeakTrackChanges), .kind = OPT_CHECK, .controlId = IDC_SPEAK_TRACK_CHANGES,
     .settingKey = "SpeakTrackChanges", .fallback = NumberDefault(0)},
    {.target = FIELD(SpeakTemplateChanged), .kind = OPT_TEXT, .controlId = IDC_SPEAK_TEMPLATE_CHANGED,
     .settingKey = "SpeakTemplateChanged", .fallback = ComputedDefault(DEFAULT_SPEAK_CHANGED)},
    {.target = FIELD(SpeakTrackRemoves), .kind = OPT_CHECK, .controlId = IDC_SPEAK_TRACK_REMOVES,
     .settingKey = "SpeakTrackRemoves", .fallback = NumberDefault(0)},
    {.target = FIELD(SpeakTemplateRemoved), .kind = OPT_TEXT, .controlId = IDC_SPEAK_TEMPLATE_REMOVED,
     .settingKey = "SpeakTemplateRemoved", .fallback = ComputedDefault(DEFAULT_SPEAK_REMOVED)},
};
static_assert(std::size(speakRows) == SPEAK_CONTROL_COUNT, "one row per Speak page control");

#undef FIELD

// What a type's binding of the shared rows adds to them: the computed
// defaults (the texts in buffers of their own, which live as long as the
// plug-in) and which of its pages exist.
struct TypeContext {
    // The defaults below hold pointers into these buffers, so a filled context must stay where it
    // is: a copy's defaults would still point at the original's texts.
    char16_t fileChanged[DEFAULT_TEXT_SIZE], fileRemoved[DEFAULT_TEXT_SIZE];
    char16_t popupChanged[DEFAULT_TEXT_SIZE], popupRemoved[DEFAULT_TEXT_SIZE];
    char16_t speakChanged[DEFAULT_TEXT_SIZE], speakRemoved[DEFAULT_TEXT_SIZE];
    OptionsDefault defaults[TYPE_DEFAULT_COUNT];
    // Set only when the matching defaults are computed, so whether a page exists is settled in
    // InitOptions and does not change until it runs again.
    bool hasPopups = false;
    bool hasSpeak = false;
};

TypeContext contexts[TRACKED_TYPE_COUNT];
TypeOptions staging[TRACKED_TYPE_COUNT];  // written on the main thread only
std::shared_ptr<const TypeOptions> published[TRACKED_TYPE_COUNT];
PlatformMutex publishMutex;  // guards the pointers in `published`, not the records

// One protocol filter per type, as the protocol list wants a plain function.
template <int TypeIndex>
int protocolFilter(const char* protocol)
{
    return isTypeSupported(TypeIndex, protocol) ? 1 : 0;
}
template <int... Types>
constexpr std::array<ProtocolFilter, sizeof...(Types)> protocolFiltersOf(std::integer_sequence<int, Types...>)
{
    return {protocolFilter<Types>...};
}
constexpr auto protocolFilters = protocolFiltersOf(std::make_integer_sequence<int, TRACKED_TYPE_COUNT>{});

// The host's bounded wide formatter; an empty result when the host has none.
template <typename... Args>
void formatDefault(char16_t (&out)[DEFAULT_TEXT_SIZE], const char16_t* format, Args... args)
{
    // Terminated first, so that the buffer is a valid empty text even if nothing is formatted.
    out[0] = 0;
    if (mmi.snwprintf) mmi.snwprintf(out, DEFAULT_TEXT_SIZE, format, args...);
}

void computeGeneralDefaults(const TrackedType& type, TypeContext& c, const char16_t* lower)
{
    c.defaults[DEFAULT_DELAY] = NumberDefault(type.defaultDelay);
    c.defaults[DEFAULT_TRACK_ONLY_WHEN_NOT_OFFLINE] = NumberDefault(type.defaultTrackOnlyWhenNotOffline ? 1 : 0);
    if (type.changedText)
        formatDefault(c.fileChanged, u"[%%date%%] %%contact%% %S", type.changedText);
    else
        formatDefault(c.fileChanged, u"[%%date%%] %%contact%% changed his/her %s to %%new%% (was %%old%%)", lower);
    if (type.removedText)
        formatDefault(c.fileRemoved, u"[%%date%%] %%contact%% %S", type.removedText);
    else
        formatDefault(c.fileRemoved, u"[%%date%%] %%contact%% removed his/her %s (was %%old%%)", lower);
}

void computePopupDefaults(const TrackedType& type, TypeContext& c, const char16_t* lower)
{
    // The type's own popup format wins, then its fixed text, then the general wording. The own
    // format receives `lower` as its sole argument, so it may use one wide %s at most and must
    // double any other percent sign.
    if (type.popupChangedFormat) formatDefault(c.popupChanged, type.popupChangedFormat, lower);
    else if (type.changedText) formatDefault(c.popupChanged, u"%S", type.changedText);
    else formatDefault(c.popupChanged, u"changed his/her %s to %%new%% (was %%old%%)", lower);
    if (type.popupRemovedFormat) formatDefault(c.popupRemoved, type.popupRemovedFormat, lower);
    else if (type.removedText) formatDefault(c.popupRemoved, u"%S", type.removedText);
    else formatDefault(c.popupRemoved, u"removed his/her %s (was %%old%%)", lower);
    c.hasPopups = true;
}

void computeSpeakDefaults(const TrackedType& type, TypeContext& c, const char16_t* lower)
{
    // The general wording is translated before it is formatted, so the text looked up still
    // contains %s and is the same for every type.
    if (type.changedText)
        formatDefault(c.speakChanged, u"%%contact%% %S", type.changedText);
    else
        formatDefault(c.speakChanged, translateWideFormat(u"%%contact%% changed his/her %s to %%new%%"), lower);
    if (type.removedText)
        formatDefault(c.speakRemoved, u"%%contact%% %S", type.removedText);
    else
        formatDefault(c.speakRemoved, u"%%contact%% removed his/her %s", lower);
    c.hasSpeak = true;
}

// The text slots point at the context's own buffers, whether or not they were computed.
void pointTextDefaults(TypeContext& c)
{
    c.defaults[DEFAULT_FILE_CHANGED] = TextDefault(c.fileChanged);
    c.defaults[DEFAULT_FILE_REMOVED] = TextDefault(c.fileRemoved);
    c.defaults[DEFAULT_POPUP_CHANGED] = TextDefault(c.popupChanged);
    c.defaults[DEFAULT_POPUP_REMOVED] = TextDefault(c.popupRemoved);
    c.defaults[DEFAULT_SPEAK_CHANGED] = TextDefault(c.speakChanged);
    c.defaults[DEFAULT_SPEAK_REMOVED] = TextDefault(c.speakRemoved);
}

void publish(int typeIndex)
{
    auto copy = std::make_shared<const TypeOptions>(staging[typeIndex]);
    std::lock_guard<PlatformMutex> guard(publishMutex);
    published[typeIndex] = std::move(copy);
}

bool validType(int typeIndex) { return typeIndex >= 0 && typeIndex < TRACKED_TYPE_COUNT; }

// What a type reads before its options are loaded. Made as the library loads,
// on the loading thread, not at a first use that may come from any thread.
const std::shared_ptr<const TypeOptions> zeroed = std::make_shared<const TypeOptions>(TypeOptions{});

}  // namespace

std::shared_ptr<const TypeOptions> TypeOptionsOf(int typeIndex)
{
    if (!validType(typeIndex)) return zeroed;
    std::lock_guard<PlatformMutex> guard(publishMutex);
    return published[typeIndex] ? published[typeIndex] : zeroed;
}

const OptionsControl* GeneralControlsOf(int typeIndex) { return validType(typeIndex) ? generalRows : nullptr; }

const OptionsControl* PopupsControlsOf(int typeIndex)
{
    return validType(typeIndex) && contexts[typeIndex].hasPopups ? popupsRows : nullptr;
}

const OptionsControl* SpeakControlsOf(int typeIndex)
{
    return validType(typeIndex) && contexts[typeIndex].hasSpeak ? speakRows : nullptr;
}

OptionsTable TypeOptionsTable(int typeIndex, const OptionsControl* rows, int count)
{
    OptionsTable table = {nullptr, 0, KESTRINE_MODULE, nullptr, nullptr, nullptr, 0, nullptr};
    if (!validType(typeIndex) || !rows) return table;
    table.rows = rows;
    table.count = count;
    table.record = &staging[typeIndex];
    table.keyPrefix = trackedTypes[typeIndex].name;
    table.computedDefaults = contexts[typeIndex].defaults;
    table.computedCount = TYPE_DEFAULT_COUNT;
    table.protocolFilter = protocolFilters[typeIndex];
    return table;
}

void ReloadTypeOptions(int typeIndex, const OptionsControl* rows, int count)
{
    if (!validType(typeIndex) || !rows) return;
    LoadOptionsTable(TypeOptionsTable(typeIndex, rows, count));
    publish(typeIndex);
}

void PublishTypeOptionsOfRecord(const void* record)
{
    // The type is recognised by the address of its staging record, the same one typeOptionsTable
    // put in the bound table. A published copy would not match.
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i)
        if (record && record == &staging[i]) {
            publish(i);
            return;
        }
}

void InitOptions()
{
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        staging[i] = TypeOptions{};
        contexts[i] = TypeContext{};
        char16_t lower[DEFAULT_TEXT_SIZE];
        char16_t* converted = mmi.a2u ? mmi.a2u(trackedTypes[i].description) : nullptr;
        wideCopy(lower, DEFAULT_TEXT_SIZE, converted);
        if (converted) mmi.free(converted);
        wideLowerCase(lower);

        pointTextDefaults(contexts[i]);
        computeGeneralDefaults(trackedTypes[i], contexts[i], lower);
        if (HasPopupCompanion()) computePopupDefaults(trackedTypes[i], contexts[i], lower);
        if (ownSpeechTemplatesApply()) computeSpeakDefaults(trackedTypes[i], contexts[i], lower);
    }
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        // A page the type does not have binds no rows and loads nothing.
        LoadOptionsTable(TypeOptionsTable(i, GeneralControlsOf(i), GENERAL_CONTROL_COUNT));
        LoadOptionsTable(TypeOptionsTable(i, PopupsControlsOf(i), POPUPS_CONTROL_COUNT));
        LoadOptionsTable(TypeOptionsTable(i, SpeakControlsOf(i), SPEAK_CONTROL_COUNT));
        publish(i);
    }
}

void DeInitOptions()
{
    // Back to the zeroed records of a plug-in that has not loaded its options.
    std::lock_guard<PlatformMutex> guard(publishMutex);
    for (auto& record : published) record.reset();
}
