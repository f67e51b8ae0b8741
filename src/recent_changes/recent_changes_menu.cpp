// The recent-changes window's services and menu items.
#include "recent_changes/recent_changes_menu.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/menu_items.h"
#include "host/plugin_facts.h"
#include "host/recent_changes_services.h"
#include "host/translation_guard.h"
#include "platform/platform.h"
#include "recent_changes/recent_changes_view.h"
#include "recent_changes/recent_changes_window.h"
#include "resources/resource.h"

#include <cstring>

namespace {

// Below the seven type items under the contact menu's root.
constexpr int CONTACT_ITEM_POSITION = 100000;
constexpr int MAIN_MENU_POSITION = 500090000;

// A menu item's service: the contact menu's passes the contact, the main
// menu's 0. Main thread.
intptr_t HOSTAPI openWindow(WParam contact, LParam, LParam)
{
    OpenRecentChangesWindow(reinterpret_cast<ContactHandle>(contact));
    return 0;
}

// What the open window shows, for a host that cannot look at it (the
// simulated one) or another plug-in.
intptr_t HOSTAPI describeWindow(WParam, LParam recordArg, LParam)
{
    auto* shown = reinterpret_cast<RecentChangesShown*>(recordArg);
    if (!shown || shown->cbSize != static_cast<int>(sizeof(RecentChangesShown))) return 1;
    // What the window shows once its wake-up has come: in the native build,
    // which has no messages, this is where it looks.
    RefreshRecentChangesWindow();
    const RecentChangesView* view = RecentChangesWindowView();
    if (!view) return 1;
    shown->contact = view->filter().contact;
    shown->shownRows = static_cast<int>(view->shownCount());
    shown->keptRows = static_cast<int>(view->totalCount());
    shown->title = view->title().c_str();
    shown->countText = view->countText().c_str();
    for (const char16_t*& column : shown->columns) column = nullptr;
    if (shown->row >= 0 && static_cast<size_t>(shown->row) < view->shownCount()) {
        const RecentChangesTexts& texts = view->shownTexts(static_cast<size_t>(shown->row));
        for (int i = 0; i < RECENT_CHANGES_SHOWN_COLUMNS; ++i) shown->columns[i] = texts[i].c_str();
    }
    return 0;
}

}  // namespace

void addRecentChangesMenus(intptr_t contactMenuRoot)
{
    createServiceParam(kestrinenames::RECENT_CHANGES_OPEN, openWindow, 0);
    createServiceParam(kestrinenames::RECENT_CHANGES_SHOWN, describeWindow, 0);
    void* icon = platformLoadSmallIcon(pluginInstance(), IDI_KESTRINE);
    addContactMenuChild(contactMenuRoot, translateNarrow("Recent changes..."), kestrinenames::RECENT_CHANGES_OPEN,
                        CONTACT_ITEM_POSITION, icon);
    addMainMenuItem(translateNarrow("Recent changes"), kestrinenames::RECENT_CHANGES_OPEN, MAIN_MENU_POSITION, icon);
    platformDestroyIcon(icon);
}
