// The table of what the services take as their parameters
// (service_parameters.h), one row per service, grouped as the host's
// installers make them.
#include "host/service_parameters.h"

#include "host/host_names.h"
#include "host/recent_changes_services.h"

#include <cstring>
#include <iterator>

namespace {

// Short names for the two kinds, so that a row below reads as the service, what its wParam is,
// then what its lParam is.
constexpr ServiceParameter VALUE = PARAMETER_VALUE;
constexpr ServiceParameter ADDRESS = PARAMETER_ADDRESS;

// A row's name must not be null, since the lookup reads its first character. Rows are searched
// from the top and the first match wins, so a second row for the same service would never be
// reached. A kind entered wrongly here still compiles: VALUE in place of ADDRESS tells a caller
// that a plain number will do where the service follows a pointer.
const ServiceParameters services[] = {
    // The database (database_services.cpp).
    {hostnames::DB_GET_SETTING, VALUE, ADDRESS},
    {hostnames::DB_GET_SETTING_STR, VALUE, ADDRESS},
    {hostnames::DB_FREE_VARIANT, VALUE, ADDRESS},
    {hostnames::DB_WRITE_SETTING, VALUE, ADDRESS},
    {hostnames::DB_DELETE_SETTING, VALUE, ADDRESS},
    {hostnames::DB_SET_RESIDENT, VALUE, ADDRESS},
    {hostnames::DB_FIND_FIRST, VALUE, VALUE},
    {hostnames::DB_FIND_NEXT, VALUE, VALUE},
    {hostnames::DB_GET_PROFILE_PATH, VALUE, ADDRESS},
    {hostnames::DB_TIMESTAMP_TO_STRING, VALUE, ADDRESS},
    // Protocols (protocol_services.cpp).
    {hostnames::PROTO_ENUM, ADDRESS, ADDRESS},
    {hostnames::PROTO_GET_CONTACT_BASE, VALUE, VALUE},
    {hostnames::PS_GET_CAPS, VALUE, VALUE},
    {hostnames::PS_GET_STATUS, VALUE, VALUE},
    {hostnames::PS_GET_NAME, VALUE, ADDRESS},
    {hostnames::PS_GET_XSTATUS, VALUE, VALUE},
    {hostnames::PS_SET_LISTENING_TO, VALUE, ADDRESS},
    // The contact list (contact_list_services.cpp).
    {hostnames::CLIST_GET_DISPLAY_NAME, VALUE, VALUE},
    {hostnames::CLIST_GET_STATUS_DESCRIPTION, VALUE, VALUE},
    {hostnames::CLIST_ADD_CONTACT_MENU_ITEM, VALUE, ADDRESS},
    {hostnames::CLIST_ADD_MAIN_MENU_ITEM, VALUE, ADDRESS},
    {hostnames::CLIST_MODIFY_MENU_ITEM, VALUE, ADDRESS},
    // The system (system_services.cpp, window_services_*.cpp).
    {hostnames::GET_MMI, VALUE, ADDRESS},
    {hostnames::GET_LI, VALUE, ADDRESS},
    {hostnames::GET_UTFI, VALUE, ADDRESS},
    {hostnames::LANG_TRANSLATE_STRING, VALUE, ADDRESS},
    {hostnames::LANG_TRANSLATE_DIALOG, VALUE, ADDRESS},
    {hostnames::OPT_ADD_PAGE, VALUE, ADDRESS},
    {hostnames::THREAD_FORK, ADDRESS, ADDRESS},
    {hostnames::SOUND_ADD, VALUE, ADDRESS},
    {hostnames::SOUND_PLAY, VALUE, ADDRESS},
    {hostnames::ICON_RELEASE, VALUE, VALUE},
    {hostnames::HISTORY_SHOW, VALUE, VALUE},
    {hostnames::MESSAGE_SEND_COMMAND, VALUE, VALUE},
    // The companions (companions.cpp, popup_companion.cpp, speech_companion.cpp).
    {hostnames::HE_REGISTER, ADDRESS, VALUE},
    {hostnames::HE_ADD_TO_HISTORY, ADDRESS, VALUE},
    {hostnames::HE_IS_ENABLED_TEMPLATE, VALUE, VALUE},
    {hostnames::HE_GET_ICON, VALUE, VALUE},
    {hostnames::POPUP_ADD_WIDE, ADDRESS, VALUE},
    {hostnames::POPUP_ADD_NARROW, ADDRESS, VALUE},
    {hostnames::POPUP_GET_PLUGIN_DATA, VALUE, VALUE},  // a window handle, compared and never followed
    {hostnames::SPEAK_REGISTER, ADDRESS, VALUE},
    {hostnames::SPEAK_SAY_EX, ADDRESS, VALUE},
    {hostnames::SPEAK_SAY_WIDE, VALUE, ADDRESS},
    {hostnames::SPEAK_SAY, VALUE, ADDRESS},
    {hostnames::VARS_FORMAT_STRING_EX, ADDRESS, VALUE},
    {hostnames::VARS_FORMAT_STRING, ADDRESS, VALUE},
    {hostnames::VARS_FREE_MEMORY, ADDRESS, VALUE},
    {hostnames::META_GET_META, VALUE, VALUE},
    {hostnames::META_GET_MOST_ONLINE, VALUE, VALUE},
    {hostnames::META_GET_NUM_CONTACTS, VALUE, VALUE},
    {hostnames::FINGERPRINT_SAME_CLIENTS, ADDRESS, ADDRESS},
    {hostnames::UPDATER_REGISTER, VALUE, ADDRESS},
    {hostnames::DBEDITOR_REGISTER_MODULE, ADDRESS, VALUE},
    // The plug-in's own, as the host interface describes them.
    {kestrinenames::RECENT_CHANGES_OPEN, VALUE, VALUE},
    {kestrinenames::RECENT_CHANGES_SHOWN, VALUE, ADDRESS},
};

// Decides whether a row describes a service, comparing letter case exactly. The row's first
// character picks the rule: the whole name, or only its ending.
bool rowNames(const ServiceParameters& row, const std::string& name)
{
    if (row.name[0] != '/') return name == row.name;
    // A protocol's own service: its name, then the row's.
    const size_t length = std::strlen(row.name);
    // With the row "/GetName" (8 characters), "ICQ/GetName" (11) is compared from position 3 and
    // matches. The size must be strictly greater: that keeps the subtraction from wrapping round
    // on a shorter name, and turns down a bare "/GetName" with no protocol before it. What stands
    // before the ending is not checked.
    return name.size() > length && name.compare(name.size() - length, length, row.name) == 0;
}

}  // namespace

// Searches the table row by row. The result points into the static table, so it stays valid after
// the call and the caller must not free it.
const ServiceParameters* findServiceParameters(const std::string& name)
{
    // Iterating by reference matters: the address returned must be that of the table's row, not of
    // a loop copy.
    for (const ServiceParameters& row : services)
        if (rowNames(row, name)) return &row;
    return nullptr;
}

// The count is taken from the array itself, so it follows when rows are added or removed. The rows
// are lent, not copied.
ServiceParametersTable serviceParametersTable() { return {services, std::size(services)}; }
