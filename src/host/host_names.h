// Every host service, event and companion service Kestrine names, in one
// place. The host and companions are reached only by these names.
#pragma once

namespace hostnames {

// Host interfaces.
constexpr const char GET_MMI[] = "Miranda/System/GetMMI";
// The interface services fill a table of function pointers that the caller supplies, with its
// cbSize set beforehand so the host knows which layout is expected.
constexpr const char GET_LI[] = "Miranda/System/GetLI";
constexpr const char GET_UTFI[] = "Miranda/System/GetUTFI";
constexpr const char THREAD_FORK[] = "Miranda/Thread/Fork";

// Host events.
constexpr const char EV_MODULES_LOADED[] = "Miranda/System/ModulesLoaded";
constexpr const char EV_PRE_BUILD_CONTACT_MENU[] = "CList/PreBuildContactMenu";
constexpr const char EV_SETTING_CHANGED[] = "DB/Contact/SettingChanged";
constexpr const char EV_CONTACT_ADDED[] = "DB/Contact/Added";
constexpr const char EV_PROTO_ACK[] = "Proto/Ack";
constexpr const char EV_PRE_SHUTDOWN[] = "Miranda/System/PShutdown";
constexpr const char EV_OPT_INITIALISE[] = "Opt/Initialise";
constexpr const char EV_PRE_BUILD_MAIN_MENU[] = "CList/PreBuildMainMenu";

// Contact database.
constexpr const char DB_GET_SETTING[] = "DB/Contact/GetSetting";
constexpr const char DB_GET_SETTING_STR[] = "DB/Contact/GetSettingStr";
// Counterpart of a successful read: text in the variant was allocated by the host and has to be
// released here, once.
constexpr const char DB_FREE_VARIANT[] = "DB/Contact/FreeVariant";
constexpr const char DB_WRITE_SETTING[] = "DB/Contact/WriteSetting";
constexpr const char DB_DELETE_SETTING[] = "DB/Contact/DeleteSetting";
// Takes module and setting as one string, which residentName builds: the key "X_LastStatus"
// becomes "Kestrine/X_LastStatus". A resident setting stays in memory and isn't written to the
// profile.
constexpr const char DB_SET_RESIDENT[] = "DB/SetSettingResident";
constexpr const char DB_FIND_FIRST[] = "DB/Contact/FindFirst";
// Continues from the handle the previous call gave; 0 ends the walk.
constexpr const char DB_FIND_NEXT[] = "DB/Contact/FindNext";
constexpr const char DB_GET_PROFILE_PATH[] = "DB/GetProfilePath";
constexpr const char DB_TIMESTAMP_TO_STRING[] = "DB/Time/TimestampToStringT";

// Protocols and contact list.
constexpr const char PROTO_ENUM[] = "Proto/EnumProtocols";
constexpr const char PROTO_GET_CONTACT_BASE[] = "Proto/GetContactBaseProto";
// The names with a leading slash are suffixes, put behind a protocol's module name: protocol "P"
// is asked through "P/GetCaps". On their own they name no service.
constexpr const char PS_GET_CAPS[] = "/GetCaps";
constexpr const char PS_GET_STATUS[] = "/GetStatus";
constexpr const char PS_GET_NAME[] = "/GetName";
constexpr const char PS_SET_LISTENING_TO[] = "/SetListeningTo";
constexpr const char PS_GET_XSTATUS[] = "/GetXStatus";
constexpr const char CLIST_ADD_CONTACT_MENU_ITEM[] = "CList/AddContactMenuItem";
// Takes the same record as the contact menu's; not every host has it.
constexpr const char CLIST_ADD_MAIN_MENU_ITEM[] = "CList/AddMainMenuItem";
// Works on the handle that adding the item returned, so that handle has to be kept.
constexpr const char CLIST_MODIFY_MENU_ITEM[] = "CList/ModifyMenuItem";
constexpr const char CLIST_GET_DISPLAY_NAME[] = "CList/GetContactDisplayName";
constexpr const char CLIST_GET_STATUS_DESCRIPTION[] = "CList/GetStatusModeDescription";

// Translation, skin, options, windows.
constexpr const char LANG_TRANSLATE_STRING[] = "LangPack/TranslateString";
constexpr const char LANG_TRANSLATE_DIALOG[] = "LangPack/TranslateDialog";
constexpr const char SOUND_ADD[] = "Skin/Sounds/AddNew";
constexpr const char SOUND_PLAY[] = "Skin/Sounds/Play";
constexpr const char ICON_RELEASE[] = "Skin2/Icons/ReleaseIcon";
constexpr const char OPT_ADD_PAGE[] = "Opt/AddPage";
constexpr const char HISTORY_SHOW[] = "History/ShowContactHistory";
constexpr const char MESSAGE_SEND_COMMAND[] = "SRMsg/SendCommand";

// Companions.
constexpr const char HE_REGISTER[] = "HistoryEvents/Register";
constexpr const char HE_ADD_TO_HISTORY[] = "HistoryEvents/AddToHistory";
constexpr const char HE_IS_ENABLED_TEMPLATE[] = "HistoryEvents/IsEnabledTemplate";
constexpr const char HE_GET_ICON[] = "HistoryEvents/GetIcon";
constexpr const char POPUP_ADD_WIDE[] = "PopUp/AddPopUpW";
// The narrow popup has a service and record of its own; a wide record can't be passed here.
constexpr const char POPUP_ADD_NARROW[] = "PopUp/AddPopUpEx";
constexpr const char POPUP_GET_PLUGIN_DATA[] = "PopUp/GetPluginData";
constexpr const char SPEAK_REGISTER[] = "Speak/Register";
constexpr const char SPEAK_SAY_EX[] = "Speak/SayEx";
constexpr const char SPEAK_SAY_WIDE[] = "Speak/SayW";
constexpr const char SPEAK_SAY[] = "Speak/Say";
constexpr const char VARS_FORMAT_STRING_EX[] = "Vars/FormatStringEx";
constexpr const char VARS_FORMAT_STRING[] = "Vars/FormatString";
// Text returned by the formatting services goes back through this one, not through the host's
// free.
constexpr const char VARS_FREE_MEMORY[] = "Vars/FreeMemory";
constexpr const char META_GET_META[] = "MetaContacts/GetMeta";
constexpr const char META_GET_MOST_ONLINE[] = "MetaContacts/GetMostOnline";
constexpr const char META_GET_NUM_CONTACTS[] = "MetaContacts/GetNumContacts";
constexpr const char FINGERPRINT_SAME_CLIENTS[] = "Fingerprint/SameClients";
constexpr const char UPDATER_REGISTER[] = "Update/Register";
constexpr const char DBEDITOR_REGISTER_MODULE[] = "DBEditorpp/RegisterSingleModule";

}  // namespace hostnames
