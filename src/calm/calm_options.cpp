// The calm rules' options: their constant row tables (one plug-in-wide, one
// per type for the page's grid), the computed summary defaults, loading and
// publishing.
#include "calm/calm_options.h"

#include "calm/calm_summaries.h"
#include "host/bindings.h"
#include "host/wide_text.h"
#include "platform/platform.h"
#include "resources/resource.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>  // std::lock_guard

namespace {

constexpr uint16_t DEFAULT_BURST_SECONDS = 10;  // matters only once a count is set
// The type's whole sentence ("195 contacts changed their status"), each
// type's a text of its own with plural forms (calm_summaries.cpp).
constexpr char16_t DEFAULT_BURST_TEMPLATE[] = u"%summary%";
constexpr char16_t DEFAULT_DIGEST_TEMPLATE[] = u"%changes%, from %names%";
constexpr char ALWAYS_NOTIFY_KEY[] = "CalmAlwaysNotify";  // per contact

enum CalmDefaultSlot : int32_t { DEFAULT_SUMMARY, CALM_DEFAULT_COUNT };

// The page's runs of controls, one per status or per type, that the rows
// and the page index from each run's first: a run that reached into the
// next control would give one control two meanings.
static_assert(IDC_CALM_QUIET_SPEECH_LABEL < IDC_CALM_STATUS_NAME_FIRST, "the labels run into the statuses' names");
static_assert(IDC_CALM_STATUS_NAME_FIRST + CALM_QUIET_STATUS_COUNT <= IDC_CALM_QUIET_POPUP_FIRST,
              "the statuses' names run into the popup boxes");
static_assert(IDC_CALM_QUIET_POPUP_FIRST + CALM_QUIET_STATUS_COUNT <= IDC_CALM_QUIET_SOUND_FIRST,
              "the popup boxes run into the sound boxes");
static_assert(IDC_CALM_QUIET_SOUND_FIRST + CALM_QUIET_STATUS_COUNT <= IDC_CALM_QUIET_SPEECH_FIRST,
              "the sound boxes run into the speech boxes");
static_assert(IDC_CALM_QUIET_SPEECH_FIRST + CALM_QUIET_STATUS_COUNT <= IDC_CALM_BURST_GROUP,
              "the speech boxes run into the bursts' controls");
static_assert(IDC_CALM_SUMMARY_HEADING < IDC_CALM_TYPE_NAME_FIRST, "the headings run into the types' names");
static_assert(IDC_CALM_TYPE_NAME_FIRST + TRACKED_TYPE_COUNT <= IDC_CALM_MINUTES_FIRST,
              "the types' names run into the minutes");
static_assert(IDC_CALM_MINUTES_FIRST + TRACKED_TYPE_COUNT <= IDC_CALM_MINUTES_SPIN_FIRST,
              "the minutes run into their up-down controls");
static_assert(IDC_CALM_MINUTES_SPIN_FIRST + TRACKED_TYPE_COUNT <= IDC_CALM_SUMMARY_FIRST,
              "the up-down controls run into the summaries");
static_assert(IDC_CALM_SUMMARY_FIRST + TRACKED_TYPE_COUNT <= IDC_CALM_LAST, "the summaries run past the page's ids");

#define FIELD(name) static_cast<int32_t>(offsetof(CalmOptions, name))

// One bit row per status and output. Only the first row of a key has the
// target, so the set is loaded once; every row applies its own bit.
constexpr OptionsControl quietRow(int32_t target, int firstControl, const char* key, int s)
{
    return {.target = s == 0 ? target : NO_TARGET, .kind = OPT_CHECK_BIT, .controlId = firstControl + s,
            .settingKey = key, .fallback = NumberDefault(0), .extra = calmQuietStatuses[s] - STATUS_OFFLINE};
}

using WideRows = std::array<OptionsControl, CALM_WIDE_CONTROL_COUNT>;

constexpr WideRows makeWideRows()
{
    WideRows rows{};
    int r = 0;
    // The page's column of check boxes of each quiet set, in set order.
    constexpr int firstControls[CALM_QUIET_SET_COUNT] = {IDC_CALM_QUIET_POPUP_FIRST, IDC_CALM_QUIET_SOUND_FIRST,
                                                          IDC_CALM_QUIET_SPEECH_FIRST};
    for (int q = 0; q < CALM_QUIET_SET_COUNT; ++q)
        for (int s = 0; s < CALM_QUIET_STATUS_COUNT; ++s)
            rows[r++] = quietRow(FIELD(CalmQuietStatuses) + q * static_cast<int32_t>(sizeof(uint32_t)), firstControls[q],
                                 calmQuietSetKeys[q], s);
    rows[r++] = {.target = FIELD(CalmBurstCount), .kind = OPT_SPIN, .controlId = IDC_CALM_BURST_COUNT,
                 .settingKey = "CalmBurstCount", .fallback = NumberDefault(0), .extra = IDC_CALM_BURST_COUNT_SPIN,
                 .minValue = 0, .maxValue = CALM_MAX_BURST_COUNT};
    rows[r++] = {.target = FIELD(CalmBurstSeconds), .kind = OPT_SPIN, .controlId = IDC_CALM_BURST_SECONDS,
                 .settingKey = "CalmBurstSeconds", .fallback = NumberDefault(DEFAULT_BURST_SECONDS),
                 .extra = IDC_CALM_BURST_SECONDS_SPIN, .minValue = 1, .maxValue = 3600};
    rows[r++] = {.target = FIELD(CalmBurstTemplate), .kind = OPT_TEXT, .controlId = IDC_CALM_BURST_TEMPLATE,
                 .settingKey = "CalmBurstTemplate", .fallback = TextDefault(DEFAULT_BURST_TEMPLATE)};
    rows[r++] = {.target = FIELD(CalmDigest), .kind = OPT_CHECK, .controlId = IDC_CALM_DIGEST,
                 .settingKey = "CalmDigest", .fallback = NumberDefault(0)};
    rows[r++] = {.target = FIELD(CalmDigestTemplate), .kind = OPT_TEXT, .controlId = IDC_CALM_DIGEST_TEMPLATE,
                 .settingKey = "CalmDigestTemplate", .fallback = TextDefault(DEFAULT_DIGEST_TEMPLATE)};
    return rows;
}

using TypeRows = std::array<std::array<OptionsControl, CALM_TYPE_CONTROL_COUNT>, TRACKED_TYPE_COUNT>;

// Each type's pair of rows has controls of its own on the page's grid.
constexpr TypeRows makeTypeRows()
{
    TypeRows rows{};
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) {
        rows[t][0] = {.target = FIELD(CalmMinutes) + t * static_cast<int32_t>(sizeof(uint16_t)), .kind = OPT_SPIN,
                      .controlId = IDC_CALM_MINUTES_FIRST + t, .settingKey = "CalmMinutes",
                      .fallback = NumberDefault(0), .extra = IDC_CALM_MINUTES_SPIN_FIRST + t, .minValue = 0,
                      .maxValue = CALM_MAX_MINUTES};
        rows[t][1] = {.target = FIELD(CalmTemplate) + t * static_cast<int32_t>(OPTION_TEXT_SIZE * sizeof(char16_t)),
                      .kind = OPT_TEXT, .controlId = IDC_CALM_SUMMARY_FIRST + t, .settingKey = "CalmTemplate",
                      .fallback = ComputedDefault(DEFAULT_SUMMARY)};
    }
    return rows;
}

#undef FIELD

constexpr WideRows wideRows = makeWideRows();
constexpr TypeRows typeRows = makeTypeRows();

struct TypeDefaults {
    OptionsDefault defaults[CALM_DEFAULT_COUNT];
};

TypeDefaults typeDefaults[TRACKED_TYPE_COUNT];
CalmOptions staging;  // written on the main thread only
std::shared_ptr<const CalmOptions> published;
PlatformMutex publishMutex;  // guards the pointer, not the record
std::atomic<bool> rulesOn{false}, digestOn{false};

bool validType(int typeIndex) { return typeIndex >= 0 && typeIndex < TRACKED_TYPE_COUNT; }

// The type's own sentence, in English: loading translates it, as every text default.
void computeSummaryDefault(int typeIndex)
{
    typeDefaults[typeIndex].defaults[DEFAULT_SUMMARY] = TextDefault(calmSummaryDefault(typeIndex));
}

bool anyRuleOn(const CalmOptions& o)
{
    if (o.CalmBurstCount) return true;
    for (uint32_t set : o.CalmQuietStatuses)
        if (set) return true;
    for (uint16_t minutes : o.CalmMinutes)
        if (minutes) return true;
    return false;
}

// What the rules read before their options are loaded. Made as the library
// loads, on the loading thread, not at a first use that may come from any thread.
const std::shared_ptr<const CalmOptions> zeroed = std::make_shared<const CalmOptions>(CalmOptions{});

}  // namespace

std::shared_ptr<const CalmOptions> CalmOptionsOf()
{
    std::lock_guard<PlatformMutex> guard(publishMutex);
    return published ? published : zeroed;
}

bool CalmRulesOn() { return rulesOn.load(std::memory_order_acquire); }

bool CalmDigestOn() { return digestOn.load(std::memory_order_acquire); }

bool CalmAlwaysNotifies(ContactHandle contact)
{
    return contact && readByteSetting(contact, KESTRINE_MODULE, ALWAYS_NOTIFY_KEY, 0) != 0;
}

void SetCalmAlwaysNotifies(ContactHandle contact, bool always)
{
    if (!contact) return;
    if (always) writeNumberSetting(contact, KESTRINE_MODULE, ALWAYS_NOTIFY_KEY, SETTING_BYTE, 1);
    else deleteSetting(contact, KESTRINE_MODULE, ALWAYS_NOTIFY_KEY);
}

OptionsTable CalmWideOptionsTable()
{
    return {wideRows.data(), CALM_WIDE_CONTROL_COUNT, KESTRINE_MODULE, &staging, nullptr, nullptr, 0, nullptr};
}

OptionsTable CalmTypeOptionsTable(int typeIndex)
{
    if (!validType(typeIndex)) return {nullptr, 0, KESTRINE_MODULE, nullptr, nullptr, nullptr, 0, nullptr};
    return {typeRows[typeIndex].data(),       CALM_TYPE_CONTROL_COUNT,
            KESTRINE_MODULE,                  &staging,
            trackedTypes[typeIndex].name,     typeDefaults[typeIndex].defaults,
            CALM_DEFAULT_COUNT,               nullptr};
}

void InitCalmOptions()
{
    staging = CalmOptions{};
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) computeSummaryDefault(t);
    LoadOptionsTable(CalmWideOptionsTable());
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) LoadOptionsTable(CalmTypeOptionsTable(t));
    PublishCalmOptions();
}

void PublishCalmOptions()
{
    auto copy = std::make_shared<const CalmOptions>(staging);
    const bool on = anyRuleOn(*copy), digest = copy->CalmDigest == 1;
    {
        std::lock_guard<PlatformMutex> guard(publishMutex);
        published = std::move(copy);
    }
    rulesOn.store(on, std::memory_order_release);
    digestOn.store(digest, std::memory_order_release);
}

void DeInitCalmOptions()
{
    rulesOn.store(false, std::memory_order_release);
    digestOn.store(false, std::memory_order_release);
    std::lock_guard<PlatformMutex> guard(publishMutex);
    published.reset();
}
