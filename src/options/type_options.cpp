// Per-type options: computed defaults, descriptor tables, loading at start-up
// and publishing of the loaded records.
#include "options/type_options.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/translation_guard.h"
#include "host/wide_text.h"
#include "options/options_pages.h"
#include "outputs/sounds_speech.h"
#include "plugin/plugin_state.h"
#include "popups/popups.h"
#include "tracking/enable_rules.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr int KEY_SIZE = 64;
constexpr int DEFAULT_TEXT_SIZE = 128;
constexpr int TRACK_ONLY_WHEN_NOT_OFFLINE_CONTROL = 1090;  // the General page's check box for it

struct TypeTables {
    OptionsControl general[GENERAL_CONTROL_COUNT];
    OptionsControl popups[POPUPS_CONTROL_COUNT];
    OptionsControl speak[SPEAK_CONTROL_COUNT];
    char generalKeys[GENERAL_CONTROL_COUNT][KEY_SIZE];
    char popupsKeys[POPUPS_CONTROL_COUNT][KEY_SIZE];
    char speakKeys[SPEAK_CONTROL_COUNT][KEY_SIZE];
    char16_t fileChanged[DEFAULT_TEXT_SIZE], fileRemoved[DEFAULT_TEXT_SIZE];
    char16_t popupChanged[DEFAULT_TEXT_SIZE], popupRemoved[DEFAULT_TEXT_SIZE];
    char16_t speakChanged[DEFAULT_TEXT_SIZE], speakRemoved[DEFAULT_TEXT_SIZE];
    bool hasPopups = false;
    bool hasSpeak = false;
};

TypeTables tables[TRACKED_TYPE_COUNT];
TypeOptions staging[TRACKED_TYPE_COUNT];  // written on the main thread only
std::shared_ptr<const TypeOptions> published[TRACKED_TYPE_COUNT];
std::mutex publishMutex;  // guards the pointers in `published`, not the records
HookHandle optionsDialogHook = nullptr;

const char16_t DEFAULT_LOG_FILE[] = u"Log\\kestrine.log";

// One protocol filter per type, as the protocol list row wants a plain function.
template <int TypeIndex>
int protocolFilter(const char* protocol)
{
    return isTypeSupported(TypeIndex, protocol) ? 1 : 0;
}
const ProtocolFilter protocolFilters[TRACKED_TYPE_COUNT] = {
    protocolFilter<0>, protocolFilter<1>, protocolFilter<2>, protocolFilter<3>,
    protocolFilter<4>, protocolFilter<5>, protocolFilter<6>,
};

OptionsControl row(void* target, int kind, int controlId, const char* key, intptr_t fallback, intptr_t extra = 0,
                   int16_t minValue = 0, uint16_t maxValue = 0)
{
    return OptionsControl{target, kind, controlId, key, fallback, extra, minValue, maxValue};
}

intptr_t text(const char16_t* value) { return reinterpret_cast<intptr_t>(value); }

// Replaces each row's key suffix by "name_suffix" in the row's own buffer.
template <int Count>
void prefixKeys(OptionsControl (&rows)[Count], char (&keys)[Count][KEY_SIZE], const char* name)
{
    for (int i = 0; i < Count; ++i) {
        std::snprintf(keys[i], KEY_SIZE, "%s_%s", name, rows[i].settingKey);
        rows[i].settingKey = keys[i];
    }
}

// The host's bounded wide formatter; an empty result when the host has none.
template <typename... Args>
void formatDefault(char16_t (&out)[DEFAULT_TEXT_SIZE], const char16_t* format, Args... args)
{
    out[0] = 0;
    if (mmi.snwprintf) mmi.snwprintf(out, DEFAULT_TEXT_SIZE, format, args...);
}

void buildGeneral(int i, TypeTables& t, TypeOptions& o, const char16_t* lower)
{
    const TrackedType& type = trackedTypes[i];
    if (type.changedText)
        formatDefault(t.fileChanged, u"[%%date%%] %%contact%% %S", type.changedText);
    else
        formatDefault(t.fileChanged, u"[%%date%%] %%contact%% changed his/her %s to %%new%% (was %%old%%)", lower);
    if (type.removedText)
        formatDefault(t.fileRemoved, u"[%%date%%] %%contact%% %S", type.removedText);
    else
        formatDefault(t.fileRemoved, u"[%%date%%] %%contact%% removed his/her %s (was %%old%%)", lower);

    OptionsControl rows[GENERAL_CONTROL_COUNT] = {
        row(&o.Delay, OPT_SPIN, 1080, "Delay", type.defaultDelay, 1081, 0, 120),
        row(&o.TrackOnlyWhenNotOffline, OPT_CHECK, TRACK_ONLY_WHEN_NOT_OFFLINE_CONTROL, "TrackOnlyWhenNotOffline",
            type.defaultTrackOnlyWhenNotOffline ? 1 : 0),
        row(&o.DontNotifyOnConnect, OPT_CHECK, 1078, "DontNotifyOnConnect", 1),
        row(nullptr, OPT_PROTOCOLS, 1041, "%sEnabled", 1, reinterpret_cast<intptr_t>(protocolFilters[i])),
        row(o.FileName, OPT_PATH, 1060, "FileName", text(DEFAULT_LOG_FILE)),
        row(&o.FileTrackChanges, OPT_CHECK, 1075, "FileTrackChanges", 0),
        row(o.FileTemplateChanged, OPT_TEXT, 1058, "FileTemplateChanged", text(t.fileChanged)),
        row(&o.FileTrackRemoves, OPT_CHECK, 1076, "FileTrackRemoves", 0),
        row(o.FileTemplateRemoved, OPT_TEXT, 1059, "FileTemplateRemoved", text(t.fileRemoved)),
    };
    std::memcpy(t.general, rows, sizeof rows);
    prefixKeys(t.general, t.generalKeys, type.name);
}

void buildPopups(int i, TypeTables& t, TypeOptions& o, const char16_t* lower)
{
    const TrackedType& type = trackedTypes[i];
    if (type.popupChangedFormat) formatDefault(t.popupChanged, type.popupChangedFormat, lower);
    else if (type.changedText) formatDefault(t.popupChanged, u"%S", type.changedText);
    else formatDefault(t.popupChanged, u"changed his/her %s to %%new%% (was %%old%%)", lower);
    if (type.popupRemovedFormat) formatDefault(t.popupRemoved, type.popupRemovedFormat, lower);
    else if (type.removedText) formatDefault(t.popupRemoved, u"%S", type.removedText);
    else formatDefault(t.popupRemoved, u"removed his/her %s (was %%old%%)", lower);

    OptionsControl rows[POPUPS_CONTROL_COUNT] = {
        row(&o.PopupsTrackChanges, OPT_CHECK, 1075, "PopupsTrackChanges", 1),
        row(o.PopupsTemplateChanged, OPT_TEXT, 1058, "PopupsTemplateChanged", text(t.popupChanged)),
        row(&o.PopupsTrackRemoves, OPT_CHECK, 1076, "PopupsTrackRemoves", 1),
        row(o.PopupsTemplateRemoved, OPT_TEXT, 1059, "PopupsTemplateRemoved", text(t.popupRemoved)),
        row(&o.PopupsBgColor, OPT_COLOUR, 1004, "PopupsBgColor", 0xFFFFFF),
        row(&o.PopupsTextColor, OPT_COLOUR, 1005, "PopupsTextColor", 0),
        row(&o.PopupsWinColors, OPT_CHECK, 1002, "PopupsWinColors", 0),
        row(&o.PopupsDefaultColors, OPT_CHECK, 1003, "PopupsDefaultColors", 0),
        // Three buttons share one key; only the first loads the field.
        row(&o.PopupsDelayType, OPT_RADIO, 1007, "PopupsDelayType", POPUP_DELAY_FROM_COMPANION, POPUP_DELAY_FROM_COMPANION),
        row(nullptr, OPT_RADIO, 1008, "PopupsDelayType", POPUP_DELAY_FROM_COMPANION, POPUP_DELAY_CUSTOM),
        row(nullptr, OPT_RADIO, 1009, "PopupsDelayType", POPUP_DELAY_FROM_COMPANION, POPUP_DELAY_PERMANENT),
        row(&o.PopupsTimeout, OPT_SPIN, 1001, "PopupsTimeout", 10, 1061, 1, 255),
        row(&o.PopupsRightClick, OPT_COMBO_INDEX, 1022, "PopupsRightClick", 1),
        row(&o.PopupsLeftClick, OPT_COMBO_INDEX, 1023, "PopupsLeftClick", 2),
    };
    std::memcpy(t.popups, rows, sizeof rows);
    prefixKeys(t.popups, t.popupsKeys, type.name);
    t.hasPopups = true;
}

void buildSpeak(int i, TypeTables& t, TypeOptions& o, const char16_t* lower)
{
    const TrackedType& type = trackedTypes[i];
    if (type.changedText)
        formatDefault(t.speakChanged, u"%%contact%% %S", type.changedText);
    else
        formatDefault(t.speakChanged, translateWideFormat(u"%%contact%% changed his/her %s to %%new%%"), lower);
    if (type.removedText)
        formatDefault(t.speakRemoved, u"%%contact%% %S", type.removedText);
    else
        formatDefault(t.speakRemoved, u"%%contact%% removed his/her %s", lower);

    OptionsControl rows[SPEAK_CONTROL_COUNT] = {
        row(&o.SpeakTrackChanges, OPT_CHECK, 1075, "SpeakTrackChanges", 0),
        row(o.SpeakTemplateChanged, OPT_TEXT, 1058, "SpeakTemplateChanged", text(t.speakChanged)),
        row(&o.SpeakTrackRemoves, OPT_CHECK, 1076, "SpeakTrackRemoves", 0),
        row(o.SpeakTemplateRemoved, OPT_TEXT, 1059, "SpeakTemplateRemoved", text(t.speakRemoved)),
    };
    std::memcpy(t.speak, rows, sizeof rows);
    prefixKeys(t.speak, t.speakKeys, type.name);
    t.hasSpeak = true;
}

void publish(int typeIndex)
{
    auto copy = std::make_shared<const TypeOptions>(staging[typeIndex]);
    std::lock_guard<std::mutex> guard(publishMutex);
    published[typeIndex] = std::move(copy);
}

bool validType(int typeIndex) { return typeIndex >= 0 && typeIndex < TRACKED_TYPE_COUNT; }

}  // namespace

std::shared_ptr<const TypeOptions> typeOptionsOf(int typeIndex)
{
    static const std::shared_ptr<const TypeOptions> zeroed = std::make_shared<const TypeOptions>(TypeOptions{});
    if (!validType(typeIndex)) return zeroed;
    std::lock_guard<std::mutex> guard(publishMutex);
    return published[typeIndex] ? published[typeIndex] : zeroed;
}

const OptionsControl* generalControlsOf(int typeIndex) { return validType(typeIndex) ? tables[typeIndex].general : nullptr; }

const OptionsControl* popupsControlsOf(int typeIndex)
{
    return validType(typeIndex) && tables[typeIndex].hasPopups ? tables[typeIndex].popups : nullptr;
}

const OptionsControl* speakControlsOf(int typeIndex)
{
    return validType(typeIndex) && tables[typeIndex].hasSpeak ? tables[typeIndex].speak : nullptr;
}

void ReloadTypeOptions(int typeIndex, const OptionsControl* table, int count)
{
    if (!validType(typeIndex) || !table) return;
    LoadOptionsTable(table, count, KESTRINE_MODULE);
    publish(typeIndex);
}

void PublishTypeOptionsOfTable(const OptionsControl* table)
{
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i)
        if (table && (table == tables[i].general || table == tables[i].popups || table == tables[i].speak)) {
            publish(i);
            return;
        }
}

void ResetTypeOptions()
{
    std::lock_guard<std::mutex> guard(publishMutex);
    for (auto& record : published) record.reset();
}

void InitOptions()
{
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        staging[i] = TypeOptions{};
        tables[i] = TypeTables{};
        char16_t lower[DEFAULT_TEXT_SIZE];
        char16_t* converted = mmi.a2u ? mmi.a2u(trackedTypes[i].description) : nullptr;
        wideCopy(lower, DEFAULT_TEXT_SIZE, converted);
        if (converted) mmi.free(converted);
        wideLowerCase(lower);

        buildGeneral(i, tables[i], staging[i], lower);
        if (HasPopupCompanion()) buildPopups(i, tables[i], staging[i], lower);
        if (ownSpeechTemplatesApply()) buildSpeak(i, tables[i], staging[i], lower);
    }
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        LoadOptionsTable(tables[i].general, GENERAL_CONTROL_COUNT, KESTRINE_MODULE);
        if (tables[i].hasPopups) LoadOptionsTable(tables[i].popups, POPUPS_CONTROL_COUNT, KESTRINE_MODULE);
        if (tables[i].hasSpeak) LoadOptionsTable(tables[i].speak, SPEAK_CONTROL_COUNT, KESTRINE_MODULE);
        publish(i);
    }
    optionsDialogHook = hookEvent(hostnames::EV_OPT_INITIALISE, OptInit);
}

void DeInitOptions()
{
    unhookEvent(optionsDialogHook);
    optionsDialogHook = nullptr;
}
