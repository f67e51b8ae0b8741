// The contact list: display names, the contact menu's and the main menu's
// items, and status descriptions.
#include "host/host_names.h"
#include "host/sim_host.h"
#include "host/statuses.h"
#include "text_convert.h"

#include <map>
#include <mutex>

namespace {

// Texts handed out live as long as the process: the contact list owns them.
const void* keptText(const std::string& utf8, bool wide)
{
    static std::mutex mutex;
    static std::map<std::string, std::pair<std::string, std::u16string>> kept;
    std::lock_guard<std::mutex> guard(mutex);
    auto& entry = kept[utf8];
    if (entry.second.empty() && !utf8.empty()) {
        entry.second = simUtf8ToUtf16(utf8);
        entry.first = simWideToAnsi(entry.second);
    }
    return wide ? static_cast<const void*>(entry.second.c_str()) : static_cast<const void*>(entry.first.c_str());
}

}  // namespace

void installContactListServices(SimHost& host)
{
    SimHost* h = &host;
    host.services.create(hostnames::CLIST_GET_DISPLAY_NAME, [h](WParam w, LParam l) -> intptr_t {
        auto contact = reinterpret_cast<ContactHandle>(w);
        std::string name = h->displayName(contact);
        if (name.empty()) name = contact ? "(Unknown Contact)" : "Me";
        return reinterpret_cast<intptr_t>(keptText(name, (l & CLIST_TEXT_WIDE) != 0));
    });
    host.services.create(hostnames::CLIST_GET_STATUS_DESCRIPTION, [](WParam w, LParam l) -> intptr_t {
        const char* name = hostStatusName(static_cast<int>(w));
        return reinterpret_cast<intptr_t>(keptText(name ? name : "Unknown", (l & CLIST_TEXT_WIDE) != 0));
    });
    host.services.create(hostnames::CLIST_ADD_CONTACT_MENU_ITEM, [h](WParam, LParam l) -> intptr_t {
        auto* record = reinterpret_cast<MenuItemRecord*>(l);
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
        return h->modifyMenuItem(static_cast<intptr_t>(w), *record) ? 0 : 1;
    });
}
