// The resources compiled into kestrineW.dll: each options page created from
// its template as the host's options dialog creates it, every control checked
// against the page's layout table (place in dialog units, window class, text,
// the style bits its job needs), the icons and the version information.
//
// The tables give the numbers of the page layouts literally, not through the
// resource header, so that a wrong number there is caught too.
#include "host/host_api.h"
#include "kestrine_version.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Control kinds and what each must show of itself once created.

enum class Kind {
    // Each kind stands for a window class together with the style bits that tell it from others of
    // that class: group boxes, check boxes, radio buttons and push buttons are all "Button"
    // windows. traitsOf() gives both. A new kind needs a case there.
    GroupBox,
    Label,
    RightLabel,
    CentredLabel,
    AutoCheck,
    AutoRadioFirst,  // first button of its radio group
    AutoRadio,
    PushButton,
    Edit,        // bordered, auto horizontal scroll
    DigitsEdit,  // the same, digits only
    UpDown,
    ListView,
    DropList,
    ColourPicker,
    ContactList,
    Icon,
};

// A control fits when (its style & styleMask) == style, and likewise for the extended style. The
// wanted bits must therefore lie inside the mask, or no control could ever match. A bit in the
// mask but not in the wanted value must be clear, and a mask of 0 switches the comparison off.
struct KindTraits {
    const wchar_t* className;
    DWORD styleMask;  // the bits compared ...
    DWORD style;      // ... and their wanted values
    DWORD exStyleMask;
    DWORD exStyle;
};

// The low bits hold a number, not separate flags, so they are compared as a whole: an automatic
// check box is 3 and an automatic radio button 9, which share a bit.
constexpr DWORD BUTTON_TYPE = 0x000F;  // BS_TYPEMASK
constexpr DWORD STATIC_TYPE = 0x001F;  // SS_TYPEMASK
// Wider than what an edit box needs, so that a box turned multi-line, read-only or password by
// mistake fails.
constexpr DWORD EDIT_BITS = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER | ES_MULTILINE | ES_READONLY | ES_PASSWORD;
constexpr DWORD UPDOWN_BITS = 0x01FF;  // every UDS_ style bit
constexpr DWORD LIST_VIEW_BITS = LVS_TYPEMASK | LVS_SINGLESEL | LVS_SORTASCENDING | LVS_SORTDESCENDING |
                                 LVS_NOCOLUMNHEADER | LVS_EDITLABELS | LVS_OWNERDATA | WS_BORDER | WS_TABSTOP;
// The type takes two bits and a drop-down list has both set, so testing for one bit alone would
// also accept the other combo box types.
constexpr DWORD COMBO_BITS = 0x0003 /* CBS type */ | CBS_SORT | CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE |
                             WS_VSCROLL | WS_TABSTOP;
constexpr DWORD CONTACT_LIST_STYLE = 0x01F0;  // the host control's own style bits, as the page asks for them

KindTraits traitsOf(Kind kind)
{
    switch (kind) {
    // The tab stop is not in the mask here, so a group box passes with or without one.
    case Kind::GroupBox: return {L"Button", BUTTON_TYPE, BS_GROUPBOX, 0, 0};
    case Kind::Label: return {L"Static", STATIC_TYPE, SS_LEFT, 0, 0};
    case Kind::RightLabel: return {L"Static", STATIC_TYPE, SS_RIGHT, 0, 0};
    case Kind::CentredLabel: return {L"Static", STATIC_TYPE, SS_CENTER, 0, 0};
    case Kind::AutoCheck: return {L"Button", BUTTON_TYPE | WS_TABSTOP, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0};
    case Kind::AutoRadioFirst:
        return {L"Button", BUTTON_TYPE | WS_GROUP | WS_TABSTOP, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 0};
    // WS_GROUP is in the mask but not wanted: with it the button would begin a group of its own
    // and leave that of the first button. The tab stop is asked of the first button only.
    case Kind::AutoRadio: return {L"Button", BUTTON_TYPE | WS_GROUP, BS_AUTORADIOBUTTON, 0, 0};
    case Kind::PushButton: return {L"Button", BUTTON_TYPE | WS_TABSTOP, BS_PUSHBUTTON | WS_TABSTOP, 0, 0};
    // ES_NUMBER is in EDIT_BITS, so a plain box that takes digits only fails here, just as a
    // digits box without that bit fails in the next case.
    case Kind::Edit: return {L"Edit", EDIT_BITS, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0};
    case Kind::DigitsEdit: return {L"Edit", EDIT_BITS, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, 0, 0};
    case Kind::UpDown:
        // The mask covers the remaining up-down styles too, so wrapping, horizontal arrows, left
        // alignment and automatic choice of the buddy must all be absent.
        return {L"msctls_updown32", UPDOWN_BITS,
                UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_HOTTRACK | UDS_NOTHOUSANDS | UDS_SETBUDDYINT, 0, 0};
    case Kind::ListView:
        // Report view without a header, sorted upwards, one selection at a time; editable labels,
        // a virtual list and the other sort order are in the mask and so are refused.
        return {L"SysListView32", LIST_VIEW_BITS,
                LVS_REPORT | LVS_SINGLESEL | LVS_SORTASCENDING | LVS_NOCOLUMNHEADER | WS_BORDER | WS_TABSTOP, 0, 0};
    case Kind::DropList:
        return {L"ComboBox", COMBO_BITS, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 0};
    case Kind::ColourPicker: return {L"ColourPicker", WS_TABSTOP, WS_TABSTOP, 0, 0};
    case Kind::ContactList:
        // The low word of a style belongs to the window class, so all sixteen bits are compared
        // and an extra one fails. The client edge is an extended style; this is the only kind that
        // checks any.
        return {L"CListControl", 0xFFFF | WS_TABSTOP, CONTACT_LIST_STYLE | WS_TABSTOP, WS_EX_CLIENTEDGE,
                WS_EX_CLIENTEDGE};
    case Kind::Icon: return {L"Static", STATIC_TYPE, SS_ICON, 0, 0};
    }
    // Reached only by a value outside the enumeration. The name matches no class in the templates,
    // so such a row fails its class check.
    return {L"?", 0, 0, 0, 0};
}

// A row is matched with a control by its position in the table, not by its number. That is how the
// labels that share the number -1 are checked too, and why a row has to stand where its control
// stands in the template.
struct ControlRow {
    int id;  // -1: none
    Kind kind;
    const wchar_t* text;
    int x, y, width, height;  // dialog units
};

// One test parameter: the page's resource number and size, and the rows both layout tests walk
// through. The name serves only to label the test.
struct DialogCase {
    const char* name;
    int id;
    int width, height;  // dialog units
    std::vector<ControlRow> controls;  // in template order
};

// Found by GoogleTest when it prints the parameter of a test; without it the message would show
// the raw bytes of the struct.
void PrintTo(const DialogCase& page, std::ostream* out)
{
    *out << "dialog " << page.id;
}

// ---------------------------------------------------------------------------
// The page layouts.

const std::vector<ControlRow> GENERAL_TOP = {
    {-1, Kind::GroupBox, L" Track ", 3, 3, 308, 46},
    {1070, Kind::Label, L"Wait", 12, 17, 30, 10},
    {1080, Kind::DigitsEdit, L"", 42, 15, 36, 13},
    {1081, Kind::UpDown, L"", 59, 18, 10, 14},
    {-1, Kind::Label, L"s before notifying (to avoid duplications)", 83, 17, 222, 10},
    {1078, Kind::AutoCheck, L"Don't notify on protocol connection", 12, 32, 293, 11},
    {1066, Kind::GroupBox, L" Protocols ", 3, 52, 308, 64},
    {1067, Kind::Label, L"Enable tracking for these protocols:", 14, 65, 291, 11},
    {1041, Kind::ListView, L"", 13, 77, 158, 33},
    {1090, Kind::AutoCheck, L"Track only while the contact is online", 178, 77, 127, 30},
};

// The first list is taken by value and extended, so the shared GENERAL_TOP stays as it is for the
// second page that uses it.
std::vector<ControlRow> joined(std::vector<ControlRow> first, const std::vector<ControlRow>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The calm notifications page: a row per status in the quiet sets (the
// page names the statuses), and a row per tracked type in the grid.
std::vector<ControlRow> calmControls()
{
    // Built in template order: the heading, the eight status rows, the middle groups, then the
    // seven type rows. Moving a block moves every later row against the wrong control.
    std::vector<ControlRow> rows = {
        {3000, Kind::GroupBox, L" Quiet while busy ", 3, 3, 150, 103},
        {3001, Kind::Label, L"Hold back while my status is:", 9, 13, 140, 8},
        {3002, Kind::CentredLabel, L"Popups", 76, 22, 26, 8},
        {3003, Kind::CentredLabel, L"Sounds", 101, 22, 26, 8},
        {3004, Kind::CentredLabel, L"Speech", 126, 22, 26, 8},
    };
    for (int s = 0; s < 8; ++s) {
        // Rows are 9 units apart: the first is at 31 and the last at 31 + 9 * 7 = 94, ending at
        // 102, inside the group box that ends at 3 + 103 = 106.
        const int y = 31 + 9 * s;
        // The numbers run down the columns while the template goes across the rows, so row 2
        // consists of 3007, 3015, 3023 and 3031. The label's text is empty because the page fills
        // it in at run time.
        rows.push_back({3005 + s, Kind::Label, L"", 9, y, 66, 8});
        rows.push_back({3013 + s, Kind::AutoCheck, L"", 85, y, 10, 8});
        rows.push_back({3021 + s, Kind::AutoCheck, L"", 110, y, 10, 8});
        rows.push_back({3029 + s, Kind::AutoCheck, L"", 135, y, 10, 8});
    }
    const std::vector<ControlRow> middle = {
        // Each sentence one control, with its number beside it.
        {3037, Kind::GroupBox, L" Bursts ", 158, 3, 153, 55},
        {3038, Kind::Label, L"Sum up more than this many of one type (0: off):", 165, 12, 103, 16},
        {3039, Kind::DigitsEdit, L"", 270, 13, 30, 12},
        {3040, Kind::UpDown, L"", 300, 13, 10, 12},
        {3042, Kind::Label, L"Seconds in which they count as one burst:", 165, 28, 103, 16},
        {3043, Kind::DigitsEdit, L"", 270, 29, 30, 12},
        {3044, Kind::UpDown, L"", 300, 29, 10, 12},
        {3046, Kind::RightLabel, L"Text:", 163, 46, 28, 8},
        {3047, Kind::Edit, L"", 194, 44, 111, 12},
        {3048, Kind::GroupBox, L" When I am back ", 158, 61, 153, 48},
        {3049, Kind::AutoCheck, L"Tell me what was held once I am back", 165, 70, 140, 18},
        {3050, Kind::RightLabel, L"Text:", 163, 91, 28, 8},
        {3051, Kind::Edit, L"", 194, 89, 111, 12},
        {3052, Kind::GroupBox, L" Flapping contacts ", 3, 112, 308, 106},
        {3053, Kind::Label, L"At most once per contact every so many minutes (0: off), then one summary:", 9, 121, 298, 8},
        {3054, Kind::Label, L"Minutes", 72, 130, 34, 8},
        {3055, Kind::Label, L"Summary text", 112, 130, 150, 8},
    };
    rows.insert(rows.end(), middle.begin(), middle.end());
    const wchar_t* const types[] = {L"Client", L"Listening", L"Nickname", L"Status", L"Status Message", L"X-Status",
                                    L"X-Status Message"};
    for (int t = 0; t < 7; ++t) {
        // Rows are 11 units apart: the last is at 139 + 11 * 6 = 205 and ends at 216, just inside
        // the group box that ends at 112 + 106 = 218. The label sits 2 units lower, which centres
        // its 8 units roughly on the 11 of the boxes.
        const int y = 139 + 11 * t;
        rows.push_back({3056 + t, Kind::Label, types[t], 9, y + 2, 61, 8});
        rows.push_back({3063 + t, Kind::DigitsEdit, L"", 72, y, 26, 11});
        rows.push_back({3070 + t, Kind::UpDown, L"", 98, y, 10, 11});
        rows.push_back({3077 + t, Kind::Edit, L"", 112, y, 192, 11});
    }
    return rows;
}

// Filled at program start from GENERAL_TOP and calmControls(); GENERAL_TOP has to stay above it,
// since objects of one source file are initialised in the order they are written. The pages come
// in pairs: the "removable" one has an additional check box and template for removal, and what
// follows these sits 30 units lower, as with the colours group at 80 instead of 50. The preview
// button stays at 223 on both.
const DialogCase DIALOGS[] = {
    {"General_removable", 121, 314, 218,
     joined(GENERAL_TOP,
            {
                {1064, Kind::GroupBox, L" Log to file ", 3, 120, 308, 96},
                {1069, Kind::RightLabel, L"Filename:", 11, 136, 55, 10},
                {1060, Kind::Edit, L"", 72, 135, 215, 13},
                {1077, Kind::PushButton, L"...", 290, 135, 14, 13},
                {1075, Kind::AutoCheck, L"Log when contacts change their %s", 12, 153, 293, 11},
                {1065, Kind::RightLabel, L"Template:", 11, 166, 55, 10},
                {1058, Kind::Edit, L"", 72, 165, 232, 13},
                {1076, Kind::AutoCheck, L"Log when contacts remove their %s", 12, 182, 293, 11},
                {1068, Kind::RightLabel, L"Template:", 11, 196, 55, 10},
                {1059, Kind::Edit, L"", 72, 195, 232, 13},
            })},
    {"General", 119, 314, 187,
     joined(GENERAL_TOP,
            {
                {1064, Kind::GroupBox, L" Log to file ", 3, 120, 308, 65},
                {1069, Kind::RightLabel, L"Filename:", 11, 136, 55, 10},
                {1060, Kind::Edit, L"", 72, 135, 215, 13},
                {1077, Kind::PushButton, L"...", 290, 135, 14, 13},
                {1075, Kind::AutoCheck, L"Log when contacts change their %s", 12, 153, 293, 11},
                {1065, Kind::RightLabel, L"Template:", 11, 166, 55, 10},
                {1058, Kind::Edit, L"", 72, 165, 232, 13},
            })},
    {"Popups_removable",
     120,
     314,
     240,
     {
         {1063, Kind::GroupBox, L" Tracking ", 3, 3, 308, 73},
         {1075, Kind::AutoCheck, L"Show when contacts change their %s", 12, 15, 291, 11},
         {1064, Kind::RightLabel, L"Template:", 11, 28, 55, 10},
         {1058, Kind::Edit, L"", 72, 27, 233, 13},
         {1076, Kind::AutoCheck, L"Show when contacts remove their %s", 12, 44, 291, 11},
         {1065, Kind::RightLabel, L"Template:", 11, 58, 55, 10},
         {1059, Kind::Edit, L"", 72, 57, 233, 13},
         {1068, Kind::GroupBox, L" Colours ", 3, 80, 158, 75},
         {1004, Kind::ColourPicker, L"", 11, 92, 35, 14},
         {1069, Kind::Label, L"Background colour", 55, 96, 100, 8},
         {1005, Kind::ColourPicker, L"", 11, 110, 35, 14},
         {1070, Kind::Label, L"Text colour", 55, 114, 100, 8},
         {1002, Kind::AutoCheck, L"Use Windows colours", 11, 129, 144, 10},
         {1003, Kind::AutoCheck, L"Use default colours", 11, 139, 144, 10},
         {1071, Kind::GroupBox, L" Delay ", 166, 80, 145, 75},
         {1007, Kind::AutoRadioFirst, L"From popup plugin", 175, 93, 122, 10},
         {1008, Kind::AutoRadio, L"Custom", 175, 107, 54, 10},
         {1009, Kind::AutoRadio, L"Permanent", 175, 121, 122, 10},
         {1001, Kind::DigitsEdit, L"", 233, 105, 31, 14},
         {1061, Kind::UpDown, L"", 268, 106, 11, 11},
         {1072, Kind::GroupBox, L" Actions ", 3, 158, 308, 46},
         {1073, Kind::RightLabel, L"On right click:", 11, 172, 80, 9},
         {1022, Kind::DropList, L"", 94, 170, 156, 60},
         {1074, Kind::RightLabel, L"On left click:", 11, 186, 80, 9},
         {1023, Kind::DropList, L"", 94, 186, 156, 60},
         {1006, Kind::PushButton, L"Preview", 131, 223, 50, 14},
     }},
    {"Popups",
     122,
     314,
     240,
     {
         {1063, Kind::GroupBox, L" Tracking ", 3, 3, 308, 43},
         {1075, Kind::AutoCheck, L"Show when contacts change their %s", 12, 15, 291, 11},
         {1064, Kind::RightLabel, L"Template:", 11, 28, 55, 10},
         {1058, Kind::Edit, L"", 72, 27, 233, 13},
         {1068, Kind::GroupBox, L" Colours ", 3, 50, 158, 75},
         {1004, Kind::ColourPicker, L"", 11, 62, 35, 14},
         {1069, Kind::Label, L"Background colour", 55, 66, 100, 8},
         {1005, Kind::ColourPicker, L"", 11, 80, 35, 14},
         {1070, Kind::Label, L"Text colour", 55, 84, 100, 8},
         {1002, Kind::AutoCheck, L"Use Windows colours", 11, 99, 144, 10},
         {1003, Kind::AutoCheck, L"Use default colours", 11, 109, 144, 10},
         {1071, Kind::GroupBox, L" Delay ", 166, 50, 145, 75},
         {1007, Kind::AutoRadioFirst, L"From popup plugin", 175, 63, 122, 10},
         {1008, Kind::AutoRadio, L"Custom", 175, 77, 54, 10},
         {1009, Kind::AutoRadio, L"Permanent", 175, 91, 122, 10},
         {1001, Kind::DigitsEdit, L"", 233, 75, 31, 14},
         {1061, Kind::UpDown, L"", 268, 76, 11, 11},
         {1072, Kind::GroupBox, L" Actions ", 3, 128, 308, 46},
         {1073, Kind::RightLabel, L"On right click:", 11, 142, 80, 9},
         {1022, Kind::DropList, L"", 94, 140, 156, 60},
         {1074, Kind::RightLabel, L"On left click:", 11, 156, 80, 9},
         {1023, Kind::DropList, L"", 94, 156, 156, 60},
         {1006, Kind::PushButton, L"Preview", 131, 223, 50, 14},
     }},
    {"Speak_removable",
     123,
     314,
     68,
     {
         {1075, Kind::AutoCheck, L"Announce when contacts change their %s", 12, 3, 295, 11},
         {1065, Kind::RightLabel, L"Template:", 11, 16, 55, 10},
         {1058, Kind::Edit, L"", 72, 15, 235, 13},
         {1076, Kind::AutoCheck, L"Announce when contacts remove their %s", 12, 32, 295, 11},
         {1068, Kind::RightLabel, L"Template:", 11, 46, 55, 10},
         {1059, Kind::Edit, L"", 72, 45, 235, 13},
     }},
    {"Speak",
     124,
     314,
     68,
     {
         {1075, Kind::AutoCheck, L"Announce when contacts change their %s", 12, 3, 295, 11},
         {1065, Kind::RightLabel, L"Template:", 11, 16, 55, 10},
         {1058, Kind::Edit, L"", 72, 15, 235, 13},
     }},
    {"Notifications",
     215,
     301,
     229,
     {
         {1079, Kind::ContactList, L"", 1, 8, 297, 143},
         {1061, Kind::Icon, L"", 1, 161, 20, 20},
         {-1, Kind::Label, L"Log to History", 19, 161, 279, 8},
         {1207, Kind::Icon, L"", 1, 173, 20, 20},
         {-1, Kind::Label, L"Log to File", 19, 173, 279, 8},
         {1204, Kind::Icon, L"", 1, 185, 20, 20},
         {-1, Kind::Label, L"Notify using Popups", 19, 185, 279, 8},
         {1205, Kind::Icon, L"", 1, 197, 20, 20},
         {-1, Kind::Label, L"Notify using Sounds", 19, 197, 279, 8},
         {1208, Kind::Icon, L"", 1, 209, 20, 20},
         {-1, Kind::Label, L"Notify using Speak plugin", 19, 209, 279, 8},
     }},
    {"Calm", 300, 314, 240, calmControls()},
};

// ---------------------------------------------------------------------------
// Helpers.

std::string narrow(const std::wstring& text)
{
    // Makes texts printable in messages and comparable with plain strings. A character outside
    // ASCII turns into one question mark, so the number of characters is kept.
    std::string out;
    for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::wstring classOf(HWND window)
{
    // Starts out zeroed, so a failed call yields an empty name, which matches no kind.
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return name;
}

std::wstring textOf(HWND window)
{
    // Holds 511 characters and the terminator; a longer text would come back cut.
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// A rectangle of dialog units in the dialog's pixels: each of x, y, width and
// height converted on its own, as the dialog manager places a control.
RECT pixelsOf(HWND dialog, int x, int y, int width, int height)
{
    // MapDialogRect scales left and right horizontally and top and bottom vertically, so width and
    // height can travel in right and bottom. Converting edges instead would round differently:
    // with a base width of 6 pixels, x = 3 and width = 3 become 5 and 5, whereas the edge at 6
    // becomes 9 and would leave a width of 4.
    RECT units = {x, y, width, height};
    MapDialogRect(dialog, &units);
    return units;  // left, top, then width and height in right and bottom
}

// An extended dialog template as the library holds it: the dialog's header
// and one entry per control, in template order.
struct ItemTemplate {
    // The fields are copied out of the resource. The number is kept signed, so that 0xFFFFFFFF in
    // the template equals the -1 of a table row.
    DWORD style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
    std::wstring className;
};

struct DialogTemplate {
    // Stays false when the resource is missing or has the older template format; the other fields
    // then mean nothing, so check this first.
    bool extended = false;
    DWORD style = 0;
    int cx = 0, cy = 0;
    int pointSize = 0;
    std::wstring typeface;
    std::vector<ItemTemplate> items;
};

// A name or an ordinal; the ordinals of the predefined control classes become their names.
const WORD* readNameOrOrdinal(const WORD* p, std::wstring* name)
{
    // The word 0xFFFF announces an ordinal in the next word; anything else is text up to a zero
    // word, and a lone zero is an empty name. So 0xFFFF, 0x0082 yields "Static" and moves on by
    // two words. The return value is the position after the field, and a null name just skips it.
    if (*p == 0xFFFF) {
        static const wchar_t* const predefined[] = {L"Button", L"Edit", L"Static", L"ListBox", L"ScrollBar", L"ComboBox"};
        // An ordinal outside the six predefined classes is written as "#" and its number, so a
        // failing test shows what it found.
        if (name) *name = p[1] >= 0x80 && p[1] <= 0x85 ? predefined[p[1] - 0x80] : L"#" + std::to_wstring(p[1]);
        return p + 2;
    }
    const WORD* start = p;
    while (*p) ++p;
    // wchar_t has 16 bits on Windows, the same as WORD, so the words can be read as characters and
    // their count is the length.
    if (name) name->assign(reinterpret_cast<const wchar_t*>(start), p - start);
    return p + 1;
}

const WORD* alignToDword(const WORD* p, const void* base)
{
    // Rounds up to the next multiple of 4, counted from the start of the template: an offset of 26
    // becomes (26 + 3) & ~3 = 28, and 28 stays 28.
    size_t offset = reinterpret_cast<const BYTE*>(p) - static_cast<const BYTE*>(base);
    return reinterpret_cast<const WORD*>(static_cast<const BYTE*>(base) + ((offset + 3) & ~size_t(3)));
}

// Walks the packed resource from front to back. The names in it vary in length, so the place of
// each later field is known only after the ones before it have been read; one field skipped
// wrongly shifts everything behind it.
DialogTemplate readTemplate(HMODULE module, int id)
{
    DialogTemplate dialog;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_DIALOG));
    if (!found) return dialog;
    // The memory belongs to the loaded module and is not freed by the caller. All that is needed
    // is copied, so the result does not depend on it.
    const WORD* base = static_cast<const WORD*>(LockResource(LoadResource(module, found)));
    // An older template starts directly with its style, so these two words tell the formats apart.
    if (!base || base[0] != 1 || base[1] != 0xFFFF) return dialog;  // dlgVer 1, signature 0xFFFF
    dialog.extended = true;
    // The position is only certain to be aligned to a word, so the value is copied byte by byte
    // instead of being read through a DWORD pointer.
    auto dword = [](const WORD* at) {
        DWORD value;
        std::memcpy(&value, at, sizeof value);
        return value;
    };
    // Counted in words: version and signature at 0 and 1, help number at 2, extended style at 4,
    // style at 6, number of controls at 8, x and y at 9 and 10, width and height at 11 and 12, and
    // from 13 on the fields of variable length.
    dialog.style = dword(base + 6);
    const int count = base[8];
    dialog.cx = static_cast<short>(base[11]);
    dialog.cy = static_cast<short>(base[12]);
    const WORD* p = readNameOrOrdinal(base + 13, nullptr);  // menu
    p = readNameOrOrdinal(p, nullptr);                       // window class
    p = readNameOrOrdinal(p, nullptr);                       // title
    // The font fields exist only with this style bit. Reading them regardless would take the first
    // control's bytes for a font.
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = p[0];
        // Three words, because italic and character set are one byte each and share the third.
        p += 3;  // point size, weight, italic and character set
        p = readNameOrOrdinal(p, &dialog.typeface);
    }
    for (int i = 0; i < count; ++i) {
        // Each entry begins on a 4-byte boundary, while the names before it can end on any word;
        // the first entry needs this as much as the later ones.
        p = alignToDword(p, base);
        ItemTemplate item;
        // Within an entry, counted in words: help number at 0, extended style at 2, style at 4,
        // the place from 6 to 9, the control's number at 10, its class from 12 on.
        item.exStyle = dword(p + 2);
        item.style = dword(p + 4);
        item.x = static_cast<short>(p[6]);
        item.y = static_cast<short>(p[7]);
        item.cx = static_cast<short>(p[8]);
        item.cy = static_cast<short>(p[9]);
        item.id = static_cast<int>(dword(p + 10));
        p = readNameOrOrdinal(p + 12, &item.className);
        p = readNameOrOrdinal(p, nullptr);  // title
        // The length of the creation data after the title, in bytes, hence the step through a byte
        // pointer; the alignment at the top of the loop then finds the next entry.
        const WORD extra = *p++;
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
        dialog.items.push_back(item);
    }
    return dialog;
}

bool sameClass(const std::wstring& a, const wchar_t* b)
{
    // Windows does not distinguish case in class names, so "BUTTON" and "Button" have to count as
    // the same class.
    return CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

INT_PTR CALLBACK quietDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    // True for WM_INITDIALOG lets the dialog manager set the focus itself; false for the rest
    // leaves the default handling in place. Nothing is filled in, so the controls still show the
    // template's own texts when they are compared.
    return message == WM_INITDIALOG;
}

LRESULT CALLBACK standInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The library, the host's window classes and a hidden parent, for all tests.

class DialogResources : public ::testing::Test {
protected:
    // Static, so a suite loads the library once for all its tests. DialogLayout inherits these
    // same variables and its suite runs the set-up again, so the tear-down has to leave them null
    // and empty.
    static HMODULE library;
    static HWND parent;
    static std::vector<std::wstring> registeredClasses;

    // Runs before the first test of a suite. The window classes must exist before a page is
    // created, since a dialog with a control of an unknown class is not created at all.
    static void SetUpTestSuite()
    {
        // The common controls (up-down, list view) exist once comctl32 is initialised.
        if (HMODULE comctl = LoadLibraryW(L"comctl32.dll")) {
            using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
            auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")));
            INITCOMMONCONTROLSEX controls{};
            controls.dwSize = sizeof controls;
            controls.dwICC = ICC_UPDOWN_CLASS | ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES;
            if (init) init(&controls);
        }
        // Stand-ins for the host's classes, unless the simulator registered its own.
        for (const wchar_t* name : {L"ColourPicker", L"CListControl"}) {
            WNDCLASSEXW existing{};
            existing.cbSize = sizeof existing;
            // Looks for the class first among those of the system, then among those of this
            // program. One that is already there is kept, and not recorded either.
            if (GetClassInfoExW(nullptr, name, &existing) || GetClassInfoExW(GetModuleHandleW(nullptr), name, &existing))
                continue;
            WNDCLASSEXW standIn{};
            standIn.cbSize = sizeof standIn;
            // Makes the class visible to all modules of the process. The pages are created with
            // the library's instance, which would not find a class private to this program.
            standIn.style = CS_GLOBALCLASS;
            standIn.lpfnWndProc = standInProc;
            standIn.hInstance = GetModuleHandleW(nullptr);
            standIn.lpszClassName = name;
            // Only classes registered here enter the list, so the tear-down does not take away
            // those of someone else.
            if (RegisterClassExW(&standIn)) registeredClasses.push_back(name);
        }
        const char* path = std::getenv("KESTRINE_DLL");
        // An unset and an empty variable both lead to the default name, which the system then
        // looks for along its usual search path. A failure is reported by SetUp(), not here.
        library = LoadLibraryA(path && *path ? path : "kestrineW.dll");
        // Never shown: the style lacks WS_VISIBLE. The pages are child windows and could not be
        // created without a parent.
        parent = CreateWindowExW(0, L"Static", L"options dialog", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    }

    static void TearDownTestSuite()
    {
        // The order counts: the parent takes any child windows still open with it, a class can be
        // unregistered only when no window uses it, and the library goes last because the pages
        // come from it.
        if (parent) DestroyWindow(parent);
        parent = nullptr;
        // Later tests of this program may register the simulator's own classes.
        for (const std::wstring& name : registeredClasses) UnregisterClassW(name.c_str(), GetModuleHandleW(nullptr));
        registeredClasses.clear();
        if (library) FreeLibrary(library);
        library = nullptr;
    }

    void SetUp() override
    {
        // Checked before each test, so every one of them fails with this message instead of going
        // on with a null handle.
        ASSERT_NE(library, nullptr) << "cannot load the library named by KESTRINE_DLL";
        ASSERT_NE(parent, nullptr);
    }
};

HMODULE DialogResources::library = nullptr;
HWND DialogResources::parent = nullptr;
std::vector<std::wstring> DialogResources::registeredClasses;

// Runs each TEST_P once per entry of DIALOGS, with a page created for that test alone.
class DialogLayout : public DialogResources, public ::testing::WithParamInterface<DialogCase> {
protected:
    HWND dialog = nullptr;

    void SetUp() override
    {
        DialogResources::SetUp();
        // An ASSERT in the base's SetUp() only leaves that function, so without this line the
        // dialog would be created from a null library.
        if (HasFatalFailure()) return;
        dialog = CreateDialogParamW(library, MAKEINTRESOURCEW(GetParam().id), parent, quietDialogProc, 0);
        ASSERT_NE(dialog, nullptr) << "dialog " << GetParam().id << " cannot be created, error " << GetLastError();
    }

    void TearDown() override
    {
        // Still null when the creation failed, since the tear-down runs in that case too.
        if (dialog) DestroyWindow(dialog);
    }
};

// ---------------------------------------------------------------------------

TEST_P(DialogLayout, IsAChildPageInTheShellFontOfItsSize)
{
    const DialogCase& page = GetParam();
    // The page is examined twice: first as the resource holds it, then, from the client rectangle
    // on, as the window that came out of it.
    DialogTemplate header = readTemplate(library, page.id);
    ASSERT_TRUE(header.extended) << "an extended dialog template";
    // The mask includes the two unwanted styles, so a popup or a caption fails as surely as a
    // missing WS_CHILD.
    EXPECT_EQ(header.style & (WS_CHILD | WS_POPUP | WS_CAPTION), static_cast<DWORD>(WS_CHILD));
    EXPECT_EQ(header.style & (DS_SETFONT | DS_FIXEDSYS), static_cast<DWORD>(DS_SETFONT | DS_FIXEDSYS))
        << "the shell font style";
    EXPECT_EQ(header.cx, page.width);
    EXPECT_EQ(header.cy, page.height);
    EXPECT_EQ(header.pointSize, 8);
    EXPECT_EQ(narrow(header.typeface), "MS Shell Dlg");

    RECT client;
    GetClientRect(dialog, &client);
    // A client rectangle starts at 0, 0, so its right and bottom are a width and a height, just
    // what pixelsOf() returns there.
    RECT wanted = pixelsOf(dialog, 0, 0, page.width, page.height);
    EXPECT_EQ(client.right, wanted.right);
    EXPECT_EQ(client.bottom, wanted.bottom);

    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW face = {};
    GetObjectW(font, sizeof face, &face);
    std::string faceName = narrow(face.lfFaceName);
    // The shell font style lets Windows put the second face in place of the first, so either will
    // do.
    EXPECT_TRUE(faceName == "MS Shell Dlg" || faceName == "MS Shell Dlg 2") << faceName;
    HDC screen = GetDC(nullptr);
    // A negative height means the height of the characters without the leading. At 96 dots per
    // inch, 8 points are 8 * 96 / 72 = 10.67, rounded to 11, so -11 is expected.
    EXPECT_EQ(face.lfHeight, -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72)) << "8 points";
    ReleaseDC(nullptr, screen);
}

std::string rowTrace(int dialog, size_t index, const ControlRow& row)
{
    // The index is part of the text because several labels share the number -1 and many controls
    // have no text of their own.
    return "dialog " + std::to_string(dialog) + ", row " + std::to_string(index) + ", control " +
           std::to_string(row.id) + " \"" + narrow(row.text) + "\"";
}

// What the library holds: every control's number, class, place in dialog
// units and style bits exactly as the table gives them.
TEST_P(DialogLayout, TemplateHoldsEachRowExactly)
{
    const DialogCase& page = GetParam();
    DialogTemplate dialogTemplate = readTemplate(library, page.id);
    // Ends the test on a different count, as the loop indexes both lists with the same i.
    ASSERT_EQ(dialogTemplate.items.size(), page.controls.size()) << "controls of dialog " << page.id;
    for (size_t i = 0; i < page.controls.size(); ++i) {
        const ControlRow& row = page.controls[i];
        const KindTraits traits = traitsOf(row.kind);
        const ItemTemplate& item = dialogTemplate.items[i];
        SCOPED_TRACE(rowTrace(page.id, i, row));
        EXPECT_EQ(item.id, row.id);
        EXPECT_TRUE(sameClass(item.className, traits.className))
            << "class " << narrow(item.className) << ", wanted " << narrow(traits.className);
        EXPECT_EQ(item.x, row.x);
        EXPECT_EQ(item.y, row.y);
        EXPECT_EQ(item.cx, row.width);
        EXPECT_EQ(item.cy, row.height);
        // The disabled bit is in the mask and not wanted, so a control that starts out greyed
        // fails.
        EXPECT_EQ(item.style & (WS_CHILD | WS_VISIBLE | WS_DISABLED), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
        EXPECT_EQ(item.style & traits.styleMask, traits.style) << std::hex << "style 0x" << item.style;
        EXPECT_EQ(item.exStyle & traits.exStyleMask, traits.exStyle) << std::hex << "extended style 0x" << item.exStyle;
    }
}

// What the host's options dialog gets: the created controls in the same
// order, in the pixels the dialog units map to, with their class, text and
// the style bits that matter once they exist.
TEST_P(DialogLayout, EveryControlIsCreatedWhereItsRowSaysWithItsClassTextAndStyle)
{
    const DialogCase& page = GetParam();
    std::vector<HWND> children;
    // Visits only the direct children, from the top of the stacking order down; the dialog manager
    // creates them so that this is the template's order. The rows are then matched by position
    // again.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    ASSERT_EQ(children.size(), page.controls.size()) << "controls of dialog " << page.id;

    POINT origin = {0, 0};
    // GetWindowRect answers in screen coordinates and the table counts from the page's corner, so
    // the corner's screen position is subtracted below.
    ClientToScreen(dialog, &origin);
    for (size_t i = 0; i < page.controls.size(); ++i) {
        const ControlRow& row = page.controls[i];
        const KindTraits traits = traitsOf(row.kind);
        HWND window = children[i];
        SCOPED_TRACE(rowTrace(page.id, i, row));

        EXPECT_EQ(GetDlgCtrlID(window), row.id);
        EXPECT_TRUE(sameClass(classOf(window), traits.className))
            << "class " << narrow(classOf(window)) << ", wanted " << narrow(traits.className);
        EXPECT_EQ(narrow(textOf(window)), narrow(row.text));

        const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
        EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_DISABLED), static_cast<DWORD>(WS_CHILD | WS_VISIBLE))
            << "a visible, enabled child";
        // The dialog manager turns the border of edit boxes and lists into a
        // sunken client edge, and a combo box hands its scroll bar to its
        // list, which shows it only when needed (the template holds both).
        const DWORD moved = WS_BORDER | WS_VSCROLL;
        EXPECT_EQ(style & traits.styleMask & ~moved, traits.style & ~moved) << std::hex << "style 0x" << style;
        EXPECT_EQ(exStyle & traits.exStyleMask, traits.exStyle) << std::hex << "extended style 0x" << exStyle;
        // Accepts the border in either form, since the comparison above has left out that bit.
        if (traits.style & WS_BORDER) {
            EXPECT_TRUE((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE)) << "a border";
        }
        RECT wanted = pixelsOf(dialog, row.x, row.y, row.width, row.height);
        RECT actual;
        GetWindowRect(window, &actual);
        EXPECT_EQ(actual.left - origin.x, wanted.left) << "x";
        EXPECT_EQ(actual.top - origin.y, wanted.top) << "y";
        // An up-down control aligned on its buddy takes its own width, and a
        // closed drop-down list is as high as its selection field; the
        // template holds theirs (previous test).
        if (row.kind != Kind::UpDown) {
            EXPECT_EQ(actual.right - actual.left, wanted.right) << "width";
        }
        if (row.kind != Kind::DropList) {
            EXPECT_EQ(actual.bottom - actual.top, wanted.bottom) << "height";
        }
    }
}

std::string dialogName(const ::testing::TestParamInfo<DialogCase>& info)
{
    // Test names must be unique and consist of letters, digits and underscores; the page's number
    // sees to the first, as in "Popups_122".
    return std::string(info.param.name) + "_" + std::to_string(info.param.id);
}

INSTANTIATE_TEST_SUITE_P(Pages, DialogLayout, ::testing::ValuesIn(DIALOGS), dialogName);

// The timeout box closes the radio group, so the arrow keys move among the
// three delay buttons only and choosing one clears the other two.
TEST_F(DialogResources, TheDelayButtonsOfBothPopupPagesFormOneRadioGroupOfThree)
{
    for (int page : {120, 122}) {
        SCOPED_TRACE("dialog " + std::to_string(page));
        HWND dialog = CreateDialogParamW(library, MAKEINTRESOURCEW(page), parent, quietDialogProc, 0);
        ASSERT_NE(dialog, nullptr);
        HWND first = GetDlgItem(dialog, 1007);
        ASSERT_NE(first, nullptr);
        // Follows the arrow keys' path from the first button until it is back there. The limit of
        // ten ends the loop if the path never returns, and the comparison then fails instead of
        // the test hanging.
        std::vector<int> group;
        HWND item = first;
        do {
            group.push_back(GetDlgCtrlID(item));
            item = GetNextDlgGroupItem(dialog, item, FALSE);
        } while (item && item != first && group.size() < 10);
        EXPECT_EQ(group, (std::vector<int>{1007, 1008, 1009}));

        // No button is chosen at first, as the dialog procedure sets nothing. The first button
        // comes last, so that each click, this one included, has to move the choice.
        for (int chosen : {1008, 1009, 1007}) {
            SendMessageW(GetDlgItem(dialog, chosen), BM_CLICK, 0, 0);
            for (int button : {1007, 1008, 1009})
                EXPECT_EQ(IsDlgButtonChecked(dialog, button), button == chosen ? BST_CHECKED : BST_UNCHECKED)
                    << "after choosing " << chosen << ", button " << button;
        }
        // This fixture creates no page of its own, so the test itself destroys the one it made.
        DestroyWindow(dialog);
    }
}

// ---------------------------------------------------------------------------

BOOL CALLBACK collectId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    // A resource's name is either a small number stored in the pointer or a real string. A string
    // is entered as -1, which no expected set contains, so a resource named by text makes the
    // comparison fail.
    if (IS_INTRESOURCE(name)) reinterpret_cast<std::set<int>*>(found)->insert(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    else reinterpret_cast<std::set<int>*>(found)->insert(-1);
    // True asks for the next resource; false would end the listing after the first.
    return TRUE;
}

std::set<int> resourceIds(HMODULE module, LPCWSTR type)
{
    std::set<int> ids;
    // The callback runs before this call returns, so it may be given the address of the local set.
    // A type without resources leaves the set empty.
    EnumResourceNamesW(module, type, collectId, reinterpret_cast<LONG_PTR>(&ids));
    return ids;
}

TEST_F(DialogResources, HoldsExactlyThePagesAndIconsItsPartsUse)
{
    // Whole sets are compared, so an additional page fails as well as a missing one, and a new
    // dialog or icon has to be entered here. Numbers 123 and 124 occur in both sets because each
    // resource type is numbered separately.
    EXPECT_EQ(resourceIds(library, reinterpret_cast<LPCWSTR>(RT_DIALOG)),
              (std::set<int>{119, 120, 121, 122, 123, 124, 215, 300, 400}));
    std::set<int> icons;
    for (int id = 123; id <= 136; ++id) icons.insert(id);
    EXPECT_EQ(resourceIds(library, reinterpret_cast<LPCWSTR>(RT_GROUP_ICON)), icons);
}

// The pixels of an icon as 32-bit BGRA, top row first; empty if unreadable.
std::vector<uint32_t> iconPixels(HICON icon)
{
    std::vector<uint32_t> pixels;
    ICONINFO info = {};
    // Hands out copies of the icon's two bitmaps, which belong to the caller; hence the
    // DeleteObject calls below, which are reached whether or not the pixels could be read.
    if (!GetIconInfo(icon, &info)) return pixels;
    BITMAPINFO format = {};
    // The height is negative to get the rows from top to bottom; a positive one would deliver the
    // lowest row first.
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    pixels.resize(16 * 16);
    HDC screen = GetDC(nullptr);
    // An icon without a colour bitmap, or fewer than 16 rows copied, clears the list. The caller
    // sees that by the size, which is 256 only on success.
    if (!info.hbmColor || GetDIBits(screen, info.hbmColor, 0, 16, pixels.data(), &format, DIB_RGB_COLORS) != 16)
        pixels.clear();
    ReleaseDC(nullptr, screen);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return pixels;
}

TEST_F(DialogResources, EveryIconLoadsAt16By16WithItsOwnPictureAndTransparency)
{
    // The pictures of the icons checked so far; each new one is compared with all of them, so
    // every pair meets once.
    std::vector<std::vector<uint32_t>> seen;
    for (int id = 123; id <= 136; ++id) {
        SCOPED_TRACE("icon " + std::to_string(id));
        HICON icon = static_cast<HICON>(
            LoadImageW(library, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
        ASSERT_NE(icon, nullptr) << "error " << GetLastError();
        std::vector<uint32_t> pixels = iconPixels(icon);
        // Released before the next check, which may leave the test. The icon was loaded without
        // sharing, so it is this test's to destroy.
        DestroyIcon(icon);
        ASSERT_EQ(pixels.size(), 256u);
        int opaque = 0, clear = 0;
        for (uint32_t p : pixels) {
            // The top byte is the opacity: 0xFF is solid and 0 clear, and partly transparent edge
            // pixels count as neither.
            opaque += (p >> 24) == 0xFF;
            clear += (p >> 24) == 0;
        }
        EXPECT_GT(opaque, 0) << "a picture";
        EXPECT_GT(clear, 0) << "a transparent background";
        for (size_t other = 0; other < seen.size(); ++other)
            EXPECT_NE(pixels, seen[other]) << "the same picture as icon " << 123 + other;
        seen.push_back(pixels);
    }
}

// ---------------------------------------------------------------------------

TEST_F(DialogResources, VersionInformationMatchesThePluginInformationRecord)
{
    // The functions are fetched at run time, so this test does not need to be linked with the
    // version library.
    HMODULE versionDll = LoadLibraryW(L"version.dll");
    ASSERT_NE(versionDll, nullptr);
    using SizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
    using InfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
    using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
    auto infoSize = reinterpret_cast<SizeFn>(reinterpret_cast<void*>(GetProcAddress(versionDll, "GetFileVersionInfoSizeW")));
    auto info = reinterpret_cast<InfoFn>(reinterpret_cast<void*>(GetProcAddress(versionDll, "GetFileVersionInfoW")));
    auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(versionDll, "VerQueryValueW")));
    ASSERT_TRUE(infoSize && info && query);

    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(library, path, MAX_PATH), 0u);
    DWORD handle = 0;
    DWORD size = infoSize(path, &handle);
    ASSERT_GT(size, 0u) << "no version information";
    // The pointers that the queries return below all lead into this block, so it has to stay
    // unchanged until the last comparison.
    std::vector<BYTE> block(size);
    ASSERT_TRUE(info(path, 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(query(block.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
    ASSERT_GE(length, sizeof *fixed);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00000000u) << "0.0";
    // Each DWORD holds two parts, the higher in its upper half: 0x0001 and 0x0005 here, which with
    // the line above makes 0.0.1.5.
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00010005u) << "1.5";
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    // The same four parts as the record the host reads.
    using InfoExFn = PluginInfo*(HOSTAPI*)(uint32_t);
    auto infoEx = reinterpret_cast<InfoExFn>(reinterpret_cast<void*>(GetProcAddress(library, "MirandaPluginInfoEx")));
    ASSERT_NE(infoEx, nullptr);
    const PluginInfo* record = infoEx(0);
    // Packs the four parts into one byte each, the first on top: 0, 0, 1, 5 becomes 0x00000105. A
    // part above 255 would run into its neighbour.
    const uint32_t parts = (HIWORD(fixed->dwFileVersionMS) << 24) | (LOWORD(fixed->dwFileVersionMS) << 16) |
                           (HIWORD(fixed->dwFileVersionLS) << 8) | LOWORD(fixed->dwFileVersionLS);
    EXPECT_EQ(parts, record->version);

    // The first language and code page pair of the file; the strings are filed under a key made of
    // these two numbers.
    struct Translation {
        WORD language, codePage;
    }* translations = nullptr;
    ASSERT_TRUE(query(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translations), &length));
    ASSERT_GE(length, sizeof *translations);
    wchar_t prefix[64];
    // Four hexadecimal digits for each number, so language 0x0409 with code page 0x04B0 would give
    // "040904b0". The whole prefix has 25 characters and fits well into the 64.
    wsprintfW(prefix, L"\\StringFileInfo\\%04x%04x\\", translations->language, translations->codePage);

    // The name and the description are taken from the plug-in's record, so the file's properties
    // and what the host reads cannot drift apart unnoticed.
    const struct {
        const wchar_t* key;
        const char* value;
    } strings[] = {
        {L"ProductName", record->shortName},
        {L"FileDescription", record->description},
        {L"OriginalFilename", "kestrineW.dll"},
        {L"FileVersion", KESTRINE_VERSION_TEXT},
        {L"ProductVersion", KESTRINE_VERSION_TEXT},
    };
    for (const auto& entry : strings) {
        SCOPED_TRACE(narrow(entry.key));
        wchar_t* value = nullptr;
        ASSERT_TRUE(query(block.data(), (std::wstring(prefix) + entry.key).c_str(), reinterpret_cast<LPVOID*>(&value),
                          &length));
        EXPECT_EQ(narrow(value), entry.value);
    }
    EXPECT_STREQ(record->shortName, "Kestrine (Unicode)");
    FreeLibrary(versionDll);
}

}  // namespace
