// Per-type options: the three constant row tables every type shares, each
// type's computed defaults and binding of them, loading at start-up and
// publishing of the loaded records.
#include "options/type_options.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/translation_guard.h"
#include "host/wide_text.h"
#include "outputs/sounds_speech.h"
#include "popups/popups.h"
#include "resources/resource.h"
#include "tracking/enable_rules.h"

#include <array>
#include <cstddef>
#include <mutex>
#include <utility>

namespace {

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
    TYPE_DEFAULT_COUNT
};

#define FIELD(name) static_cast<int32_t>(offsetof(TypeOptions, name))

const OptionsControl generalRows[GENERAL_CONTROL_COUNT] = {
    {FIELD(Delay), OPT_SPIN, IDC_GENERAL_DELAY, "Delay", ComputedDefault(DEFAULT_DELAY), IDC_GENERAL_DELAY_SPIN, 0, 120},
    {FIELD(TrackOnlyWhenNotOffline), OPT_CHECK, IDC_GENERAL_TRACK_ONLY_ONLINE, "TrackOnlyWhenNotOffline",
     ComputedDefault(DEFAULT_TRACK_ONLY_WHEN_NOT_OFFLINE), 0, 0, 0},
    {FIELD(DontNotifyOnConnect), OPT_CHECK, IDC_GENERAL_DONT_NOTIFY_ON_CONNECT, "DontNotifyOnConnect", NumberDefault(1),
     0, 0, 0},
    {NO_TARGET, OPT_PROTOCOLS, IDC_GENERAL_PROTOCOLS, "%sEnabled", NumberDefault(1), 0, 0, 0},
    {FIELD(FileName), OPT_PATH, IDC_GENERAL_FILENAME, "FileName", TextDefault(DEFAULT_LOG_FILE), 0, 0, 0},
    {FIELD(FileTrackChanges), OPT_CHECK, IDC_GENERAL_TRACK_CHANGES, "FileTrackChanges", NumberDefault(0), 0, 0, 0},
    {FIELD(FileTemplateChanged), OPT_TEXT, IDC_GENERAL_TEMPLATE_CHANGED, "FileTemplateChanged",
     ComputedDefault(DEFAULT_FILE_CHANGED), 0, 0, 0},
    {FIELD(FileTrackRemoves), OPT_CHECK, IDC_GENERAL_TRACK_REMOVES, "FileTrackRemoves", NumberDefault(0), 0, 0, 0},
    {FIELD(FileTemplateRemoved), OPT_TEXT, IDC_GENERAL_TEMPLATE_REMOVED, "FileTemplateRemoved",
     ComputedDefault(DEFAULT_FILE_REMOVED), 0, 0, 0},
};

const OptionsControl popupsRows[POPUPS_CONTROL_COUNT] = {
    {FIELD(PopupsTrackChanges), OPT_CHECK, IDC_POPUP_TRACK_CHANGES, "PopupsTrackChanges", NumberDefault(1), 0, 0, 0},
    {FIELD(PopupsTemplateChanged), OPT_TEXT, IDC_POPUP_TEMPLATE_CHANGED, "PopupsTemplateChanged",
     ComputedDefault(DEFAULT_POPUP_CHANGED), 0, 0, 0},
    {FIELD(PopupsTrackRemoves), OPT_CHECK, IDC_POPUP_TRACK_REMOVES, "PopupsTrackRemoves", NumberDefault(1), 0, 0, 0},
    {FIELD(PopupsTemplateRemoved), OPT_TEXT, IDC_POPUP_TEMPLATE_REMOVED, "PopupsTemplateRemoved",
     ComputedDefault(DEFAULT_POPUP_REMOVED), 0, 0, 0},
    {FIELD(PopupsBgColor), OPT_COLOUR, IDC_POPUP_BGCOLOR, "PopupsBgColor", NumberDefault(0xFFFFFF), 0, 0, 0},
    {FIELD(PopupsTextColor), OPT_COLOUR, IDC_POPUP_TEXTCOLOR, "PopupsTextColor", NumberDefault(0), 0, 0, 0},
    {FIELD(PopupsWinColors), OPT_CHECK, IDC_POPUP_WINCOLORS, "PopupsWinColors", NumberDefault(0), 0, 0, 0},
    {FIELD(PopupsDefaultColors), OPT_CHECK, IDC_POPUP_DEFAULTCOLORS, "PopupsDefaultColors", NumberDefault(0), 0, 0, 0},
    // Three buttons share one key; only the first loads the field.
    {FIELD(PopupsDelayType), OPT_RADIO, IDC_POPUP_DELAY_FROMPOPUP, "PopupsDelayType",
     NumberDefault(POPUP_DELAY_FROM_COMPANION), POPUP_DELAY_FROM_COMPANION, 0, 0},
    {NO_TARGET, OPT_RADIO, IDC_POPUP_DELAY_CUSTOM, "PopupsDelayType", NumberDefault(POPUP_DELAY_FROM_COMPANION),
     POPUP_DELAY_CUSTOM, 0, 0},
    {NO_TARGET, OPT_RADIO, IDC_POPUP_DELAY_PERMANENT, "PopupsDelayType", NumberDefault(POPUP_DELAY_FROM_COMPANION),
     POPUP_DELAY_PERMANENT, 0, 0},
    {FIELD(PopupsTimeout), OPT_SPIN, IDC_POPUP_TIMEOUT, "PopupsTimeout", NumberDefault(10), IDC_POPUP_TIMEOUT_SPIN, 1, 255},
    {FIELD(PopupsRightClick), OPT_COMBO_INDEX, IDC_POPUP_RIGHT_ACTION, "PopupsRightClick", NumberDefault(POPUP_ACTION_CLOSE),
     0, 0, 0},
    {FIELD(PopupsLeftClick), OPT_COMBO_INDEX, IDC_POPUP_LEFT_ACTION, "PopupsLeftClick",
     NumberDefault(POPUP_ACTION_SHOW_HISTORY), 0, 0, 0},
};

const OptionsControl speakRows[SPEAK_CONTROL_COUNT] = {
    {FIELD(SpeakTrackChanges), OPT_CHECK, IDC_SPEAK_TRACK_CHANGES, "SpeakTrackChanges", NumberDefault(0), 0, 0, 0},
    {FIELD(SpeakTemplateChanged), OPT_TEXT, IDC_SPEAK_TEMPLATE_CHANGED, "SpeakTemplateChanged",
     ComputedDefault(DEFAULT_SPEAK_CHANGED), 0, 0, 0},
    {FIELD(SpeakTrackRemoves), OPT_CHECK, IDC_SPEAK_TRACK_REMOVES, "SpeakTrackRemoves", NumberDefault(0), 0, 0, 0},
    {FIELD(SpeakTemplateRemoved), OPT_TEXT, IDC_SPEAK_TEMPLATE_REMOVED, "SpeakTemplateRemoved",
     ComputedDefault(DEFAULT_SPEAK_REMOVED), 0, 0, 0},
};

#undef FIELD

// What a type's binding of the shared rows adds to them: the computed
// defaults (the texts in buffers of their own, which live as long as the
// plug-in) and which of its pages exist.
struct TypeContext {
    char16_t fileChanged[DEFAULT_TEXT_SIZE], fileRemoved[DEFAULT_TEXT_SIZE];
    char16_t popupChanged[DEFAULT_TEXT_SIZE], popupRemoved[DEFAULT_TEXT_SIZE];
    char16_t speakChanged[DEFAULT_TEXT_SIZE], speakRemoved[DEFAULT_TEXT_SIZE];
    OptionsDefault defaults[TYPE_DEFAULT_COUNT];
    bool hasPopups = false;
    bool hasSpeak = false;
};

TypeContext contexts[TRACKED_TYPE_COUNT];
TypeOptions staging[TRACKED_TYPE_COUNT];  // written on the main thread only
std::shared_ptr<const TypeOptions> published[TRACKED_TYPE_COUNT];
std::mutex publishMutex;  // guards the pointers in `published`, not the records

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
    std::lock_guard<std::mutex> guard(publishMutex);
    published[typeIndex] = std::move(copy);
}

bool validType(int typeIndex) { return typeIndex >= 0 && typeIndex < TRACKED_TYPE_COUNT; }

}  // namespace

std::shared_ptr<const TypeOptions> TypeOptionsOf(int typeIndex)
{
    static const std::shared_ptr<const TypeOptions> zeroed = std::make_shared<const TypeOptions>(TypeOptions{});
    if (!validType(typeIndex)) return zeroed;
    std::lock_guard<std::mutex> guard(publishMutex);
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
    std::lock_guard<std::mutex> guard(publishMutex);
    for (auto& record : published) record.reset();
}
