// The host's binary interface as Kestrine sees it: the link table, the
// interfaces fetched at load, the database records and the plug-in records.
// Layouts the host leaves open are fixed here, in one place, so that they can
// be aligned with the host's published interface without touching callers.
#pragma once

#include "host/statuses.h"  // the status numbers the records carry

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define HOSTAPI __cdecl
// Window and dialog procedures, the plug-in's and the companions' alike, have
// the system's callback convention.
#define HOSTAPI_WINDOW __stdcall
#else
#define HOSTAPI
#define HOSTAPI_WINDOW
#endif

// Checks a record's size where the host fixes it; pointers are 32 bits there.
#if UINTPTR_MAX == 0xFFFFFFFFu
#define HOST_RECORD_SIZE(type, size) static_assert(sizeof(type) == (size), #type " must be " #size " bytes")
#else
#define HOST_RECORD_SIZE(type, size) static_assert(true, "")
#endif

using WParam = uintptr_t;
using LParam = intptr_t;
using ContactHandle = void*;  // opaque; null addresses the plug-in-wide settings
using HookHandle = void*;
using ServiceHandle = void*;

extern "C" {

// What the host answers for a call of a service that does not exist (or has
// gone away since it was asked for): never a usable pointer.
#define HOST_SERVICE_NOT_FOUND (static_cast<intptr_t>(static_cast<uint32_t>(0x80000000u)))

typedef int(HOSTAPI* EventHookFn)(WParam, LParam);
typedef intptr_t(HOSTAPI* ServiceParamFn)(WParam, LParam, LParam extra);
typedef void(HOSTAPI* ThreadFn)(void* arg);

// The link table handed to Load; kept for the plug-in's lifetime.
struct PluginLink {
    HookHandle(HOSTAPI* hookEvent)(const char* event, EventHookFn hook);
    int(HOSTAPI* unhookEvent)(HookHandle hook);
    intptr_t(HOSTAPI* callService)(const char* service, WParam wParam, LParam lParam);
    int(HOSTAPI* serviceExists)(const char* service);  // nonzero: exists
    ServiceHandle(HOSTAPI* createServiceParam)(const char* service, ServiceParamFn fn, LParam extra);
};

// "Miranda/System/GetMMI". Every block exchanged with the host goes through it.
// The formatting functions write at most `count` units including the
// terminator, always terminate, and return the length written or -1 when the
// text was cut. Inside wide formats "%s" is a wide text and "%S" a narrow one;
// inside narrow formats the other way round.
struct MemoryManagerInterface {
    int cbSize;  // 60
    void*(HOSTAPI* alloc)(size_t size);
    void*(HOSTAPI* realloc)(void* block, size_t size);
    void(HOSTAPI* free)(void* block);
    void*(HOSTAPI* calloc)(size_t size);
    char*(HOSTAPI* strdup)(const char* text);
    char16_t*(HOSTAPI* wstrdup)(const char16_t* text);
    int(HOSTAPI* snprintf)(char* out, size_t count, const char* format, ...);
    int(HOSTAPI* snwprintf)(char16_t* out, size_t count, const char16_t* format, ...);
    int(HOSTAPI* vsnprintf)(char* out, size_t count, const char* format, va_list args);
    int(HOSTAPI* vsnwprintf)(char16_t* out, size_t count, const char16_t* format, va_list args);
    char16_t*(HOSTAPI* a2uCodePage)(int codePage, const char* text);  // new block
    char16_t*(HOSTAPI* a2u)(const char* text);                        // ANSI code page
    char*(HOSTAPI* u2aCodePage)(int codePage, const char16_t* text);
    char*(HOSTAPI* u2a)(const char16_t* text);
};

typedef int(HOSTAPI* SortFn)(const void* a, const void* b);

// A sorted pointer list owned by the host's list interface.
struct SortedList {
    void** items;
    int realCount;
    int limit;      // capacity
    int increment;  // growth step
    SortFn sortFunc;
};

// "Miranda/System/GetLI".
struct ListInterface {
    int cbSize;  // 40
    SortedList*(HOSTAPI* create)(int increment, SortFn sortFunc);
    void(HOSTAPI* destroy)(SortedList* list);  // frees the list, not the items
    void*(HOSTAPI* find)(SortedList* list, void* probe);
    // 1 and the item's index when found; 0 and the insertion index otherwise.
    int(HOSTAPI* getIndex)(SortedList* list, void* probe, int* index);
    int(HOSTAPI* insertAt)(SortedList* list, void* item, int index);
    int(HOSTAPI* removeAt)(SortedList* list, int index);
    int(HOSTAPI* indexOf)(SortedList* list, void* item);  // by address; -1 if absent
    // Inserts after every item that does not sort after it; the index or -1.
    int(HOSTAPI* insertSorted)(SortedList* list, void* item);
    int(HOSTAPI* removeItem)(SortedList* list, void* item);  // by address
};

// "Miranda/System/GetUTFI". Fetched at load, not used.
struct UtfInterface {
    int cbSize;  // 28
    char*(HOSTAPI* decode)(char* text, char16_t** wide);
    char*(HOSTAPI* decodeCodePage)(char* text, int codePage, char16_t** wide);
    char16_t*(HOSTAPI* decodeW)(const char* text);
    char*(HOSTAPI* encode)(const char* text);
    char*(HOSTAPI* encodeCodePage)(int codePage, const char* text);
    char*(HOSTAPI* encodeW)(const char16_t* text);
};

enum SettingType : uint8_t {
    SETTING_DELETED = 0,
    SETTING_BYTE = 1,
    SETTING_WORD = 2,
    SETTING_DWORD = 4,
    SETTING_WIDE = 252,
    SETTING_UTF8 = 253,
    SETTING_BLOB = 254,
    SETTING_ANSI = 255,
};

// The blob form of a setting value (SETTING_BLOB).
struct SettingBlob {
    uint16_t cpbVal;  // length in bytes
    uint8_t* pbVal;
};

// A typed database value. Texts and blobs read from the host belong to the
// host until "DB/Contact/FreeVariant" gives them back.
struct SettingValue {
    uint8_t type;  // SettingType
    union {
        uint8_t bVal;
        uint16_t wVal;
        uint32_t dVal;
        char* pszVal;        // 253, 255
        char16_t* pwszVal;   // 252
        SettingBlob blob;    // 254
    };
};
HOST_RECORD_SIZE(SettingValue, 12);

// "DB/Contact/GetSetting", "DB/Contact/GetSettingStr": wParam contact.
struct SettingRead {
    const char* module;
    const char* setting;
    SettingValue* value;  // "GetSettingStr" reads value->type as the wanted form
};
HOST_RECORD_SIZE(SettingRead, 12);

// "DB/Contact/WriteSetting" (wParam contact) and the second argument of the
// "DB/Contact/SettingChanged" event. A deletion carries type SETTING_DELETED.
struct SettingWrite {
    const char* module;
    const char* setting;
    SettingValue value;
};
HOST_RECORD_SIZE(SettingWrite, 20);

// "DB/Contact/DeleteSetting": wParam contact.
struct SettingName {
    const char* module;
    const char* setting;
};

enum : int { PROTOTYPE_PROTOCOL = 1000 };

// One entry of "Proto/EnumProtocols" (wParam int* count, lParam ProtocolDescriptor*** list).
struct ProtocolDescriptor {
    int cbSize;  // 12
    char* name;  // internal name, also the protocol's database module
    int type;    // PROTOTYPE_PROTOCOL for a real protocol
};
HOST_RECORD_SIZE(ProtocolDescriptor, 12);

enum : int { ACKTYPE_STATUS = 12, ACKRESULT_SUCCESS = 0 };

// Second argument of the "Proto/Ack" event.
struct AckRecord {
    int cbSize;  // 28
    const char* module;
    ContactHandle contact;
    int type;
    int result;
    intptr_t process;  // for a status acknowledgement: the old status
    LParam lParam;     // for a status acknowledgement: the new status
};
HOST_RECORD_SIZE(AckRecord, 28);

struct Uuid {
    uint32_t a;
    uint16_t b, c;
    uint8_t d[8];
};
static_assert(sizeof(Uuid) == 16, "a UUID is 16 bytes");

enum : uint32_t { PLUGIN_UNICODE_AWARE = 1 };

// The plug-in information record; 40 bytes through MirandaPluginInfo, 56
// (with the UUID) through MirandaPluginInfoEx.
struct PluginInfo {
    int cbSize;
    const char* shortName;
    uint32_t version;  // four 8-bit parts, most significant first
    const char* description;
    const char* author;
    const char* authorEmail;
    const char* copyright;
    const char* homepage;
    uint32_t flags;
    int replacesDefaultModule;
    Uuid uuid;
};
HOST_RECORD_SIZE(PluginInfo, 56);
enum : int { PLUGIN_INFO_SIZE = 40, PLUGIN_INFO_EX_SIZE = 56 };

// "Update/Register": thirteen 32-bit fields.
struct UpdaterRecord {
    int cbSize;  // 52
    const char* componentName;
    const char* firstUrl;
    const char* firstPrefix;
    int firstPrefixLength;
    const char* registrationText;
    const char* versionPageUrl;
    const char* versionPrefix;
    int versionPrefixLength;
    const char* downloadUrl;
    const char* version;
    int versionLength;
    const char* changelogUrl;
};
HOST_RECORD_SIZE(UpdaterRecord, 52);

// "CList/AddContactMenuItem" and "CList/ModifyMenuItem".
struct MenuItemRecord {
    int cbSize;  // 40
    const char* name;
    uint32_t flags;
    int position;
    void* icon;
    const char* service;
    intptr_t popupParent;  // -1: the menu's root
    int popupPosition;
    uint32_t hotKey;
    const char* contactOwner;
};
HOST_RECORD_SIZE(MenuItemRecord, 40);
// The item's flags: 2 shows a check mark beside it, 4 hides it. In a modify
// call the apply-flags bit says the flags are to be replaced by the others,
// the apply-name bit that the name is to be replaced by the record's.
enum : uint32_t {
    MENU_FLAG_CHECKED = 2,
    MENU_FLAG_HIDDEN = 4,
    MENU_APPLY_FLAGS = 0x40000000,
    MENU_APPLY_NAME = 0x80000000,
};

// "DB/Time/TimestampToStringT" (wParam: seconds since 1970, UTC).
struct TimestampRecord {
    const char16_t* format;  // "d" the date, "s" the time, "t" the time without seconds
    char16_t* out;
    int size;  // characters
};
HOST_RECORD_SIZE(TimestampRecord, 12);

// "LangPack/TranslateString" wParam: ask for a wide result.
enum : WParam { TRANSLATE_WIDE = 4096 };
// "CList/GetContactDisplayName" and "CList/GetStatusModeDescription" lParam:
// a wide or a narrow text.
enum : LParam { CLIST_TEXT_NARROW = 0, CLIST_TEXT_WIDE = 2 };


// An options page's dialog procedure: window, message, wParam, lParam, as
// the system's dialog manager calls it. A Win32 dialog procedure is cast to it.
typedef intptr_t(HOSTAPI_WINDOW* PageDialogProc)(void* window, uint32_t message, WParam wParam, LParam lParam);

// "Opt/AddPage": wParam the opaque value the host passed with "Opt/Initialise".
// The narrow texts and the list of controls must live for the call only.
struct OptionsPageRecord {
    int cbSize;  // 64
    int position;
    const char* title;         // narrow
    PageDialogProc dialogProc;
    const char* dialogTemplate;  // a resource number in the low word (as MAKEINTRESOURCEA gives), or a name
    void* instance;              // module holding the template
    void* icon;
    const char* group;  // narrow; null: top level
    int groupPosition;
    void* groupIcon;
    uint32_t flags;
    int simpleBottomControl;  // in simple mode the page is cut below this control; 0: none
    int simpleRightControl;   // the same to the right
    const int* expertOnlyControls;
    int expertOnlyCount;
    const char* tab;  // narrow; null: the page is not a tab
};
HOST_RECORD_SIZE(OptionsPageRecord, 64);

// "LangPack/TranslateDialog": lParam the record. Translates the dialog's
// title and the texts of its controls, leaving out the listed ones.
struct TranslateDialogRecord {
    int cbSize;  // 16
    uint32_t flags;
    void* window;                 // the dialog
    const int* skippedControls;   // control identifiers ending with 0; null: none
};
HOST_RECORD_SIZE(TranslateDialogRecord, 16);

}  // extern "C"
