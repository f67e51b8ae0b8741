// The contact-list menu: the root item, the per-type items and services, and
// their visibility before the menu opens.
#include "plugin/contact_menu.h"

#include "calm/calm_menus.h"
#include "host/bindings.h"
#include "host/host_names.h"
#include "host/menu_items.h"
#include "host/narrow_text.h"
#include "host/protocols.h"
#include "host/settings_keys.h"
#include "host/translation_guard.h"
#include "tracking/enable_rules.h"
#include "tracking/tracked_types.h"

#include <cstring>


namespace {

constexpr size_t NAME_SIZE = 256;

// Contact-menu item slots. Unified layout: one per type, [typeIndex].
// Separate layout: two per type, [2 * typeIndex] for the log pair and
// [2 * typeIndex + 1] for the notification pair.
constexpr int MENU_ITEM_SLOTS = 2 * TRACKED_TYPE_COUNT;

// The item handles as the host returned them at Load (0 for an item the host
// did not add), and the layout they were made for. Written at Load, read by
// the menu handler, both on the main thread.
struct ContactMenu {
    int UnifiedContextMenus = 0;
    intptr_t root = 0;
    intptr_t enableItems[MENU_ITEM_SLOTS] = {};
    intptr_t disableItems[MENU_ITEM_SLOTS] = {};
};
ContactMenu menu;

// A kind range and the value a switching service writes over it.
struct KindSwitch {
    // endKind is exclusive: the loop in switchKinds stops before it.
    int firstKind, endKind, value;
};
// LOG_KINDS_END splits the kinds in two: log kinds run from 0 up to it, notification kinds from it
// up to KIND_COUNT. The log and notification ranges therefore meet without overlap and together
// cover what the ALL ranges cover.
constexpr KindSwitch ENABLE_ALL{0, KIND_COUNT, 1}, DISABLE_ALL{0, KIND_COUNT, 0};
constexpr KindSwitch ENABLE_LOG{0, LOG_KINDS_END, 1}, DISABLE_LOG{0, LOG_KINDS_END, 0};
constexpr KindSwitch ENABLE_NOTIFY{LOG_KINDS_END, KIND_COUNT, 1}, DISABLE_NOTIFY{LOG_KINDS_END, KIND_COUNT, 0};

// Writes the same value over each kind in the range, one setKindEnabled call per kind, whatever
// the kind held before. The type index is used without a range check, so it has to be a valid row
// of trackedTypes. The result is 0 whether or not anything was written.
intptr_t switchKinds(LParam typeIndex, WParam contactArg, const KindSwitch& what)
{
    auto contact = reinterpret_cast<ContactHandle>(contactArg);
    // The null contact holds the plug-in-wide settings: no menu switches those.
    if (!contact) return 0;
    for (int kind = what.firstKind; kind < what.endKind; ++kind)
        setKindEnabled(static_cast<int>(typeIndex), contact, kind, what.value);
    return 0;
}

// The last parameter is the type index that createServiceParam was given at registration, which
// lets one function serve all tracked types. The middle one is ignored.
intptr_t HOSTAPI enableAll(WParam contact, LParam, LParam type) { return switchKinds(type, contact, ENABLE_ALL); }
intptr_t HOSTAPI disableAll(WParam contact, LParam, LParam type) { return switchKinds(type, contact, DISABLE_ALL); }
intptr_t HOSTAPI enableLog(WParam contact, LParam, LParam type) { return switchKinds(type, contact, ENABLE_LOG); }
intptr_t HOSTAPI disableLog(WParam contact, LParam, LParam type) { return switchKinds(type, contact, DISABLE_LOG); }
intptr_t HOSTAPI enableNotify(WParam contact, LParam, LParam type) { return switchKinds(type, contact, ENABLE_NOTIFY); }
intptr_t HOSTAPI disableNotify(WParam contact, LParam, LParam type) { return switchKinds(type, contact, DISABLE_NOTIFY); }

// Other plug-ins may ask from any thread; these only read the database.
intptr_t anyEnabled(LParam typeIndex, WParam contact, int firstKind, int endKind)
{
    // Unlike switchKinds, this lets a null contact through to the lookup. The answer is made
    // exactly 1 or 0 for the caller.
    return isAnyKindEnabled(static_cast<int>(typeIndex), reinterpret_cast<ContactHandle>(contact), firstKind, endKind) ? 1 : 0;
}
intptr_t HOSTAPI queryEnabled(WParam contact, LParam, LParam type) { return anyEnabled(type, contact, 0, KIND_COUNT); }
intptr_t HOSTAPI queryLogEnabled(WParam contact, LParam, LParam type) { return anyEnabled(type, contact, 0, LOG_KINDS_END); }
intptr_t HOSTAPI queryNotifyEnabled(WParam contact, LParam, LParam type)
{
    return anyEnabled(type, contact, LOG_KINDS_END, KIND_COUNT);
}

// One menu item and the service it calls, in the order they are made.
struct TypeMenuItem {
    // Its %s takes the type's name, while the one in textFormat takes the type's description.
    const char* serviceFormat;
    ServiceParamFn service;
    const char* textFormat;
    bool enables;  // kept in enableItems, else in disableItems
    int pair;      // separate layout: 0 the log pair, 1 the notification pair
};

// Both items act on log and notification kinds together, although the texts speak of ignoring and
// logging. One pair per type means the slot is the type index, and the pair field is not read.
const TypeMenuItem unifiedItems[] = {
    {"%s/Disable", disableAll, "Ignore %s changes", false, 0},
    {"%s/Enable", enableAll, "Log %s changes", true, 0},
};

// The pair number picks the slot next to 2 * typeIndex, so the two rows of a pair must carry the
// same number, one with enables set and one without.
const TypeMenuItem separateItems[] = {
    {"%s/DisableLog", disableLog, "Don't log %s changes", false, 0},
    {"%s/DisableNotification", disableNotify, "Don't notify %s changes", false, 1},
    {"%s/EnableLog", enableLog, "Log %s changes", true, 0},
    {"%s/EnableNotification", enableNotify, "Notify %s changes", true, 1},
};

struct QueryService {
    const char* serviceFormat;
    ServiceParamFn service;
};

const QueryService queries[] = {
    {"%s/Enabled", queryEnabled},
    {"%s/LogEnabled", queryLogEnabled},
    {"%s/NotificationEnabled", queryNotifyEnabled},
};

void createTypeService(const char* format, int typeIndex, ServiceParamFn fn)
{
    char name[NAME_SIZE];
    substituteNarrow(name, sizeof name, format, trackedTypes[typeIndex].name);
    createServiceParam(name, fn, typeIndex);
}

intptr_t addItem(const TypeMenuItem& entry, int typeIndex, void* icon)
{
    const TrackedType& type = trackedTypes[typeIndex];
    char service[NAME_SIZE], text[NAME_SIZE];
    substituteNarrow(service, sizeof service, entry.serviceFormat, type.name);
    createServiceParam(service, entry.service, typeIndex);
    // Only the format is translated: the description stays the table's.
    formatNarrowWithText(text, sizeof text, translateNarrowFormat(entry.textFormat), type.description);
    return addContactMenuChild(menu.root, text, service, typeIndex, icon);
}

// Of a pair only the item that would change the current state is shown.
void showPair(int slot, bool supported, bool enabled)
{
    showMenuItem(menu.enableItems[slot], supported && !enabled);
    showMenuItem(menu.disableItems[slot], supported && enabled);
}

}  // namespace

void startContactMenu()
{
    menu = ContactMenu{};
    menu.UnifiedContextMenus = readByteSetting(nullptr, KESTRINE_MODULE, "UnifiedContextMenus", 0);
    menu.root = addContactMenuRoot();
}

intptr_t contactMenuRoot() { return menu.root; }

bool contactMenusAreUnified() { return menu.UnifiedContextMenus != 0; }

void addTypeMenuItems(int typeIndex, void* icon)
{
    if (menu.UnifiedContextMenus) {
        for (const TypeMenuItem& entry : unifiedItems)
            (entry.enables ? menu.enableItems : menu.disableItems)[typeIndex] = addItem(entry, typeIndex, icon);
    } else {
        for (const TypeMenuItem& entry : separateItems)
            (entry.enables ? menu.enableItems : menu.disableItems)[2 * typeIndex + entry.pair] = addItem(entry, typeIndex, icon);
    }
    for (const QueryService& query : queries) createTypeService(query.serviceFormat, typeIndex, query.service);
}

int HOSTAPI onPreBuildContactMenu(WParam contactArg, LParam)
{
    auto contact = reinterpret_cast<ContactHandle>(contactArg);
    const char* protocol = contactProtocol(contact);
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        bool supported = isTypeEnabledForProtocol(i, protocol);
        if (menu.UnifiedContextMenus) {
            showPair(i, supported, supported && isAnyKindEnabledWithProtocol(i, contact, protocol, 0, KIND_COUNT));
        } else {
            showPair(2 * i, supported, supported && isAnyKindEnabledWithProtocol(i, contact, protocol, 0, LOG_KINDS_END));
            showPair(2 * i + 1, supported, supported && isAnyKindEnabledWithProtocol(i, contact, protocol, LOG_KINDS_END, KIND_COUNT));
        }
    }
    // The items the features added under the root.
    calmContactMenuOpens(contact);
    return 0;
}
