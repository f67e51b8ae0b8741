// The host's contact-list control "CListControl", as far as options pages use
// it: the database's groups and contacts, information rows, a number of image
// columns per row, hit testing, item navigation and the notifications to the
// parent. It keeps up with the database through the host's watcher.
//
// DESIGN: the control holds a tree. Every group lists its information rows
// first (in the order added), then its subgroups, then its contacts, both by
// name. Navigation walks the tree; what is drawn and hit-tested is the tree
// flattened, less what closed groups and hidden empty groups keep out of view.
// A contact keeps one item handle for the control's life, through rebuilds
// and moves, so a page that holds an item keeps a valid one.
#include "host/win32_window_classes.h"

#include "host/host_names.h"
#include "host/sim_host.h"
#include "text_convert.h"

#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

// Runs a contact-list window whose state hangs off the window itself. Messages change a tree of
// nodes, and painting, hit testing and the readers at the end of the file flatten that tree afresh
// into rows. After a change to the tree or the look, changed() refits the scroll range and asks
// for a repaint, and notifyParent() tells the parent of what concerns it. A control's state has no
// lock: events from other threads arrive as posted messages, and the mutex guards just the set of
// live windows.
constexpr int MAX_COLUMNS = 16;
// Image numbers are kept as bytes and 255 means an empty cell, so a cell can show images 0 to 254.
constexpr uint8_t BLANK_IMAGE = 0xFF;
// FONT_CONTACTS and FONT_GROUPS index Look::textColours, the same slots that LIST_SET_TEXT_COLOUR
// writes by wParam.
constexpr int FONT_CONTACTS = 0;
constexpr int FONT_GROUPS = 4;
constexpr int CELL_WIDTH = 18;  // a 16-pixel icon with a pixel on each side
constexpr int ICON_SIZE = 16;
constexpr int GLYPH_WIDTH = 14;  // a group's expand box, and the same room before every other row
constexpr int MIN_ROW_HEIGHT = 18;

// Posted or sent by the database watcher; wParam a DatabaseChange, lParam the contact.
constexpr UINT MSG_DATABASE_CHANGE = WM_APP + 0x4C1;
constexpr UINT MSG_OPTIONS_CHANGED = WM_APP + 0x4C2;
enum DatabaseChange : WPARAM { CONTACT_ADDED = 1, GROUP_CHANGED = 2, HIDDEN_CHANGED = 3 };

// Item handles of every control come from one counter, far from the small
// numbers the simulated database uses for contacts: an item and a contact
// handle are never mistaken for each other.
std::atomic<uintptr_t> nextItemHandle{0x4C490000u};

// A node owns its children, so dropping it destroys everything below it. Raw Node pointers
// elsewhere are borrowed; they stay good when a node moves within the tree, since the unique_ptr
// changes place and the node does not.
struct Node {
    uintptr_t handle = 0;
    int type = LIST_ITEM_GROUP;
    std::u16string text;
    ContactHandle contact = nullptr;
    Node* parent = nullptr;  // null only for the root
    std::vector<std::unique_ptr<Node>> children;
    uint8_t images[MAX_COLUMNS];
    bool expanded = true;
    DWORD infoFlags = 0;

    Node() { std::memset(images, BLANK_IMAGE, sizeof images); }
};

// What a page sets for appearance, reset as a whole by MSG_OPTIONS_CHANGED. Painting and layout
// use the colours, margin, indent and empty-group switch; the bitmap and the grey-out flags are
// kept for simContactListLook to report.
struct Look {
    COLORREF background;
    HBITMAP backgroundBitmap = nullptr;
    DWORD greyOutFlags = 0;
    int leftMargin = 0;
    int indent = 5;
    bool hideEmptyGroups = false;
    COLORREF textColours[LIST_FONT_COUNT];
};

// The host's own look, before a page sets one.
Look hostLook()
{
    Look look;
    look.background = GetSysColor(COLOR_3DFACE);
    for (COLORREF& colour : look.textColours) colour = GetSysColor(COLOR_WINDOWTEXT);
    return look;
}

struct ListControl {
    HWND window = nullptr;
    Node root;
    // The nodes now in the tree, by handle, without the root. insertNode adds and forgetTree
    // removes, so a handle that comes from a page is looked up here before use.
    std::map<uintptr_t, Node*> items;
    // Outlives the nodes: an entry stays when its contact leaves the tree, which is how the
    // contact gets the same handle when it comes back.
    std::map<ContactHandle, uintptr_t> contactItems;
    Look look = hostLook();
    int columns = 0;
    HIMAGELIST images = nullptr;
    HFONT font = nullptr;       // the parent's; not owned
    HFONT groupFont = nullptr;  // owned
    int rowHeight = MIN_ROW_HEIGHT;
    // In pixels, not rows; updateScrollBar keeps it between 0 and the last position that still
    // fills the window.
    int scrollTop = 0;
    // A handle and not a pointer, with 0 for no selection; forgetTree clears it when that node
    // goes.
    uintptr_t selected = 0;
};

struct Row {
    Node* node;
    int depth;
};

std::mutex liveMutex;
std::set<HWND> liveControls;

ListControl* controlOf(HWND window) { return reinterpret_cast<ListControl*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

Node* nodeOf(ListControl& c, uintptr_t handle)
{
    auto found = c.items.find(handle);
    return found == c.items.end() ? nullptr : found->second;
}

// Not for the root, which has no parent.
std::vector<std::unique_ptr<Node>>& siblingsOf(Node* node) { return node->parent->children; }

int rankOf(const Node& node) { return node.type == LIST_ITEM_INFO ? 0 : node.type == LIST_ITEM_GROUP ? 1 : 2; }

// Finds the first sibling that must come after the new node and inserts before it. With an
// information row, a group, Ann and Carl in the list, Bob goes before Carl. Names are compared
// without regard to case, and a contact goes after others of the same name, since just a greater
// name stops the search.
Node* insertNode(ListControl& c, Node* parent, std::unique_ptr<Node> node)
{
    node->parent = parent;
    auto& list = parent->children;
    auto at = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<Node>& other) {
        if (rankOf(*other) != rankOf(*node)) return rankOf(*other) > rankOf(*node);
        if (node->type == LIST_ITEM_INFO) return false;  // information rows keep the order they came in
        return lstrcmpiW(reinterpret_cast<LPCWSTR>(other->text.c_str()), reinterpret_cast<LPCWSTR>(node->text.c_str())) > 0;
    });
    Node* raw = node.get();
    // A moved node writes the same handle and pointer again, so the map needs no cleaning before a
    // move.
    c.items[raw->handle] = raw;
    list.insert(at, std::move(node));
    return raw;
}

// Takes a node out of its parent and gives it to the caller, leaving items and the selection as
// they were. A move needs both kept; a deletion goes through deleteNode.
std::unique_ptr<Node> detachNode(Node* node)
{
    auto& list = siblingsOf(node);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() != node) continue;
        std::unique_ptr<Node> out = std::move(*it);
        list.erase(it);
        out->parent = nullptr;
        return out;
    }
    return nullptr;
}

// Unlists a whole subtree: its handles stop resolving and a selection inside it is dropped.
// contactItems is left alone, so the contacts keep their handles.
void forgetTree(ListControl& c, Node* node)
{
    for (auto& child : node->children) forgetTree(c, child.get());
    c.items.erase(node->handle);
    if (c.selected == node->handle) c.selected = 0;
}

void deleteNode(ListControl& c, Node* node)
{
    // Must come first, because it reads the nodes that the next line destroys.
    forgetTree(c, node);
    detachNode(node);  // destroyed here
}

// Gives an empty text for a missing setting or one that is not a text, which groupFor then takes
// as the top level.
std::u16string settingText(ContactHandle contact, const char* module, const char* setting)
{
    StoredValue value;
    if (!SimHost::instance().database.read(contact, module, setting, value)) return {};
    switch (value.type) {
    case SETTING_WIDE: return value.wide;
    case SETTING_UTF8: return simUtf8ToUtf16(value.text);
    case SETTING_ANSI: return simAnsiToWide(value.text);
    default: return {};
    }
}

// A missing setting, or one of another type than a byte, counts as not hidden.
bool isHiddenContact(ContactHandle contact)
{
    StoredValue value;
    return SimHost::instance().database.read(contact, "CList", "Hidden", value) && value.type == SETTING_BYTE &&
           value.number != 0;
}

// The group of a "CList"/"Group" path such as "Friends\School", made as needed.
Node* groupFor(ListControl& c, const std::u16string& path)
{
    // With "Friends\School" the first round takes 0 to 7, "Friends", and goes on at 8; the second
    // finds no separator, takes "School" up to 14 and sets start to 15, which ends the loop. An
    // empty path yields one empty part and so the root; doubled and trailing separators are
    // skipped the same way.
    Node* group = &c.root;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string::npos) end = path.size();
        std::u16string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        Node* found = nullptr;
        for (auto& child : group->children)
            if (child->type == LIST_ITEM_GROUP && child->text == part) found = child.get();
        if (!found) {
            // Names are matched exactly, so "Work" and "work" become two groups, though insertNode
            // sorts them as equal.
            auto node = std::make_unique<Node>();
            node->handle = nextItemHandle++;
            node->type = LIST_ITEM_GROUP;
            node->text = part;
            found = insertNode(c, group, std::move(node));
        }
        group = found;
    }
    return group;
}

// Null both for a contact never listed and for one that has left the tree, as its remembered
// handle is then no longer in items.
Node* contactNode(ListControl& c, ContactHandle contact)
{
    auto found = c.contactItems.find(contact);
    return found == c.contactItems.end() ? nullptr : nodeOf(c, found->second);
}

// Lists a database contact unless it is hidden and hidden contacts are not shown.
Node* addContactNode(ListControl& c, ContactHandle contact)
{
    SimHost& host = SimHost::instance();
    if (!contact || !host.database.isContact(contact)) return nullptr;
    if (isHiddenContact(contact) && !(GetWindowLongW(c.window, GWL_STYLE) & LIST_STYLE_SHOW_HIDDEN)) return nullptr;
    // A second node under the same handle would replace the first in items, so the one already
    // listed is returned.
    if (Node* existing = contactNode(c, contact)) return existing;
    auto node = std::make_unique<Node>();
    // operator[] makes a 0 entry for a contact seen for the first time, and 0 is no handle, as the
    // counter starts far above it. A contact listed before gets its old number back.
    uintptr_t& handle = c.contactItems[contact];
    if (!handle) handle = nextItemHandle++;
    node->handle = handle;
    node->type = LIST_ITEM_CONTACT;
    node->contact = contact;
    std::string name = host.displayName(contact);
    node->text = simUtf8ToUtf16(name.empty() ? "(Unknown Contact)" : name);
    return insertNode(c, groupFor(c, settingText(contact, "CList", "Group")), std::move(node));
}

void removeContacts(ListControl& c, Node* node)
{
    // Collected first and deleted after the loop, since deleteNode erases from the very vector
    // being walked.
    std::vector<Node*> contacts;
    for (auto& child : node->children) {
        if (child->type == LIST_ITEM_CONTACT) contacts.push_back(child.get());
        else removeContacts(c, child.get());
    }
    for (Node* contact : contacts) deleteNode(c, contact);
}

// Refills the contacts from the database; groups and information rows stay.
void rebuild(ListControl& c)
{
    // The contacts get new nodes with their old handles, but with blank images, and a selected
    // contact is no longer selected.
    removeContacts(c, &c.root);
    for (ContactHandle contact : SimHost::instance().database.contacts()) addContactNode(c, contact);
}

// Information rows do not count, so a group that holds nothing else is treated as empty.
bool hasContactBelow(const Node* node)
{
    for (const auto& child : node->children)
        if (child->type == LIST_ITEM_CONTACT || (child->type == LIST_ITEM_GROUP && hasContactBelow(child.get())))
            return true;
    return false;
}

// Depth first, each group directly before its contents, which gives the order from top to bottom.
// A closed group keeps its own row; the root's children have depth 0.
void flatten(const ListControl& c, const Node* group, int depth, std::vector<Row>& out)
{
    for (const auto& child : group->children) {
        if (child->type == LIST_ITEM_GROUP && c.look.hideEmptyGroups && !hasContactBelow(child.get())) continue;
        out.push_back({child.get(), depth});
        if (child->type == LIST_ITEM_GROUP && child->expanded) flatten(c, child.get(), depth + 1, out);
    }
}

// Built anew at each call, and its node pointers hold until a node is deleted. A row's index times
// rowHeight, less scrollTop, is its top in the window; painting, hit testing and collectRows all
// rest on that.
std::vector<Row> visibleRows(const ListControl& c)
{
    std::vector<Row> rows;
    flatten(c, &c.root, 0, rows);
    return rows;
}

HFONT rowFont(const ListControl& c, const Node& node)
{
    bool group = node.type == LIST_ITEM_GROUP || (node.type == LIST_ITEM_INFO && (node.infoFlags & LIST_INFO_GROUP_FONT));
    HFONT base = c.font ? c.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    return group && c.groupFont ? c.groupFont : base;
}

COLORREF rowColour(const ListControl& c, const Node& node)
{
    bool group = node.type == LIST_ITEM_GROUP || (node.type == LIST_ITEM_INFO && (node.infoFlags & LIST_INFO_GROUP_FONT));
    return c.look.textColours[group ? FONT_GROUPS : FONT_CONTACTS];
}

int glyphLeft(const ListControl& c, int depth) { return c.look.leftMargin + depth * c.look.indent; }

int textWidth(const ListControl& c, const Node& node)
{
    HDC dc = GetDC(c.window);
    // A DC from GetDC starts with the system font, so the row's own font has to be selected for
    // the width to match what paintRow draws.
    HGDIOBJ old = SelectObject(dc, rowFont(c, node));
    SIZE size{};
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(node.text.c_str()), static_cast<int>(node.text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(c.window, dc);
    return size.cx;
}

// The given font stays the caller's; the bold copy for groups is made here and replaced at each
// call. The row height follows the plain font: a height of 13 gives 17 and is raised to 18, a
// height of 16 gives 20.
void setFont(ListControl& c, HFONT font)
{
    c.font = font;
    if (c.groupFont) DeleteObject(c.groupFont);
    LOGFONTW logFont{};
    GetObjectW(font ? font : GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
    logFont.lfWeight = FW_BOLD;
    c.groupFont = CreateFontIndirectW(&logFont);
    HDC dc = GetDC(c.window);
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(c.window, dc);
    c.rowHeight = std::max<int>(MIN_ROW_HEIGHT, metrics.tmHeight + 4);
}

void updateScrollBar(ListControl& c)
{
    RECT client;
    GetClientRect(c.window, &client);
    int total = static_cast<int>(visibleRows(c).size()) * c.rowHeight;
    int page = client.bottom;
    // Clamped on each change, so callers may set any scrollTop first. Ten rows of 18 pixels in a
    // window 100 high allow 180 - 100 = 80 at most; when everything fits, the limit is not above 0
    // and the result is 0.
    c.scrollTop = std::max(0, std::min(c.scrollTop, total - page));
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range is inclusive, and Windows stops the thumb at nMax - nPage + 1: here 179 - 100 + 1
    // = 80, the same limit as above.
    info.nMax = total > 0 ? total - 1 : 0;
    info.nPage = static_cast<UINT>(std::max(0, page));
    info.nPos = c.scrollTop;
    SetScrollInfo(c.window, SB_VERT, &info, TRUE);
}

void changed(ListControl& c)
{
    updateScrollBar(c);
    InvalidateRect(c.window, nullptr, FALSE);
}

// The node is null outside the window and below the last row; the column is -1 unless the point is
// over an image cell.
struct Hit {
    Node* node = nullptr;
    DWORD flags = 0;
    int column = -1;
};

Hit hitTest(ListControl& c, int x, int y)
{
    Hit hit;
    RECT client;
    GetClientRect(c.window, &client);
    // Outside the window a sideways and an up or down flag can be set together, and no row is
    // looked for. This also keeps a negative y out of the division below.
    if (x < 0) hit.flags |= LIST_HIT_TO_LEFT;
    else if (x >= client.right) hit.flags |= LIST_HIT_TO_RIGHT;
    if (y < 0) hit.flags |= LIST_HIT_ABOVE;
    else if (y >= client.bottom) hit.flags |= LIST_HIT_BELOW;
    if (hit.flags) return hit;
    std::vector<Row> rows = visibleRows(c);
    // With scrollTop 10 and rows of 18 pixels, y = 30 gives 40 / 18, row 2.
    size_t index = static_cast<size_t>((y + c.scrollTop) / c.rowHeight);
    if (index >= rows.size()) {
        hit.flags = LIST_HIT_NOWHERE;
        return hit;
    }
    const Row& row = rows[index];
    hit.node = row.node;
    // Cells are tested before the label, so a text too long for its area does not claim the point.
    // In a window 200 wide with 3 columns they start at 146; x = 170 gives 24 / 18, column 1,
    // which also goes into the top byte of the flags.
    int cellsLeft = client.right - c.columns * CELL_WIDTH;
    if (c.columns > 0 && x >= cellsLeft) {
        hit.column = std::min(c.columns - 1, (x - cellsLeft) / CELL_WIDTH);
        hit.flags = LIST_HIT_CELL | (static_cast<DWORD>(hit.column) << 24);
        return hit;
    }
    // At depth 2 with indent 5 and no margin, 0 to 9 is indent, 10 to 23 the glyph area, and the
    // label starts at 24.
    int left = glyphLeft(c, row.depth);
    if (x < left) hit.flags = LIST_HIT_INDENT;
    else if (x < left + GLYPH_WIDTH) hit.flags = LIST_HIT_GLYPH;
    else if (x < left + GLYPH_WIDTH + textWidth(c, *row.node)) hit.flags = LIST_HIT_LABEL;
    else hit.flags = LIST_HIT_SPACE;
    return hit;
}

// Sent and not posted, because the record lives on the stack and must be read before this returns.
// Without a hit the column is -1 and the flags are 0.
void notifyParent(ListControl& c, int code, const Node* node, const Hit* hit = nullptr, POINT point = {0, 0})
{
    ListNotifyRecord record{};
    record.header.hwndFrom = c.window;
    record.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(c.window));
    record.header.code = static_cast<UINT>(code);
    record.item = node ? reinterpret_cast<HANDLE>(node->handle) : nullptr;
    record.column = hit ? hit->column : -1;
    record.hitFlags = hit ? hit->flags : 0;
    record.point = point;
    SendMessageW(GetParent(c.window), WM_NOTIFY, record.header.idFrom, reinterpret_cast<LPARAM>(&record));
}

Node* navigate(ListControl& c, WPARAM code, uintptr_t from)
{
    // Needs no starting item, so it is answered before the handle is looked up.
    if (code == LIST_NEXT_ROOT) return c.root.children.empty() ? nullptr : c.root.children.front().get();
    Node* node = nodeOf(c, from);
    if (!node) return nullptr;
    switch (code) {
    case LIST_NEXT_CHILD:
        return node->type == LIST_ITEM_GROUP && !node->children.empty() ? node->children.front().get() : nullptr;
    case LIST_NEXT_PARENT: return node->parent == &c.root ? nullptr : node->parent;
    default: break;
    }
    bool forward = code == LIST_NEXT_SIBLING || code == LIST_NEXT_CONTACT || code == LIST_NEXT_GROUP;
    int wanted = -2;  // any type
    if (code == LIST_NEXT_CONTACT || code == LIST_NEXT_PREVIOUS_CONTACT) wanted = LIST_ITEM_CONTACT;
    else if (code == LIST_NEXT_GROUP || code == LIST_NEXT_PREVIOUS_GROUP) wanted = LIST_ITEM_GROUP;
    else if (code != LIST_NEXT_SIBLING && code != LIST_NEXT_PREVIOUS) return nullptr;
    // The root is not in items, so a node found by its handle has a parent and siblings.
    auto& list = siblingsOf(node);
    int count = static_cast<int>(list.size());
    int at = 0;
    while (at < count && list[at].get() != node) ++at;
    // Stays among the siblings. With an information row, group A and contacts X and Y, the next
    // contact from A is X, and the previous group from Y is A, with X passed over.
    for (int i = forward ? at + 1 : at - 1; i >= 0 && i < count; i += forward ? 1 : -1)
        if (wanted == -2 || list[i]->type == wanted) return list[i].get();
    return nullptr;
}

void paintRow(const ListControl& c, HDC dc, const Row& row, const RECT& bounds, int clientRight)
{
    const Node& node = *row.node;
    bool selected = node.handle == c.selected;
    bool enabled = IsWindowEnabled(c.window) != FALSE;
    int cellsLeft = clientRight - c.columns * CELL_WIDTH;
    if (selected) {
        RECT band = bounds;
        // The highlight ends where the image columns begin, so the cells keep the plain
        // background.
        band.right = cellsLeft;
        FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    int left = glyphLeft(c, row.depth);
    int middle = (bounds.top + bounds.bottom) / 2;
    COLORREF ink = !enabled ? GetSysColor(COLOR_GRAYTEXT) : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : rowColour(c, node);
    if (node.type == LIST_ITEM_GROUP) {
        // The expand box: a square with a minus when open, a plus when closed.
        HPEN pen = CreatePen(PS_SOLID, 1, ink);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        // Rectangle and LineTo leave out their far end, so the box is 9 by 9 pixels around left +
        // 5, the minus runs from left + 3 to left + 7, and the upright of the plus from middle - 2
        // to middle + 2.
        Rectangle(dc, left + 1, middle - 4, left + 10, middle + 5);
        MoveToEx(dc, left + 3, middle, nullptr);
        LineTo(dc, left + 8, middle);
        if (!node.expanded) {
            MoveToEx(dc, left + 5, middle - 2, nullptr);
            LineTo(dc, left + 5, middle + 3);
        }
        // The old objects go back first, as a pen must not be deleted while a DC has it selected.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    HGDIOBJ oldFont = SelectObject(dc, rowFont(c, node));
    SetTextColor(dc, ink);
    SetBkMode(dc, TRANSPARENT);
    RECT text = bounds;
    text.left = left + GLYPH_WIDTH;
    text.right = cellsLeft - 2;
    // DT_NOPREFIX shows an ampersand in a name as it is, instead of underlining the letter after
    // it.
    UINT style = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (node.type == LIST_ITEM_INFO) {
        // An information row reads as such: its text in the middle of the text area.
        style |= DT_CENTER;
    }
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(node.text.c_str()), static_cast<int>(node.text.size()), &text, style);
    SelectObject(dc, oldFont);
    if (!c.images) return;
    int top = bounds.top + (c.rowHeight - ICON_SIZE) / 2;
    for (int column = 0; column < c.columns; ++column) {
        if (node.images[column] == BLANK_IMAGE) continue;
        ImageList_Draw(c.images, node.images[column], dc, cellsLeft + column * CELL_WIDTH + 1, top,
                       enabled ? ILD_NORMAL : ILD_BLEND50);
    }
}

// Draws the whole client area into `target`, for WM_PAINT and WM_PRINTCLIENT.
void paintTo(ListControl& c, HDC target)
{
    RECT client;
    GetClientRect(c.window, &client);
    // Drawn off screen first, so a repaint does not flicker.
    HDC dc = CreateCompatibleDC(target);
    // Compatible with the target and not with the new memory DC, which still holds a monochrome
    // bitmap. The minimum of one pixel covers an empty client area.
    HBITMAP bitmap = CreateCompatibleBitmap(target, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HBRUSH background = CreateSolidBrush(c.look.background);
    FillRect(dc, &client, background);
    DeleteObject(background);
    std::vector<Row> rows = visibleRows(c);
    for (size_t i = 0; i < rows.size(); ++i) {
        RECT bounds{0, static_cast<LONG>(i) * c.rowHeight - c.scrollTop, client.right,
                    static_cast<LONG>(i + 1) * c.rowHeight - c.scrollTop};
        if (bounds.bottom <= 0 || bounds.top >= client.bottom) continue;
        paintRow(c, dc, rows[i], bounds, client.right);
    }
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

void scrollTo(ListControl& c, int top)
{
    c.scrollTop = top;
    changed(c);
}

// The message says just what kind of change hit which contact; the group and the hidden flag are
// read from the database now, so queued changes end in the current state. The tree is updated
// before the parent is told, so the parent can use the item at once.
void onDatabaseChange(ListControl& c, WPARAM change, ContactHandle contact)
{
    Node* node = contactNode(c, contact);
    switch (change) {
    case CONTACT_ADDED:
        // A contact already listed is left alone and a hidden one may be refused by
        // addContactNode; in both cases the parent hears nothing.
        if (!node && (node = addContactNode(c, contact))) {
            changed(c);
            notifyParent(c, LIST_NOTIFY_NEW_CONTACT, node);
        }
        break;
    case GROUP_CHANGED:
        if (node) {
            // The same node moves, so its handle, cell images and selection survive. The group it
            // leaves stays in the tree even when empty.
            std::unique_ptr<Node> moved = detachNode(node);
            insertNode(c, groupFor(c, settingText(contact, "CList", "Group")), std::move(moved));
            changed(c);
            notifyParent(c, LIST_NOTIFY_CONTACT_MOVED, node);
        }
        break;
    case HIDDEN_CHANGED:
        // With hidden contacts shown, the flag changes nothing in the list. Otherwise the contact
        // leaves or enters, and a write that leaves the state as it was matches neither branch.
        if (GetWindowLongW(c.window, GWL_STYLE) & LIST_STYLE_SHOW_HIDDEN) break;
        if (node && isHiddenContact(contact)) {
            deleteNode(c, node);
            changed(c);
        } else if (!node && !isHiddenContact(contact) && (node = addContactNode(c, contact))) {
            changed(c);
            notifyParent(c, LIST_NOTIFY_NEW_CONTACT, node);
        }
        break;
    default: break;
    }
}

// Cases that end in break have changed something and share the refresh at the bottom. Those that
// return are queries or refusals, or refresh by themselves, as deleting an item and adding a row
// do.
LRESULT onListMessage(ListControl& c, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LIST_DELETE_ITEM:
        if (Node* node = nodeOf(c, wParam)) {
            // Deleting a group takes its subgroups, information rows and contacts with it.
            deleteNode(c, node);
            changed(c);
        }
        return 0;
    case LIST_FIND_CONTACT: {
        Node* node = contactNode(c, reinterpret_cast<ContactHandle>(wParam));
        return node ? static_cast<LRESULT>(node->handle) : 0;
    }
    case LIST_GET_CELL_IMAGE: {
        Node* node = nodeOf(c, wParam);
        int column = LOWORD(lParam);
        // An unknown item or column reads as an empty cell.
        return node && column < MAX_COLUMNS ? node->images[column] : BLANK_IMAGE;
    }
    case LIST_GET_CELL_IMAGE_LIST: return reinterpret_cast<LRESULT>(c.images);
    case LIST_HIT_TEST: {
        Hit hit = hitTest(c, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (auto* flags = reinterpret_cast<DWORD*>(wParam)) *flags = hit.flags;
        return hit.node ? static_cast<LRESULT>(hit.node->handle) : 0;
    }
    case LIST_SET_BACKGROUND_BITMAP: c.look.backgroundBitmap = reinterpret_cast<HBITMAP>(lParam); break;
    case LIST_SET_BACKGROUND_COLOUR: c.look.background = static_cast<COLORREF>(wParam); break;
    // Clamped before the cast, because paintRow and collectRows read a node's images up to this
    // count and the array has MAX_COLUMNS entries.
    case LIST_SET_CELL_COLUMNS: c.columns = static_cast<int>(std::min<WPARAM>(wParam, MAX_COLUMNS)); break;
    case LIST_SET_CELL_IMAGE: {
        Node* node = nodeOf(c, wParam);
        int column = LOWORD(lParam);
        if (!node || column >= MAX_COLUMNS) return 0;
        // The low word of lParam is the column and the high word the image, cut to a byte:
        // MAKELPARAM(2, 5) puts image 5 in column 2. Columns beyond the current count are stored
        // too and show once the count grows.
        node->images[column] = static_cast<uint8_t>(HIWORD(lParam));
        break;
    }
    case LIST_SET_CELL_IMAGE_LIST: c.images = reinterpret_cast<HIMAGELIST>(lParam); break;
    case LIST_SET_INDENT: c.look.indent = static_cast<int>(wParam); break;
    case LIST_SET_HIDE_EMPTY_GROUPS: c.look.hideEmptyGroups = wParam != 0; break;
    case LIST_SET_GREY_OUT_FLAGS: c.look.greyOutFlags = static_cast<DWORD>(wParam); break;
    case LIST_SET_LEFT_MARGIN: c.look.leftMargin = static_cast<int>(wParam); break;
    case LIST_GET_ITEM_TYPE: {
        Node* node = nodeOf(c, wParam);
        return node ? node->type : LIST_ITEM_INVALID;
    }
    case LIST_GET_NEXT_ITEM: {
        Node* node = navigate(c, wParam, static_cast<uintptr_t>(lParam));
        return node ? static_cast<LRESULT>(node->handle) : 0;
    }
    case LIST_SET_TEXT_COLOUR:
        if (wParam < LIST_FONT_COUNT) c.look.textColours[wParam] = static_cast<COLORREF>(lParam);
        break;
    case LIST_ADD_INFO_ROW: {
        auto* record = reinterpret_cast<const ListInfoRowRecord*>(lParam);
        // A record of another size may have its fields laid out differently, so it is refused with
        // 0, the same answer as for a parent that is not a group.
        if (!record || record->cbSize != static_cast<int>(sizeof(ListInfoRowRecord))) return 0;
        Node* parent = &c.root;
        if (record->parentGroup) {
            parent = nodeOf(c, reinterpret_cast<uintptr_t>(record->parentGroup));
            if (!parent || parent->type != LIST_ITEM_GROUP) return 0;
        }
        auto node = std::make_unique<Node>();
        node->handle = nextItemHandle++;
        node->type = LIST_ITEM_INFO;
        // Copied into the node, so the caller's buffer is needed just for the call.
        if (record->text) node->text = reinterpret_cast<const char16_t*>(record->text);
        node->infoFlags = record->flags;
        Node* added = insertNode(c, parent, std::move(node));
        changed(c);
        return static_cast<LRESULT>(added->handle);
    }
    default: return 0;
    }
    changed(c);
    return 0;
}

LRESULT CALLBACK listWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ListControl* c = controlOf(window);
    // List messages are taken by range, so LIST_DELETE_ITEM and LIST_ADD_INFO_ROW have to stay the
    // lowest and highest of them.
    if (message >= LIST_DELETE_ITEM && message <= LIST_ADD_INFO_ROW && c) return onListMessage(*c, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE: {
        // Made this early so that the later messages of window creation find it; DefWindowProcW
        // then gives the result that lets creation go on.
        c = new ListControl;
        c->window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
        break;
    }
    case WM_CREATE: {
        // Comes before the scroll bar, which needs the row height. The window joins the live set
        // last, when its tree is filled.
        setFont(*c, nullptr);
        rebuild(*c);
        updateScrollBar(*c);
        std::lock_guard<std::mutex> guard(liveMutex);
        liveControls.insert(window);
        return 0;
    }
    case WM_NCDESTROY: {
        {
            std::lock_guard<std::mutex> guard(liveMutex);
            // Leaves the live set before the state is deleted, so toEveryControl stops picking
            // this window.
            liveControls.erase(window);
        }
        // Just the bold font was made here; the page's font and the image list are not freed.
        if (c && c->groupFont) DeleteObject(c->groupFont);
        delete c;
        // From here on controlOf gives null for this window, and the handlers test for that.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    }
    case WM_SETFONT:
        if (!c) break;
        setFont(*c, reinterpret_cast<HFONT>(wParam));
        changed(*c);
        return 0;
    case WM_GETFONT: return c ? reinterpret_cast<LRESULT>(c->font) : 0;
    case WM_STYLECHANGED: {
        auto* styles = reinterpret_cast<const STYLESTRUCT*>(lParam);
        // The XOR leaves the bits that flipped, so other style changes do not cause a rebuild,
        // which would blank the cell images.
        if (c && wParam == static_cast<WPARAM>(GWL_STYLE) &&
            ((styles->styleOld ^ styles->styleNew) & LIST_STYLE_SHOW_HIDDEN)) {
            rebuild(*c);
            changed(*c);
            notifyParent(*c, LIST_NOTIFY_REBUILT, nullptr);
        }
        return 0;
    }
    case WM_SIZE:
        if (c) changed(*c);
        return 0;
    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    // paintTo fills the whole client area, so erasing first would just add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        if (!c) break;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paintTo(*c, dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (!c) break;
        paintTo(*c, reinterpret_cast<HDC>(wParam));
        return 0;
    // Without this a dialog would use the arrow keys to move the focus, and WM_KEYDOWN would not
    // see them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        if (!c) break;
        SetFocus(window);
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        Hit hit = hitTest(*c, point.x, point.y);
        if (hit.node) {
            c->selected = hit.node->handle;
            // hitTest reports the glyph area for contacts and information rows too, hence the
            // check of the type.
            if (hit.node->type == LIST_ITEM_GROUP && (hit.flags & LIST_HIT_GLYPH)) {
                hit.node->expanded = !hit.node->expanded;
                notifyParent(*c, LIST_NOTIFY_EXPANDED, hit.node);
            }
            changed(*c);
        }
        // Also sent for a click below the last row, with a null item and flags that tell why. A
        // click on an expand box gives two notifications, first the expansion and then the click.
        notifyParent(*c, LIST_NOTIFY_CLICK, hit.node, &hit, point);
        return 0;
    }
    case WM_KEYDOWN: {
        if (!c) break;
        std::vector<Row> rows = visibleRows(*c);
        // Ends at rows.size() when nothing is selected or the selected row is out of view in a
        // closed group. Down then picks the first row, and Up does nothing.
        size_t at = 0;
        while (at < rows.size() && rows[at].node->handle != c->selected) ++at;
        if (wParam == VK_DOWN && at + 1 < rows.size()) c->selected = rows[at + 1].node->handle;
        else if (wParam == VK_DOWN && at == rows.size() && !rows.empty()) c->selected = rows.front().node->handle;
        else if (wParam == VK_UP && at > 0 && at < rows.size()) c->selected = rows[at - 1].node->handle;
        else if ((wParam == VK_LEFT || wParam == VK_RIGHT) && at < rows.size() && rows[at].node->type == LIST_ITEM_GROUP &&
                 rows[at].node->expanded != (wParam == VK_RIGHT)) {
            // Reached just when the state really changes: Right on an open group neither alters it
            // nor notifies.
            rows[at].node->expanded = wParam == VK_RIGHT;
            notifyParent(*c, LIST_NOTIFY_EXPANDED, rows[at].node);
        }
        changed(*c);
        return 0;
    }
    case WM_VSCROLL: {
        if (!c) break;
        RECT client;
        GetClientRect(window, &client);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        // The position in wParam has 16 bits, which at 18 pixels a row ends after some 3640 rows;
        // the tracked position has 32.
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(window, SB_VERT, &info);
        int top = c->scrollTop;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: top -= c->rowHeight; break;
        case SB_LINEDOWN: top += c->rowHeight; break;
        case SB_PAGEUP: top -= client.bottom; break;
        case SB_PAGEDOWN: top += client.bottom; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = info.nTrackPos; break;
        case SB_TOP: top = 0; break;
        // Far past the end; updateScrollBar brings it back to the last position.
        case SB_BOTTOM: top = 1 << 30; break;
        default: break;
        }
        scrollTo(*c, top);
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (!c) break;
        // One notch is WHEEL_DELTA and moves three rows: turned away from the user, it lowers
        // scrollTop by 54 with rows of 18 pixels.
        scrollTo(*c, c->scrollTop - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3 * c->rowHeight);
        return 0;
    case MSG_DATABASE_CHANGE:
        if (c) onDatabaseChange(*c, wParam, reinterpret_cast<ContactHandle>(lParam));
        return 0;
    case MSG_OPTIONS_CHANGED:
        if (!c) break;
        // The page's settings give way to the host's look, and the notification lets the page set
        // them again. Column count, image list and cell images are not part of Look and stay.
        c->look = hostLook();
        changed(*c);
        notifyParent(*c, LIST_NOTIFY_OPTIONS_CHANGED, nullptr);
        return 0;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Delivers a message to every live control: directly on the control's own
// thread, posted from any other, so that a writer thread never waits for
// a window thread that may be waiting for it.
void toEveryControl(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Copied under the lock and used without it: a handler run by SendMessageW may create or
    // destroy a control, and both take liveMutex, which one thread cannot lock twice.
    std::vector<HWND> windows;
    {
        std::lock_guard<std::mutex> guard(liveMutex);
        windows.assign(liveControls.begin(), liveControls.end());
    }
    for (HWND window : windows) {
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) SendMessageW(window, message, wParam, lParam);
        else PostMessageW(window, message, wParam, lParam);
    }
}

// Uses the same order and bounds as paintTo, in client coordinates, but includes rows scrolled out
// of view, so a row above the window has a negative top. Images are cut to the columns in use.
void collectRows(const ListControl& c, std::vector<SimListRow>& out)
{
    RECT client;
    GetClientRect(c.window, &client);
    std::vector<Row> rows = visibleRows(c);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Node& node = *rows[i].node;
        SimListRow row;
        row.item = reinterpret_cast<HANDLE>(node.handle);
        row.type = node.type;
        row.depth = rows[i].depth;
        row.text = node.text;
        row.expanded = node.expanded;
        row.images.assign(node.images, node.images + c.columns);
        row.bounds = RECT{0, static_cast<LONG>(i) * c.rowHeight - c.scrollTop, client.right,
                          static_cast<LONG>(i + 1) * c.rowHeight - c.scrollTop};
        out.push_back(row);
    }
}

}  // namespace

void registerContactListClass()
{
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    // CS_GLOBALCLASS lets other modules, such as a plug-in, create the control by class name,
    // though the class is registered under the running program's module.
    type.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    type.lpfnWndProc = listWindowProc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    type.lpszClassName = CONTACT_LIST_CLASS;
    RegisterClassExW(&type);
}

std::vector<SimListRow> simContactListRows(HWND list)
{
    std::vector<SimListRow> out;
    // A window without control state gives an empty list.
    if (ListControl* c = controlOf(list)) collectRows(*c, out);
    return out;
}

SimListLook simContactListLook(HWND list)
{
    SimListLook out{};
    ListControl* c = controlOf(list);
    if (!c) return out;
    out.background = c->look.background;
    out.backgroundBitmap = c->look.backgroundBitmap;
    out.greyOutFlags = c->look.greyOutFlags;
    out.leftMargin = c->look.leftMargin;
    out.indent = c->look.indent;
    out.hideEmptyGroups = c->look.hideEmptyGroups;
    out.cellColumns = c->columns;
    out.images = c->images;
    // Copies LIST_FONT_COUNT colours, so the target array needs room for as many.
    std::copy(std::begin(c->look.textColours), std::end(c->look.textColours), out.textColours);
    out.rowHeight = c->rowHeight;
    out.cellWidth = CELL_WIDTH;
    return out;
}

void simContactListOptionsChanged() { toEveryControl(MSG_OPTIONS_CHANGED, 0, 0); }

// Passes on what adds, moves, hides or shows a contact: a new contact, and writes of "Group" or
// "Hidden" in module "CList". The SettingWrite is read here and not sent on, since a posted
// message is handled after this call returns; the contact travels as a plain value.
void simContactListDatabaseEvent(const char* event, WPARAM wParam, LPARAM lParam)
{
    if (!event) return;
    if (std::strcmp(event, hostnames::EV_CONTACT_ADDED) == 0) {
        toEveryControl(MSG_DATABASE_CHANGE, CONTACT_ADDED, static_cast<LPARAM>(wParam));
        return;
    }
    // A setting written without a contact has no row to update, so a wParam of 0 ends here.
    if (std::strcmp(event, hostnames::EV_SETTING_CHANGED) != 0 || !wParam) return;
    auto* write = reinterpret_cast<const SettingWrite*>(lParam);
    if (!write || !write->module || !write->setting || std::strcmp(write->module, "CList") != 0) return;
    if (std::strcmp(write->setting, "Group") == 0) toEveryControl(MSG_DATABASE_CHANGE, GROUP_CHANGED, static_cast<LPARAM>(wParam));
    else if (std::strcmp(write->setting, "Hidden") == 0) toEveryControl(MSG_DATABASE_CHANGE, HIDDEN_CHANGED, static_cast<LPARAM>(wParam));
}
