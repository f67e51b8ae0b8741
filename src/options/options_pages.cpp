// The options pages of every tracked type: what the host is asked to show,
// in which groups and order, and the per-type forwarders it calls.
#include "options/options_pages.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/translation_guard.h"
#include "outputs/sounds_speech.h"
#include "plugin/plugin_state.h"
#include "popups/popups.h"
#include "resources/resource.h"
#include "tracking/tracked_types.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t HISTORY_PAGE_FLAGS = 2 | 4;  // the host's page flags 2 and 4 together
constexpr uint32_t COMPANION_PAGE_FLAGS = 4;
constexpr size_t TITLE_SIZE = 128;

// Shown only in the host's expert mode; simple mode cuts the page below its tracking group.
const int popupExpertOnlyControls[] = {
    // Colours
    IDC_POPUP_COLOURS_GROUP, IDC_POPUP_BGCOLOR, IDC_POPUP_BGCOLOR_LABEL, IDC_POPUP_TEXTCOLOR,
    IDC_POPUP_TEXTCOLOR_LABEL, IDC_POPUP_WINCOLORS, IDC_POPUP_DEFAULTCOLORS,
    // Delay
    IDC_POPUP_DELAY_GROUP, IDC_POPUP_DELAY_FROMPOPUP, IDC_POPUP_DELAY_CUSTOM, IDC_POPUP_DELAY_PERMANENT,
    IDC_POPUP_TIMEOUT, IDC_POPUP_TIMEOUT_SPIN,
    // Actions and preview
    IDC_POPUP_ACTIONS_GROUP, IDC_POPUP_RIGHT_ACTION_LABEL, IDC_POPUP_RIGHT_ACTION, IDC_POPUP_LEFT_ACTION_LABEL,
    IDC_POPUP_LEFT_ACTION, IDC_POPUP_PREVIEW,
};
static_assert(sizeof popupExpertOnlyControls / sizeof popupExpertOnlyControls[0] == 19, "the popup page's expert controls");

using PageForwarders = std::array<PageDialogProc, TRACKED_TYPE_COUNT>;

#if defined(_WIN32)
using TypePageProc = intptr_t (*)(int, void*, unsigned, WParam, LParam);

// The host calls a page procedure with the window's four arguments only; one
// instance per type and page supplies the type.
template <TypePageProc Proc, int TypeIndex>
intptr_t HOSTAPI_WINDOW forwardToType(void* window, uint32_t message, WParam wParam, LParam lParam)
{
    return Proc(TypeIndex, window, message, wParam, lParam);
}

template <TypePageProc Proc, int... TypeIndex>
constexpr PageForwarders forwardersOf(std::integer_sequence<int, TypeIndex...>)
{
    return PageForwarders{{forwardToType<Proc, TypeIndex>...}};
}

constexpr auto everyType = std::make_integer_sequence<int, TRACKED_TYPE_COUNT>();
constexpr PageForwarders generalPages = forwardersOf<GeneralPageProc>(everyType);
constexpr PageForwarders notificationsPages = forwardersOf<OutputGridPageProc>(everyType);
constexpr PageForwarders popupPages = forwardersOf<PopupSettingsPageProc>(everyType);
constexpr PageForwarders speakPages = forwardersOf<SpeakPageProc>(everyType);
// The fifth forwarder table, the protocol filters, sits with the descriptor
// tables that use it (type_options.cpp).
constexpr PageDialogProc calmPage = CalmPageProc;
#else
// Without Win32 there is no dialog to run: the host is handed the same pages
// without procedures, so a simulated host still sees what a real one gets.
constexpr PageForwarders generalPages{}, notificationsPages{}, popupPages{}, speakPages{};
constexpr PageDialogProc calmPage = nullptr;
#endif

OptionsPageRecord pageRecord(const char* title, const char* group, int dialogId, PageDialogProc procedure,
                             uint32_t flags)
{
    OptionsPageRecord record;
    std::memset(&record, 0, sizeof record);
    record.cbSize = sizeof record;
    record.title = title;
    record.group = group;
    record.dialogTemplate = reinterpret_cast<const char*>(static_cast<uintptr_t>(dialogId));
    record.dialogProc = procedure;
    record.instance = plugin.moduleInstance;
    record.flags = flags;
    return record;
}

void addPage(WParam dialog, const OptionsPageRecord& record)
{
    callService(hostnames::OPT_ADD_PAGE, dialog, reinterpret_cast<LParam>(&record));
}

// "%s Change" with the type's name; the translation may reorder words but
// must take the same one text.
void companionPageTitle(char (&title)[TITLE_SIZE], const TrackedType& type)
{
    std::snprintf(title, sizeof title, translateNarrowFormat("%s Change"), type.description);
}

}  // namespace

int HOSTAPI OptInit(WParam dialog, LParam)
{
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        const TrackedType& type = trackedTypes[i];
        OptionsPageRecord general =
            pageRecord(type.description, "History", type.canBeRemoved ? IDD_OPT_GENERAL_REMOVABLE : IDD_OPT_GENERAL,
                       generalPages[i], HISTORY_PAGE_FLAGS);
        general.tab = "General";
        addPage(dialog, general);
        OptionsPageRecord notifications =
            pageRecord(type.description, "History", IDD_OPT_NOTIFICATIONS, notificationsPages[i], HISTORY_PAGE_FLAGS);
        notifications.tab = "Notifications";
        addPage(dialog, notifications);
    }
    // One page for every type: its rules hold popups, sounds and speech alike.
    addPage(dialog, pageRecord(translateNarrow("Calm notifications"), "History", IDD_OPT_CALM, calmPage,
                               COMPANION_PAGE_FLAGS));

    if (HasPopupCompanion()) {
        const char* group = translateNarrow("Popups");
        for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
            const TrackedType& type = trackedTypes[i];
            char title[TITLE_SIZE];
            companionPageTitle(title, type);
            OptionsPageRecord page = pageRecord(title, group, type.canBeRemoved ? IDD_OPT_POPUPS_REMOVABLE : IDD_OPT_POPUPS,
                                                popupPages[i], COMPANION_PAGE_FLAGS);
            page.simpleBottomControl = IDC_POPUP_TRACKING_GROUP;
            page.expertOnlyControls = popupExpertOnlyControls;
            page.expertOnlyCount = static_cast<int>(sizeof popupExpertOnlyControls / sizeof popupExpertOnlyControls[0]);
            addPage(dialog, page);
        }
    }

    if (ownSpeechTemplatesApply()) {
        const char* group = translateNarrow("Speak");
        for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
            const TrackedType& type = trackedTypes[i];
            char title[TITLE_SIZE];
            companionPageTitle(title, type);
            addPage(dialog, pageRecord(title, group, type.canBeRemoved ? IDD_OPT_SPEAK_REMOVABLE : IDD_OPT_SPEAK,
                                       speakPages[i], COMPANION_PAGE_FLAGS));
        }
    }
    return 0;
}
