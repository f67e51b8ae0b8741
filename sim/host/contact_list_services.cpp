// The contact list: display names, the contact menu's and the main menu's
// items, and status descriptions.
#include "host/host_names.h"
#include "host/kept_texts.h"
#include "host/sim_host.h"
#include "host/statuses.h"
#include "text_convert.h"

#include <map>
#include <mutex>

// Registers the services through which callers fetch display names and status texts and add or
// change menu items. Each handler casts its integer parameters back to a handle, flags or a
// record, and the menu handlers then leave the work to the host object. The handlers capture a
// bare pointer to the host, so it must outlive their registration. Fallback texts come from
// keptText, so their pointers stay valid after the call.
void installContactListServices(SimHost& host)
{
    SimHost* h = &host;
    host.services.create(hostnames::CLIST_GET_DISPLAY_NAME, [h](WParam w, LParam l) -> intptr_t {
        auto contact = reinterpret_cast<ContactHandle>(w);
        const bool wide = (l & CLIST_TEXT_WIDE) != 0;
        const void* name = h->displayNameText(contact, wide);
        if (!name) name = keptText(contact ? "(Unknown Contact)" : "Me", wide);  // as the host names the unnamed
        return reinterpret_cast<intptr_t>(name);
    });
    host.services.create(hostnames::CLIST_GET_STATUS_DESCRIPTION, [](WParam w, LParam l) -> intptr_t {
        const char* name = hostStatusName(static_cast<int>(w));
        return reinterpret_cast<intptr_t>(keptText(name ? name : "Unknown", (l & CLIST_TEXT_WIDE) != 0));
    });
    host.services.create(hostnames::CLIST_ADD_CONTACT_MENU_ITEM, [h](WParam, LParam l) -> intptr_t {
        auto* record = reinterpret_cast<MenuItemRecord*>(l);
        // A record whose cbSize differs from the struct size built here is refused before another
        // field is read.
        if (!record || record->cbSize != static_cast<int>(sizeof(MenuItemRecord))) return 0;
        return h->addMenuItem(*record);
    });
    // The main menu takes the same record; its items are chosen without a contact.
    host.services.create(hostnames::CLIST_ADD_MAIN_MENU_ITEM, [h](WParam, LParam l) -> intptr_t {
        auto* record = reinterpret_cast<MenuItemRecord*>(l);
        if (!record || record->cbSize != static_cast<int>(sizeof(MenuItemRecord))) return 0;
        return h->addMenuItem(*record, true);
    });
    host.services.create(hostnames::CLIST_MODIFY_MENU_ITEM, [h](WParam w, LParam l) -> intptr_t {
        auto* record = reinterpret_cast<MenuItemRecord*>(l);
        if (!record || record->cbSize != static_cast<int>(sizeof(MenuItemRecord))) return 1;
        // Here 0 means success and 1 a bad record or a refused change, whereas the services that
        // add items answer a bad record with 0.
        return h->modifyMenuItem(static_cast<intptr_t>(w), *record) ? 0 : 1;
    });
}
