// The records of the host's menu services, filled for Kestrine's items.
#include "host/menu_items.h"

#include "host/bindings.h"
#include "host/host_names.h"

#include <cstring>

namespace {

// The host's flags: the root becomes the popup, each child an item of it.
constexpr uint32_t ROOT_ITEM_FLAGS = 0xC0;
constexpr uint32_t CHILD_ITEM_FLAGS = 0x140;

MenuItemRecord emptyRecord()
{
    MenuItemRecord record;
    std::memset(&record, 0, sizeof record);
    record.cbSize = sizeof record;
    return record;
}

}  // namespace

intptr_t addContactMenuRoot()
{
    MenuItemRecord record = emptyRecord();
    record.name = "Kestrine";
    record.flags = ROOT_ITEM_FLAGS;
    record.position = KESTRINE_MENU_POSITION;
    record.popupParent = -1;
    record.popupPosition = KESTRINE_MENU_POSITION;
    return callService(hostnames::CLIST_ADD_CONTACT_MENU_ITEM, 0, reinterpret_cast<LParam>(&record));
}

intptr_t addContactMenuChild(intptr_t root, const char* text, const char* service, int position, void* icon)
{
    MenuItemRecord record = emptyRecord();
    record.name = text;
    record.flags = CHILD_ITEM_FLAGS;
    record.position = position;
    record.icon = icon;
    record.service = service;
    record.popupParent = root;
    record.popupPosition = KESTRINE_MENU_POSITION;
    return callService(hostnames::CLIST_ADD_CONTACT_MENU_ITEM, 0, reinterpret_cast<LParam>(&record));
}

intptr_t addMainMenuItem(const char* text, const char* service, int position, void* icon)
{
    if (!serviceExists(hostnames::CLIST_ADD_MAIN_MENU_ITEM)) return 0;
    MenuItemRecord record = emptyRecord();
    record.name = text;
    record.position = position;
    record.icon = icon;
    record.service = service;
    return callService(hostnames::CLIST_ADD_MAIN_MENU_ITEM, 0, reinterpret_cast<LParam>(&record));
}

intptr_t addMainMenuRoot(const char* text, int position)
{
    if (!serviceExists(hostnames::CLIST_ADD_MAIN_MENU_ITEM)) return 0;
    MenuItemRecord record = emptyRecord();
    record.name = text;
    record.flags = ROOT_ITEM_FLAGS;
    record.position = position;
    record.popupParent = -1;
    record.popupPosition = position;
    return callService(hostnames::CLIST_ADD_MAIN_MENU_ITEM, 0, reinterpret_cast<LParam>(&record));
}

intptr_t addMainMenuChild(intptr_t root, const char* text, const char* service, int position)
{
    if (!root || !serviceExists(hostnames::CLIST_ADD_MAIN_MENU_ITEM)) return 0;
    MenuItemRecord record = emptyRecord();
    record.name = text;
    record.flags = CHILD_ITEM_FLAGS;
    record.position = position;
    record.service = service;
    record.popupParent = root;
    record.popupPosition = position;
    return callService(hostnames::CLIST_ADD_MAIN_MENU_ITEM, 0, reinterpret_cast<LParam>(&record));
}

void showMenuItem(intptr_t item, bool shown)
{
    MenuItemRecord record = emptyRecord();
    record.flags = shown ? MENU_APPLY_FLAGS : MENU_APPLY_FLAGS | MENU_FLAG_HIDDEN;
    callService(hostnames::CLIST_MODIFY_MENU_ITEM, static_cast<WParam>(item), reinterpret_cast<LParam>(&record));
}

void setMenuItem(intptr_t item, bool shown, bool checked, const char* name)
{
    MenuItemRecord record = emptyRecord();
    record.flags = MENU_APPLY_FLAGS | (shown ? 0u : uint32_t{MENU_FLAG_HIDDEN}) | (checked ? uint32_t{MENU_FLAG_CHECKED} : 0u);
    if (name) {
        record.flags |= MENU_APPLY_NAME;
        record.name = name;
    }
    callService(hostnames::CLIST_MODIFY_MENU_ITEM, static_cast<WParam>(item), reinterpret_cast<LParam>(&record));
}

void renameMenuItem(intptr_t item, const char* name)
{
    MenuItemRecord record = emptyRecord();
    record.flags = MENU_APPLY_NAME;
    record.name = name;
    callService(hostnames::CLIST_MODIFY_MENU_ITEM, static_cast<WParam>(item), reinterpret_cast<LParam>(&record));
}
