// The services and menu items of "Always notify" and of the pause.
#include "calm/calm_menus.h"

#include "calm/calm_options.h"
#include "calm/calm_pause.h"
#include "calm/calm_summaries.h"
#include "host/bindings.h"
#include "host/menu_items.h"
#include "host/narrow_text.h"
#include "host/translation_guard.h"

#include <string>

namespace {

// Below the seven type items under the contact menu's root, above "Recent changes...".
constexpr int ALWAYS_NOTIFY_POSITION = 90000;
// Beside the main menu's "Recent changes".
constexpr int PAUSE_MENU_POSITION = 500080000;
constexpr size_t MENU_TEXT_SIZE = 256;

// A handle of 0 means there is no such item; the menu handlers test alwaysNotify and pauseRoot for
// it before they touch anything.
struct CalmMenus {
    intptr_t alwaysNotify = 0;
    intptr_t pauseRoot = 0;
    intptr_t pause15 = 0, pause60 = 0, pauseUntilResumed = 0, resume = 0;
};
CalmMenus menus;  // main thread: written at modules-loaded, read when the menus open

// Toggles by reading the stored flag and writing its opposite, so two calls in a row leave the
// contact as it was.
intptr_t HOSTAPI flipAlwaysNotify(WParam contactArg, LParam, LParam)
{
    auto contact = reinterpret_cast<ContactHandle>(contactArg);
    // The null contact holds the plug-in-wide settings: no menu switches those.
    if (contact) SetCalmAlwaysNotifies(contact, !CalmAlwaysNotifies(contact));
    return 0;
}

intptr_t HOSTAPI pauseFor15(WParam, LParam, LParam)
{
    pauseCalmFor(15);
    return 0;
}

intptr_t HOSTAPI pauseFor60(WParam, LParam, LParam)
{
    pauseCalmFor(60);
    return 0;
}

intptr_t HOSTAPI pauseUntilResumed(WParam, LParam, LParam)
{
    pauseCalmUntilResumed();
    return 0;
}

intptr_t HOSTAPI resumeNow(WParam, LParam, LParam)
{
    resumeCalm();
    return 0;
}

// "Notifications paused until 14:30", in the menu's narrow text.
std::string pausedUntilText(uint32_t until)
{
    const std::u16string time = calmTimeText(until);
    // The narrow copy belongs to this function: it has to outlive the formatting below and is then
    // given back through mmi.free. Without a converter, or when it returns null, an empty string
    // takes the place of the time, so %s is never handed a null pointer.
    char* narrow = mmi.u2a ? mmi.u2a(time.c_str()) : nullptr;
    char text[MENU_TEXT_SIZE];
    formatNarrowWithText(text, sizeof text, translateNarrowFormat("Notifications paused until %s"), narrow ? narrow : "");
    if (narrow) mmi.free(narrow);
    return text;
}

}  // namespace

void addCalmMenus(intptr_t contactMenuRoot)
{
    // Starts from zero handles, so none from an earlier call survives if an item can't be added
    // this time.
    menus = CalmMenus{};
    // The services come first because the items below refer to them by name.
    createServiceParam(kestrinenames::CALM_ALWAYS_NOTIFY, flipAlwaysNotify, 0);
    createServiceParam(kestrinenames::CALM_PAUSE_15, pauseFor15, 0);
    createServiceParam(kestrinenames::CALM_PAUSE_60, pauseFor60, 0);
    createServiceParam(kestrinenames::CALM_PAUSE_UNTIL_RESUMED, pauseUntilResumed, 0);
    createServiceParam(kestrinenames::CALM_RESUME, resumeNow, 0);
    menus.alwaysNotify = addContactMenuChild(contactMenuRoot, translateNarrow("Always notify"),
                                             kestrinenames::CALM_ALWAYS_NOTIFY, ALWAYS_NOTIFY_POSITION, nullptr);
    menus.pauseRoot = addMainMenuRoot(translateNarrow("Pause notifications"), PAUSE_MENU_POSITION);
    menus.pause15 = addMainMenuChild(menus.pauseRoot, translateNarrow("For 15 minutes"), kestrinenames::CALM_PAUSE_15, 1);
    menus.pause60 = addMainMenuChild(menus.pauseRoot, translateNarrow("For 1 hour"), kestrinenames::CALM_PAUSE_60, 2);
    menus.pauseUntilResumed = addMainMenuChild(menus.pauseRoot, translateNarrow("Until I resume"),
                                               kestrinenames::CALM_PAUSE_UNTIL_RESUMED, 3);
    menus.resume =
        addMainMenuChild(menus.pauseRoot, translateNarrow("Resume notifications"), kestrinenames::CALM_RESUME, 4);
    // Shown only while paused.
    if (menus.resume) showMenuItem(menus.resume, false);
}

void calmContactMenuOpens(ContactHandle contact)
{
    // The flag is read again each time the menu opens, so a flip since the last opening shows.
    if (menus.alwaysNotify) setMenuItem(menus.alwaysNotify, true, CalmAlwaysNotifies(contact));
}

int HOSTAPI onPreBuildMainMenu(WParam, LParam)
{
    if (!menus.pauseRoot) return 0;
    // One value carries the whole state: 0 for no pause, PAUSE_UNTIL_RESUMED for an open-ended
    // one, otherwise the time it ends. The two special values are tested first so that neither is
    // formatted as a time.
    const uint32_t until = calmPausedUntil();
    if (!until) renameMenuItem(menus.pauseRoot, translateNarrow("Pause notifications"));
    else if (until == PAUSE_UNTIL_RESUMED) renameMenuItem(menus.pauseRoot, translateNarrow("Notifications paused"));
    else renameMenuItem(menus.pauseRoot, pausedUntilText(until).c_str());
    // The timed items get no check mark: `until` tells when a pause ends, not which item began it.
    setMenuItem(menus.pause15, true, false);
    setMenuItem(menus.pause60, true, false);
    setMenuItem(menus.pauseUntilResumed, true, until == PAUSE_UNTIL_RESUMED);
    // With `until` at 0 this item is hidden; during a timed or open-ended pause it is shown, which
    // undoes the hiding done in addCalmMenus().
    setMenuItem(menus.resume, until != 0, false);
    return 0;
}
