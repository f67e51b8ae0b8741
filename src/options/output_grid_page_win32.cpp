// The Notifications page of a tracked type: the host's contact list with five
// image columns, one per output, that switch the outputs per contact, per
// group and for all contacts. It keeps no table of its own: the cells hold
// the choices until Apply writes one flag per contact and output.
#include "host/bindings.h"
#include "host/host_names.h"
#include "host/plugin_facts.h"
#include "host/protocols.h"
#include "host/translation_guard.h"
#include "host/window_classes.h"
#include "options/options_pages.h"
#include "resources/resource.h"
#include "tracking/enable_rules.h"
#include "tracking/tracked_types.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstring>

namespace {


constexpr int COLUMN_COUNT = KIND_COUNT;  // one column per NotificationKind, in kind order
constexpr uint8_t IMAGE_OFF = 0;
constexpr uint8_t IMAGE_BLANK = 0xFF;  // no contact below: the cell shows nothing
constexpr int IMAGE_LIST_START = 3, IMAGE_LIST_GROWTH = 3;

// Image i of the list is icon i: off, then each column's on picture.
const int cellIcons[] = {IDI_OFF, IDI_HISTORY, IDI_FILE, IDI_POPUP, IDI_SOUND, IDI_SPEAK};
static_assert(sizeof cellIcons / sizeof cellIcons[0] == COLUMN_COUNT + 1, "an off image and one per column");
// Legend control of each column, showing that column's on image.
const int legendControls[COLUMN_COUNT] = {IDC_NOTIFY_LEGEND_HISTORY, IDC_NOTIFY_LEGEND_FILE, IDC_NOTIFY_LEGEND_POPUP,
                                          IDC_NOTIFY_LEGEND_SOUND, IDC_NOTIFY_LEGEND_SPEAK};

uint8_t onImage(int column) { return static_cast<uint8_t>(column + 1); }

using Item = LRESULT;  // an item handle of the control; 0 is none

Item nextItem(HWND list, WPARAM code, Item from)
{
    return SendMessageW(list, LIST_GET_NEXT_ITEM, code, from);
}
int itemType(HWND list, Item item) { return static_cast<int>(SendMessageW(list, LIST_GET_ITEM_TYPE, static_cast<WPARAM>(item), 0)); }
uint8_t cellImage(HWND list, Item item, int column)
{
    return static_cast<uint8_t>(SendMessageW(list, LIST_GET_CELL_IMAGE, static_cast<WPARAM>(item), MAKELPARAM(column, 0)));
}
void setCellImage(HWND list, Item item, int column, uint8_t image)
{
    SendMessageW(list, LIST_SET_CELL_IMAGE, static_cast<WPARAM>(item), MAKELPARAM(column, image));
}
Item contactItem(HWND list, ContactHandle contact)
{
    return SendMessageW(list, LIST_FIND_CONTACT, reinterpret_cast<WPARAM>(contact), 0);
}

// The first group or contact of a level: the item itself when it is one,
// else the next one after it.
Item firstOfType(HWND list, Item first, int type, WPARAM next)
{
    if (!first) return 0;
    return itemType(list, first) == type ? first : nextItem(list, next, first);
}

ContactHandle firstContact() { return reinterpret_cast<ContactHandle>(callService(hostnames::DB_FIND_FIRST, 0, 0)); }
ContactHandle nextContact(ContactHandle contact)
{
    return reinterpret_cast<ContactHandle>(callService(hostnames::DB_FIND_NEXT, reinterpret_cast<WParam>(contact), 0));
}

// The page's "** All contacts **" row; each page window keeps its own.
Item allContactsRowOf(HWND page) { return static_cast<Item>(GetWindowLongPtrW(page, DWLP_USER)); }

HWND gridOf(HWND page) { return GetDlgItem(page, IDC_NOTIFY_GRID); }

// Every contact the list shows gets the effective setting of each output; a
// contact whose protocol does not carry the type leaves the list.
void FillContactCells(int typeIndex, HWND list)
{
    for (ContactHandle contact = firstContact(); contact; contact = nextContact(contact)) {
        Item item = contactItem(list, contact);
        if (!item) continue;
        if (!isTypeEnabledForProtocol(typeIndex, contactProtocol(contact))) {
            SendMessageW(list, LIST_DELETE_ITEM, static_cast<WPARAM>(item), 0);
            continue;
        }
        for (int column = 0; column < COLUMN_COUNT; ++column)
            setCellImage(list, item, column, isKindEnabled(typeIndex, contact, column) ? onImage(column) : IMAGE_OFF);
    }
}

// Sets the parent's cells from the level that starts at `first`: blank with
// no contact below, on when everything below is on, else off. `counters`
// (may be null) receive this level's contact counts, subgroups included.
void UpdateGroupCells(HWND list, Item first, Item parent, int* counters)
{
    bool allOn[COLUMN_COUNT];
    int count[COLUMN_COUNT] = {};
    for (bool& on : allOn) on = true;

    for (Item group = firstOfType(list, first, LIST_ITEM_GROUP, LIST_NEXT_GROUP); group; group = nextItem(list, LIST_NEXT_GROUP, group)) {
        if (Item child = nextItem(list, LIST_NEXT_CHILD, group)) UpdateGroupCells(list, child, group, count);
        // A blank group (no contact below) does not turn this level off.
        for (int column = 0; column < COLUMN_COUNT; ++column)
            if (cellImage(list, group, column) == IMAGE_OFF) allOn[column] = false;
    }
    for (Item contact = firstOfType(list, first, LIST_ITEM_CONTACT, LIST_NEXT_CONTACT); contact;
         contact = nextItem(list, LIST_NEXT_CONTACT, contact)) {
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            uint8_t image = cellImage(list, contact, column);
            if (image == IMAGE_OFF) allOn[column] = false;
            if (image != IMAGE_BLANK) ++count[column];
        }
    }

    if (!parent) return;
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        uint8_t image = count[column] == 0 ? IMAGE_BLANK : allOn[column] ? onImage(column) : IMAGE_OFF;
        setCellImage(list, parent, column, image);
        if (counters) counters[column] += count[column];
    }
}

// Every contact at and below the level that starts at `first` gets `image`
// in the column, unless its cell is blank.
void SetChildCells(HWND list, Item first, int column, uint8_t image)
{
    for (Item group = firstOfType(list, first, LIST_ITEM_GROUP, LIST_NEXT_GROUP); group; group = nextItem(list, LIST_NEXT_GROUP, group))
        if (Item child = nextItem(list, LIST_NEXT_CHILD, group)) SetChildCells(list, child, column, image);
    for (Item contact = firstOfType(list, first, LIST_ITEM_CONTACT, LIST_NEXT_CONTACT); contact;
         contact = nextItem(list, LIST_NEXT_CONTACT, contact)) {
        uint8_t current = cellImage(list, contact, column);
        if (current != IMAGE_BLANK && current != image) setCellImage(list, contact, column, image);
    }
}

void updateAllGroups(HWND page, HWND list) { UpdateGroupCells(list, nextItem(list, LIST_NEXT_ROOT, 0), allContactsRowOf(page), nullptr); }

// The look the page wants whatever the host's list options say; set again
// when the host resets them.
void ApplyListLook(HWND list)
{
    SendMessageW(list, LIST_SET_BACKGROUND_BITMAP, 0, 0);
    SendMessageW(list, LIST_SET_BACKGROUND_COLOUR, GetSysColor(COLOR_WINDOW), 0);
    SendMessageW(list, LIST_SET_GREY_OUT_FLAGS, 0, 0);
    SendMessageW(list, LIST_SET_LEFT_MARGIN, 4, 0);
    SendMessageW(list, LIST_SET_INDENT, 10, 0);
    SendMessageW(list, LIST_SET_HIDE_EMPTY_GROUPS, 1, 0);
    for (int font = 0; font < LIST_FONT_COUNT; ++font)
        SendMessageW(list, LIST_SET_TEXT_COLOUR, static_cast<WPARAM>(font), static_cast<LPARAM>(GetSysColor(COLOR_WINDOWTEXT)));
    // Hidden contacts have flags too; the control rebuilds itself when this bit changes.
    SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) | LIST_STYLE_SHOW_HIDDEN);
}

// Systems before 5.1 draw no alpha channel, so their list is 16-bit with a mask.
UINT imageListColours()
{
    DWORD version = GetVersion();
    DWORD major = LOBYTE(LOWORD(version)), minor = HIBYTE(LOWORD(version));
    return (major < 5 || (major == 5 && minor == 0) ? ILC_COLOR16 : ILC_COLOR32) | ILC_MASK;
}

HIMAGELIST createCellImages()
{
    int width = GetSystemMetrics(SM_CXSMICON), height = GetSystemMetrics(SM_CYSMICON);
    HIMAGELIST images = ImageList_Create(width, height, imageListColours(), IMAGE_LIST_START, IMAGE_LIST_GROWTH);
    if (!images) return nullptr;
    auto instance = static_cast<HINSTANCE>(pluginInstance());
    for (int id : cellIcons) {
        auto icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, width, height, 0));
        ImageList_AddIcon(images, icon);  // the list keeps its own copy
        if (icon) DestroyIcon(icon);
    }
    return images;
}

// The legend icons are drawn from the list and belong to the page.
void setLegendIcons(HWND page, HIMAGELIST images)
{
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        HICON icon = images ? ImageList_GetIcon(images, onImage(column), ILD_NORMAL) : nullptr;
        SendDlgItemMessageW(page, legendControls[column], STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }
}

void destroyLegendIcons(HWND page)
{
    for (int control : legendControls)
        if (auto old = reinterpret_cast<HICON>(SendDlgItemMessageW(page, control, STM_SETICON, 0, 0))) DestroyIcon(old);
}

void initialise(int typeIndex, HWND page)
{
    TranslateDialogRecord translation;
    std::memset(&translation, 0, sizeof translation);
    translation.cbSize = sizeof translation;
    translation.window = page;
    callService(hostnames::LANG_TRANSLATE_DIALOG, 0, reinterpret_cast<LParam>(&translation));

    HWND list = gridOf(page);
    HIMAGELIST images = createCellImages();
    SendMessageW(list, LIST_SET_CELL_IMAGE_LIST, 0, reinterpret_cast<LPARAM>(images));
    setLegendIcons(page, images);
    // The row does not exist yet: a rebuild now fills the contacts alone.
    SetWindowLongPtrW(page, DWLP_USER, 0);
    ApplyListLook(list);
    SendMessageW(list, LIST_SET_CELL_COLUMNS, COLUMN_COUNT, 0);

    ListInfoRowRecord row;
    std::memset(&row, 0, sizeof row);
    row.cbSize = sizeof row;
    row.text = reinterpret_cast<const wchar_t*>(translateWide(u"** All contacts **"));
    row.flags = LIST_INFO_GROUP_FONT;
    SetWindowLongPtrW(page, DWLP_USER, SendMessageW(list, LIST_ADD_INFO_ROW, 0, reinterpret_cast<LPARAM>(&row)));

    FillContactCells(typeIndex, list);
    updateAllGroups(page, list);
}

// A click on a cell toggles it; on a group or the all-contacts row it sets
// the column for every contact below. Anywhere else nothing happens.
void onClick(HWND page, HWND list, const ListNotifyRecord& click)
{
    if (click.column == -1) return;
    DWORD flags = 0;
    Item item = SendMessageW(list, LIST_HIT_TEST, reinterpret_cast<WPARAM>(&flags), MAKELPARAM(click.point.x, click.point.y));
    if (!item || !(flags & LIST_HIT_CELL)) return;
    // An on cell and a blank one both turn off.
    uint8_t image = cellImage(list, item, click.column) == IMAGE_OFF ? onImage(click.column) : IMAGE_OFF;
    switch (itemType(list, item)) {
    case LIST_ITEM_CONTACT: setCellImage(list, item, click.column, image); break;
    case LIST_ITEM_INFO:
        if (item == allContactsRowOf(page)) SetChildCells(list, item, click.column, image);
        break;
    case LIST_ITEM_GROUP:
        if (Item child = nextItem(list, LIST_NEXT_CHILD, item)) SetChildCells(list, child, click.column, image);
        break;
    default: break;
    }
    updateAllGroups(page, list);
    SendMessageW(GetParent(page), PSM_CHANGED, 0, 0);
}

void onListNotify(int typeIndex, HWND page, const NMHDR& header)
{
    HWND list = gridOf(page);
    switch (static_cast<int>(header.code)) {
    case LIST_NOTIFY_REBUILT:
    case LIST_NOTIFY_NEW_CONTACT:
        FillContactCells(typeIndex, list);
        updateAllGroups(page, list);
        break;
    case LIST_NOTIFY_CONTACT_MOVED: updateAllGroups(page, list); break;
    case LIST_NOTIFY_OPTIONS_CHANGED: ApplyListLook(list); break;
    case LIST_NOTIFY_CLICK: onClick(page, list, reinterpret_cast<const ListNotifyRecord&>(header)); break;
    default: break;
    }
}

// One flag per contact and output as its cells show it; contacts the list
// does not show keep what they have.
void apply(int typeIndex, HWND page)
{
    HWND list = gridOf(page);
    for (ContactHandle contact = firstContact(); contact; contact = nextContact(contact)) {
        Item item = contactItem(list, contact);
        if (!item) continue;
        for (int column = 0; column < COLUMN_COUNT; ++column)
            setKindEnabled(typeIndex, contact, column, cellImage(list, item, column) != IMAGE_OFF ? 1 : 0);
    }
}

}  // namespace

intptr_t OutputGridPageProc(int typeIndex, void* window, unsigned message, WParam, LParam lParam)
{
    HWND page = static_cast<HWND>(window);
    switch (message) {
    case WM_INITDIALOG: initialise(typeIndex, page); return TRUE;
    case WM_SETFOCUS: SetFocus(gridOf(page)); return FALSE;
    case WM_DESTROY:
        ImageList_Destroy(reinterpret_cast<HIMAGELIST>(SendMessageW(gridOf(page), LIST_GET_CELL_IMAGE_LIST, 0, 0)));
        destroyLegendIcons(page);
        return FALSE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header) return FALSE;
        if (header->idFrom == IDC_NOTIFY_GRID) {
            onListNotify(typeIndex, page, *header);
            return FALSE;
        }
        if (header->idFrom == 0 && header->code == static_cast<UINT>(PSN_APPLY)) {
            apply(typeIndex, page);
            SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}
