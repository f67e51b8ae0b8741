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

void showMenuItem(intptr_t item, bool shown)
{
    MenuItemRecord record = emptyRecord();
    record.flags = shown ? MENU_APPLY_FLAGS : MENU_APPLY_FLAGS | MENU_FLAG_HIDDEN;
    callService(hostnames::CLIST_MODIFY_MENU_ITEM, static_cast<WParam>(item), reinterpret_cast<LParam>(&record));
}
