// The options pages of every tracked type: what the host is asked to show,
// in which groups and order.
#include "options/options_pages.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/narrow_text.h"
#include "host/plugin_facts.h"
#include "host/translation_guard.h"
#include "options/page_forwarders.h"
#include "outputs/sounds_speech.h"
#include "popups/popups.h"
#include "resources/resource.h"
#include "tracking/tracked_types.h"

#include <cstring>

namespace {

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

}  // namespace

OptionsPageRecord MakeOptionsPage(const char* title, const char* group, int dialogId, PageDialogProc procedure,
                                  uint32_t flags)
{
    OptionsPageRecord record;
    std::memset(&record, 0, sizeof record);
    record.cbSize = sizeof record;
    record.title = title;
    record.group = group;
    record.dialogTemplate = reinterpret_cast<const char*>(static_cast<uintptr_t>(dialogId));
    record.dialogProc = procedure;
    record.instance = pluginInstance();
    record.flags = flags;
    return record;
}

void AddOptionsPage(WParam dialog, const OptionsPageRecord& record)
{
    callService(hostnames::OPT_ADD_PAGE, dialog, reinterpret_cast<LParam>(&record));
}

namespace {

// "%s Change" with the type's name; the translation may reorder words but
// must take the same one text.
void companionPageTitle(char (&title)[TITLE_SIZE], const TrackedType& type)
{
    formatNarrowWithText(title, sizeof title, translateNarrowFormat("%s Change"), type.description);
}

}  // namespace

void AddTypeHistoryPages(WParam dialog)
{
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        const TrackedType& type = trackedTypes[i];
        OptionsPageRecord general =
            MakeOptionsPage(type.description, "History", type.canBeRemoved ? IDD_OPT_GENERAL_REMOVABLE : IDD_OPT_GENERAL,
                            generalPages[i], HISTORY_PAGE_FLAGS);
        general.tab = "General";
        AddOptionsPage(dialog, general);
        OptionsPageRecord notifications =
            MakeOptionsPage(type.description, "History", IDD_OPT_NOTIFICATIONS, notificationsPages[i], HISTORY_PAGE_FLAGS);
        notifications.tab = "Notifications";
        AddOptionsPage(dialog, notifications);
    }
}

void AddPopupPages(WParam dialog)
{
    if (!HasPopupCompanion()) return;
    const char* group = translateNarrow("Popups");
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        const TrackedType& type = trackedTypes[i];
        char title[TITLE_SIZE];
        companionPageTitle(title, type);
        OptionsPageRecord page = MakeOptionsPage(title, group, type.canBeRemoved ? IDD_OPT_POPUPS_REMOVABLE : IDD_OPT_POPUPS,
                                                 popupPages[i], COMPANION_PAGE_FLAGS);
        page.simpleBottomControl = IDC_POPUP_TRACKING_GROUP;
        page.expertOnlyControls = popupExpertOnlyControls;
        page.expertOnlyCount = static_cast<int>(sizeof popupExpertOnlyControls / sizeof popupExpertOnlyControls[0]);
        AddOptionsPage(dialog, page);
    }
}

void AddSpeakPages(WParam dialog)
{
    if (!ownSpeechTemplatesApply()) return;
    const char* group = translateNarrow("Speak");
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        const TrackedType& type = trackedTypes[i];
        char title[TITLE_SIZE];
        companionPageTitle(title, type);
        AddOptionsPage(dialog, MakeOptionsPage(title, group, type.canBeRemoved ? IDD_OPT_SPEAK_REMOVABLE : IDD_OPT_SPEAK,
                                               speakPages[i], COMPANION_PAGE_FLAGS));
    }
}
