// The recent-changes window (dialog 400): a modeless window of the host's
// main thread that draws the open RecentChangesView. New reports arrive as a
// posted wake-up from the worker, and are shown at most a few times a second
// however fast they come; the type toggles, the search box and the contact
// drop-down filter; a click on a column's header sorts by it; a double-click
// or Enter opens the contact's history through the popup relay window; the
// context menu copies the selected rows and sets how many reports are kept;
// "Save as CSV..." writes the shown rows, "Clear..." empties the list; rows
// new since the window last closed are bold. Its size, place, sort order and
// column widths are kept in module "Kestrine".
#include "host/bindings.h"
#include "host/host_names.h"
#include "host/plugin_facts.h"
#include "host/profile_paths.h"
#include "host/settings_keys.h"
#include "host/translation_guard.h"
#include "options/options_table.h"
#include "options/type_options.h"
#include "platform/platform.h"
#include "popups/popups.h"
#include "recent_changes/journal.h"
#include "recent_changes/recent_changes.h"
#include "recent_changes/recent_changes_view.h"
#include "recent_changes/recent_changes_window.h"
#include "resources/resource.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

// Posted by the worker's wake-up; the window then copies the new reports.
constexpr UINT WM_RECENT_CHANGES_ARRIVED = WM_APP + 1;
constexpr char WIDTH_KEY[] = "RecentChangesWidth";    // word, pixels
constexpr char HEIGHT_KEY[] = "RecentChangesHeight";  // word, pixels
constexpr char LEFT_KEY[] = "RecentChangesLeft";      // double word, screen pixels (may be negative)
constexpr char TOP_KEY[] = "RecentChangesTop";
constexpr char SORT_COLUMN_KEY[] = "RecentChangesSortColumn";          // byte: a RecentChangesColumn
constexpr char SORT_DESCENDING_KEY[] = "RecentChangesSortDescending";  // byte
// Reports that pour in are shown together: the first wake-up arms this
// timer, and only its end takes them (and so lets the next wake-up come). A
// posted message is served before input, paint and timers, so one message
// per refresh, not per report, is what keeps the host's loop going.
constexpr UINT_PTR REFRESH_TIMER = 1;
constexpr UINT REFRESH_INTERVAL_MS = 250;
constexpr size_t KEEP_CHOICES[] = {100, 500, 1000, 5000, 10000};
constexpr int PATH_SIZE = OPTION_TEXT_SIZE;
// The runs of ids indexed from their first, each ending before the next id.
static_assert(IDC_RECENT_CLOSE < IDC_RECENT_TYPE_FIRST, "the window's controls run into the type toggles");
static_assert(IDC_RECENT_TYPE_FIRST + TRACKED_TYPE_COUNT <= IDM_RECENT_COPY, "the type toggles run into the menu");
static_assert(IDM_RECENT_COPY < IDM_RECENT_KEEP_FIRST, "the copy command runs into the keep choices");
static_assert(IDM_RECENT_KEEP_FIRST + std::size(KEEP_CHOICES) <= IDC_RECENT_LAST, "the keep choices run past the ids");
// The toggles named one by one are the run's, in table order.
static_assert(IDC_RECENT_TYPE_CLIENT == IDC_RECENT_TYPE_FIRST + TYPE_CLIENT &&
                  IDC_RECENT_TYPE_LISTENING == IDC_RECENT_TYPE_FIRST + TYPE_LISTENING &&
                  IDC_RECENT_TYPE_NICKNAME == IDC_RECENT_TYPE_FIRST + TYPE_NICKNAME &&
                  IDC_RECENT_TYPE_STATUS == IDC_RECENT_TYPE_FIRST + TYPE_STATUS &&
                  IDC_RECENT_TYPE_STATUS_MESSAGE == IDC_RECENT_TYPE_FIRST + TYPE_STATUS_MESSAGE &&
                  IDC_RECENT_TYPE_XSTATUS == IDC_RECENT_TYPE_FIRST + TYPE_XSTATUS &&
                  IDC_RECENT_TYPE_XSTATUS_MESSAGE == IDC_RECENT_TYPE_FIRST + TYPE_XSTATUS_MESSAGE,
              "one toggle per type, in table order");
static_assert(IDC_RECENT_TYPE_XSTATUS_MESSAGE == IDC_RECENT_TYPE_FIRST + TRACKED_TYPE_COUNT - 1,
              "the last toggle is the last type's");

// Which of a control's edges follow the window's right or bottom edge as
// it is resized; the others stay where the template put them.
enum : unsigned { MOVES_RIGHT = 1, GROWS_RIGHT = 2, MOVES_DOWN = 4, GROWS_DOWN = 8 };
struct Anchor {
    int control;
    unsigned follows;
};
const Anchor anchors[] = {
    {IDC_RECENT_CONTACT, MOVES_RIGHT},
    {IDC_RECENT_JOURNAL, MOVES_RIGHT},
    {IDC_RECENT_LIST, GROWS_RIGHT | GROWS_DOWN},
    {IDC_RECENT_SAVE, MOVES_DOWN},
    {IDC_RECENT_CLEAR, MOVES_DOWN},
    {IDC_RECENT_COUNT, MOVES_DOWN | GROWS_RIGHT},
    {IDC_RECENT_NEW_COUNT, MOVES_RIGHT | MOVES_DOWN},
    {IDC_RECENT_CLOSE, MOVES_RIGHT | MOVES_DOWN},
};

// The one window of a run; main thread only.
struct DialogState {
    HWND window = nullptr;
    RECT placed[std::size(anchors)] = {};  // where the template put each anchored control (client coordinates)
    SIZE laidOutFor = {};                  // the client size those places are for
    SIZE smallest = {};                    // the window may not be made smaller
    HICON icon = nullptr;
    HFONT bold = nullptr;   // the list's font in bold, for the new rows
    uint64_t selected = 0;  // sequence number of the focused report, 0: none
    bool updating = false;  // the list is being refilled: its selection notices are ours
    bool refreshArmed = false;  // a wake-up came and the timer runs: the next refresh is on its way
};
DialogState dialog;

const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
const wchar_t* wide(const std::u16string& text) { return wide(text.c_str()); }

HWND listOf(HWND window) { return GetDlgItem(window, IDC_RECENT_LIST); }

// A list view draws an item's image in its own column 0 and keeps room for
// it there in every row, so the type column is the list's column 0 and the
// order array shows it where the view has it. By view column, the list's:
constexpr int listColumnOf[RECENT_COLUMN_COUNT] = {1, 2, 0, 3, 4};
// and by the list's column, the view's.
constexpr int viewColumnOf[RECENT_COLUMN_COUNT] = {RECENT_COLUMN_TYPE, RECENT_COLUMN_TIME, RECENT_COLUMN_CONTACT,
                                                   RECENT_COLUMN_OLD, RECENT_COLUMN_NEW};
static_assert(listColumnOf[RECENT_COLUMN_TYPE] == 0, "the type column holds the image");

// The worker's wake-up, under the sink's lock: a post never waits for the window.
void postArrival(void* window) { PostMessageW(static_cast<HWND>(window), WM_RECENT_CHANGES_ARRIVED, 0, 0); }

int dialogUnitsToPixels(HWND window, int units)
{
    RECT box = {0, 0, units, 0};
    MapDialogRect(window, &box);
    return box.right;
}

void translateDialog(HWND window)
{
    TranslateDialogRecord record;
    std::memset(&record, 0, sizeof record);
    record.cbSize = sizeof record;
    record.window = window;
    callService(hostnames::LANG_TRANSLATE_DIALOG, 0, reinterpret_cast<LParam>(&record));
}

void addColumns(HWND list, const RecentChangesView& view)
{
    for (int at = 0; at < RECENT_COLUMN_COUNT; ++at) {
        const int shown = viewColumnOf[at];
        const RecentChangesColumnInfo& info = recentChangesColumns[shown];
        LVCOLUMNW column;
        std::memset(&column, 0, sizeof column);
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<LPWSTR>(wide(view.columnTitles()[shown]));
        column.cx = static_cast<int>(readNumberSetting(
            nullptr, KESTRINE_MODULE, info.widthKey,
            static_cast<uint32_t>(dialogUnitsToPixels(GetParent(list), info.defaultWidth))));
        column.iSubItem = at;
        SendMessageW(list, LVM_INSERTCOLUMNW, at, reinterpret_cast<LPARAM>(&column));
    }
    int order[RECENT_COLUMN_COUNT];
    for (int i = 0; i < RECENT_COLUMN_COUNT; ++i) order[i] = listColumnOf[i];
    SendMessageW(list, LVM_SETCOLUMNORDERARRAY, RECENT_COLUMN_COUNT, reinterpret_cast<LPARAM>(order));
}

// The header's arrow on the column the rows are sorted by.
void showSortArrow(HWND list, const RecentChangesView& view)
{
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    for (int at = 0; at < RECENT_COLUMN_COUNT; ++at) {
        HDITEMW item;
        std::memset(&item, 0, sizeof item);
        item.mask = HDI_FORMAT;
        if (!SendMessageW(header, HDM_GETITEMW, at, reinterpret_cast<LPARAM>(&item))) continue;
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (viewColumnOf[at] == view.sortColumn()) item.fmt |= view.sortDescending() ? HDF_SORTDOWN : HDF_SORTUP;
        SendMessageW(header, HDM_SETITEMW, at, reinterpret_cast<LPARAM>(&item));
    }
}

// The types' icons, image i the type of typeIndex i; the list view destroys
// the image list with itself.
void addTypeIcons(HWND list)
{
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, TRACKED_TYPE_COUNT, 0);
    if (!images) return;
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) {
        HICON icon = static_cast<HICON>(platformLoadSmallIcon(pluginInstance(), trackedTypes[t].iconId));
        ImageList_AddIcon(images, icon);
        platformDestroyIcon(icon);
    }
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
}

void rememberLayout(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    dialog.laidOutFor = {client.right, client.bottom};
    for (size_t i = 0; i < std::size(anchors); ++i) {
        HWND control = GetDlgItem(window, anchors[i].control);
        GetWindowRect(control, &dialog.placed[i]);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&dialog.placed[i]), 2);
    }
    RECT outer;
    GetWindowRect(window, &outer);
    dialog.smallest = {(outer.right - outer.left) * 2 / 3, (outer.bottom - outer.top) * 2 / 3};
}

void layOut(HWND window, int width, int height)
{
    const int dx = width - dialog.laidOutFor.cx, dy = height - dialog.laidOutFor.cy;
    HDWP moves = BeginDeferWindowPos(static_cast<int>(std::size(anchors)));
    for (size_t i = 0; i < std::size(anchors) && moves; ++i) {
        RECT box = dialog.placed[i];
        const unsigned f = anchors[i].follows;
        if (f & MOVES_RIGHT) box.left += dx;
        if (f & (MOVES_RIGHT | GROWS_RIGHT)) box.right += dx;
        if (f & MOVES_DOWN) box.top += dy;
        if (f & (MOVES_DOWN | GROWS_DOWN)) box.bottom += dy;
        moves = DeferWindowPos(moves, GetDlgItem(window, anchors[i].control), nullptr, box.left, box.top,
                               box.right - box.left, box.bottom - box.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (moves) EndDeferWindowPos(moves);
}

// The size and place the user left it at. A place off every screen (a
// monitor since taken away) is not taken: the window stays where the
// system centred it.
void restorePlacement(HWND window)
{
    RECT outer;
    GetWindowRect(window, &outer);
    int width = static_cast<int>(readNumberSetting(nullptr, KESTRINE_MODULE, WIDTH_KEY, 0));
    int height = static_cast<int>(readNumberSetting(nullptr, KESTRINE_MODULE, HEIGHT_KEY, 0));
    if (width >= dialog.smallest.cx && height >= dialog.smallest.cy)
        SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    constexpr uint32_t NONE = 0x80000000u;
    const uint32_t left = readNumberSetting(nullptr, KESTRINE_MODULE, LEFT_KEY, NONE);
    const uint32_t top = readNumberSetting(nullptr, KESTRINE_MODULE, TOP_KEY, NONE);
    if (left == NONE || top == NONE) return;
    GetWindowRect(window, &outer);
    RECT placed = {static_cast<int32_t>(left), static_cast<int32_t>(top),
                   static_cast<int32_t>(left) + (outer.right - outer.left),
                   static_cast<int32_t>(top) + (outer.bottom - outer.top)};
    if (!MonitorFromRect(&placed, MONITOR_DEFAULTTONULL)) return;
    SetWindowPos(window, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The size as the user left it, not a minimised or maximised one.
void storeSizes(HWND window)
{
    WINDOWPLACEMENT placement;
    std::memset(&placement, 0, sizeof placement);
    placement.length = sizeof placement;
    if (GetWindowPlacement(window, &placement)) {
        const RECT& box = placement.rcNormalPosition;
        writeNumberSetting(nullptr, KESTRINE_MODULE, WIDTH_KEY, SETTING_WORD, static_cast<uint32_t>(box.right - box.left));
        writeNumberSetting(nullptr, KESTRINE_MODULE, HEIGHT_KEY, SETTING_WORD, static_cast<uint32_t>(box.bottom - box.top));
        writeNumberSetting(nullptr, KESTRINE_MODULE, LEFT_KEY, SETTING_DWORD, static_cast<uint32_t>(box.left));
        writeNumberSetting(nullptr, KESTRINE_MODULE, TOP_KEY, SETTING_DWORD, static_cast<uint32_t>(box.top));
    }
    HWND list = listOf(window);
    for (int i = 0; i < RECENT_COLUMN_COUNT; ++i) {
        LRESULT width = SendMessageW(list, LVM_GETCOLUMNWIDTH, listColumnOf[i], 0);
        if (width > 0)
            writeNumberSetting(nullptr, KESTRINE_MODULE, recentChangesColumns[i].widthKey, SETTING_WORD,
                               static_cast<uint32_t>(width));
    }
}

// The list, the count and the title as the view has them now; the selected
// report stays selected where it is still shown.
void showView(HWND window, const RecentChangesView& view)
{
    HWND list = listOf(window);
    dialog.updating = true;
    SendMessageW(list, LVM_SETITEMCOUNT, view.shownCount(), LVSICF_NOSCROLL);
    LVITEMW state;
    std::memset(&state, 0, sizeof state);
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    long row = dialog.selected ? view.shownRowOf(dialog.selected) : -1;
    if (row >= 0) {
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    }
    InvalidateRect(list, nullptr, FALSE);
    dialog.updating = false;
    SetDlgItemTextW(window, IDC_RECENT_COUNT, wide(view.countText()));
    SetDlgItemTextW(window, IDC_RECENT_NEW_COUNT, wide(view.newCountText()));
    SetWindowTextW(window, wide(view.title()));
}

// "All contacts", then every contact with reports, the filtered one chosen.
// Filled again as it drops down, so it holds the contacts of reports that
// came since.
void fillContacts(HWND window, const RecentChangesView& view)
{
    HWND box = GetDlgItem(window, IDC_RECENT_CONTACT);
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(translateWide(u"All contacts"))));
    SendMessageW(box, CB_SETITEMDATA, 0, 0);
    int chosen = 0;
    for (const RecentChangesContact& contact : view.contactsWithReports()) {
        LRESULT at = SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(contact.name)));
        if (at < 0) continue;
        SendMessageW(box, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(contact.contact));
        if (contact.contact == view.filter().contact) chosen = static_cast<int>(at);
    }
    // A contact filtered to that has no reports yet is there all the same.
    if (view.filter().contact && chosen == 0) {
        LRESULT at = SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(view.title())));
        if (at >= 0) {
            SendMessageW(box, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(view.filter().contact));
            chosen = static_cast<int>(at);
        }
    }
    SendMessageW(box, CB_SETCURSEL, chosen, 0);
}

void showToggles(HWND window, const RecentChangesView& view)
{
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        SetDlgItemTextW(window, IDC_RECENT_TYPE_FIRST + i, wide(view.typeName(i)));
        CheckDlgButton(window, IDC_RECENT_TYPE_FIRST + i, view.filter().types & (1u << i) ? BST_CHECKED : BST_UNCHECKED);
    }
}

long selectedRow(HWND window)
{
    return static_cast<long>(SendMessageW(listOf(window), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The contact's history, as a popup's "Show history" opens it: through the
// relay window, which runs the host's action on its own (this) thread.
void openHistoryOf(const RecentChangesView& view, long row)
{
    if (row < 0 || static_cast<size_t>(row) >= view.shownCount()) return;
    const RecentChange& change = view.shownChange(static_cast<size_t>(row));
    // A session's start has no contact, and a handle that names no contact now is not the host's to follow.
    if (change.typeIndex < 0 || change.contactGone) return;
    SendPopupAction(change.contact, POPUP_ACTION_SHOW_HISTORY);
}

// The selected rows, top to bottom, with the column titles, as Unicode text
// on the clipboard: tab-separated, as a spreadsheet pastes it.
void copySelectedRows(HWND window, const RecentChangesView& view)
{
    std::vector<size_t> rows;
    HWND list = listOf(window);
    for (LRESULT row = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED); row >= 0;
         row = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))
        rows.push_back(static_cast<size_t>(row));
    if (rows.empty()) return;
    const std::u16string text = view.copiedText(rows);
    const size_t bytes = (text.size() + 1) * sizeof(char16_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block) return;
    if (void* at = GlobalLock(block)) {
        std::memcpy(at, text.c_str(), bytes);
        GlobalUnlock(block);
    }
    if (OpenClipboard(window)) {
        EmptyClipboard();
        if (SetClipboardData(CF_UNICODETEXT, block)) block = nullptr;  // the clipboard's now
        CloseClipboard();
    }
    if (block) GlobalFree(block);
}

// The save dialog starts in the profile folder, as every other file of the
// plug-in does (a name without a folder lies there).
void saveAsCsv(HWND window, const RecentChangesView& view)
{
    char16_t path[PATH_SIZE] = {};
    if (!toAbsolutePath(path, PATH_SIZE, u"recent-changes.csv")) path[0] = 0;
    std::u16string filter;
    const char16_t* const pairs[] = {translateWide(u"CSV files (*.csv)"), u"*.csv", translateWide(u"All Files (*.*)"),
                                     u"*.*"};
    for (const char16_t* part : pairs) {
        filter += part;
        filter.push_back(u'\0');
    }  // the string's own terminator ends the list
    std::u16string title = translateWide(u"Save as CSV");
    OPENFILENAMEW save;
    std::memset(&save, 0, sizeof save);
    save.lStructSize = sizeof save;
    save.hwndOwner = window;
    save.lpstrFilter = wide(filter);
    save.lpstrFile = reinterpret_cast<LPWSTR>(path);
    save.nMaxFile = PATH_SIZE;
    save.lpstrTitle = wide(title);
    save.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOREADONLYRETURN | OFN_PATHMUSTEXIST | OFN_EXPLORER |
                 OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    save.lpstrDefExt = L"csv";
    if (!GetSaveFileNameW(&save)) return;
    // Written beside the file and put in its place whole: a full disk never
    // leaves a cut file where an earlier one was.
    const std::string bytes = view.csv();
    if (!platformReplaceFile(path, bytes.data(), bytes.size()))
        MessageBoxW(window, wide(translateWide(u"The file could not be written.")), wide(title), MB_OK | MB_ICONWARNING);
}

// Right-click: copy the selected row, and how many reports to keep.
void showContextMenu(HWND window, const RecentChangesView& view, int x, int y)
{
    HMENU menu = CreatePopupMenu(), keep = CreatePopupMenu();
    if (!menu || !keep) {
        if (menu) DestroyMenu(menu);
        if (keep) DestroyMenu(keep);
        return;
    }
    const size_t limit = recentChangesLimit();
    for (size_t i = 0; i < std::size(KEEP_CHOICES); ++i) {
        wchar_t text[64] = {};
        if (mmi.snwprintf)
            mmi.snwprintf(reinterpret_cast<char16_t*>(text), 64, translateWideFormat(u"%d changes"),
                          static_cast<int>(KEEP_CHOICES[i]));
        AppendMenuW(keep, MF_STRING | (KEEP_CHOICES[i] == limit ? MF_CHECKED : MF_UNCHECKED),
                    IDM_RECENT_KEEP_FIRST + i, text);
    }
    const long row = selectedRow(window);
    AppendMenuW(menu, MF_STRING | (row >= 0 && static_cast<size_t>(row) < view.shownCount() ? 0 : MF_GRAYED),
                IDM_RECENT_COPY, wide(translateWide(u"&Copy")));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(keep), wide(translateWide(u"&Keep the last")));
    if (x == -1 && y == -1) {  // from the keyboard: below the list's top left corner
        RECT box;
        GetWindowRect(listOf(window), &box);
        x = box.left + 8;
        y = box.top + 8;
    }
    // The choice comes back as a command, as a menu bar's would.
    int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, window, nullptr);
    DestroyMenu(menu);  // and the submenu with it
    if (command) PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

void onCommand(HWND window, RecentChangesView& view, int id, int code)
{
    if (id >= IDC_RECENT_TYPE_FIRST && id < IDC_RECENT_TYPE_FIRST + TRACKED_TYPE_COUNT && code == BN_CLICKED) {
        view.setTypeShown(id - IDC_RECENT_TYPE_FIRST, IsDlgButtonChecked(window, id) == BST_CHECKED);
        showView(window, view);
    } else if (id == IDC_RECENT_SEARCH && code == EN_CHANGE) {
        int length = GetWindowTextLengthW(GetDlgItem(window, id));
        std::u16string search(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
        GetDlgItemTextW(window, id, reinterpret_cast<LPWSTR>(&search[0]), static_cast<int>(search.size()));
        search.resize(std::char_traits<char16_t>::length(search.c_str()));
        view.setSearch(search);
        showView(window, view);
    } else if (id == IDC_RECENT_SAVE && code == BN_CLICKED) {
        saveAsCsv(window, view);
    } else if (id == IDC_RECENT_CLEAR && code == BN_CLICKED) {
        if (MessageBoxW(window, wide(translateWide(u"Clear the list of recent changes? The log file stays as it is.")),
                        wide(view.title()), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
            view.clear();
            dialog.selected = 0;
            showView(window, view);
        }
    } else if (id == IDC_RECENT_CONTACT && code == CBN_DROPDOWN) {
        fillContacts(window, view);
    } else if (id == IDC_RECENT_CONTACT && code == CBN_SELCHANGE) {
        HWND box = GetDlgItem(window, id);
        LRESULT at = SendMessageW(box, CB_GETCURSEL, 0, 0);
        if (at >= 0) {
            view.setContact(reinterpret_cast<ContactHandle>(SendMessageW(box, CB_GETITEMDATA, at, 0)));
            showView(window, view);
        }
    } else if (id == IDC_RECENT_JOURNAL && code == BN_CLICKED) {
        setJournalOn(IsDlgButtonChecked(window, id) == BST_CHECKED);
    } else if (id == IDOK) {  // Enter, where the host's message loop makes dialog keys of it
        openHistoryOf(view, selectedRow(window));
    } else if (id == IDC_RECENT_CLOSE || id == IDCANCEL) {
        DestroyWindow(window);
    } else if (id == IDM_RECENT_COPY) {
        copySelectedRows(window, view);
    } else if (id >= IDM_RECENT_KEEP_FIRST && id < IDM_RECENT_KEEP_FIRST + static_cast<int>(std::size(KEEP_CHOICES))) {
        setRecentChangesLimit(KEEP_CHOICES[id - IDM_RECENT_KEEP_FIRST]);
        view.refresh();  // lets go of what is beyond the new limit
        showView(window, view);
    }
}

// The drop-down shows the contact filtered to (a menu may have chosen it):
// an entry of its own when it is not listed yet.
void showContactChoice(HWND window, const RecentChangesView& view)
{
    HWND box = GetDlgItem(window, IDC_RECENT_CONTACT);
    const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
    for (LRESULT at = 0; at < count; ++at) {
        if (reinterpret_cast<ContactHandle>(SendMessageW(box, CB_GETITEMDATA, at, 0)) != view.filter().contact) continue;
        if (SendMessageW(box, CB_GETCURSEL, 0, 0) != at) SendMessageW(box, CB_SETCURSEL, at, 0);
        return;
    }
    fillContacts(window, view);
}

// A click on a column's header: sorted by it, the other way round when it
// already was; time starts newest first, the others A to Z.
void sortByColumn(HWND window, RecentChangesView& view, int listColumn)
{
    if (listColumn < 0 || listColumn >= RECENT_COLUMN_COUNT) return;
    const int column = viewColumnOf[listColumn];
    const bool descending = column == view.sortColumn() ? !view.sortDescending() : column == RECENT_COLUMN_TIME;
    view.setSort(column, descending);
    writeNumberSetting(nullptr, KESTRINE_MODULE, SORT_COLUMN_KEY, SETTING_BYTE, static_cast<uint32_t>(column));
    writeNumberSetting(nullptr, KESTRINE_MODULE, SORT_DESCENDING_KEY, SETTING_BYTE, descending ? 1 : 0);
    showSortArrow(listOf(window), view);
    showView(window, view);
}

// New rows in bold; the marks of the sessions' starts in grey.
LRESULT drawRow(const RecentChangesView& view, NMLVCUSTOMDRAW& draw)
{
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
        const size_t row = static_cast<size_t>(draw.nmcd.dwItemSpec);
        if (row >= view.shownCount()) return CDRF_DODEFAULT;
        if (view.isSessionStart(row)) {
            draw.clrText = GetSysColor(COLOR_GRAYTEXT);
            return CDRF_DODEFAULT;
        }
        if (view.isNew(row) && dialog.bold) {
            SelectObject(draw.nmcd.hdc, dialog.bold);
            return CDRF_NEWFONT;
        }
        return CDRF_DODEFAULT;
    }
    default: return CDRF_DODEFAULT;
    }
}

void fillCell(const RecentChangesView& view, NMLVDISPINFOW& cell)
{
    LVITEMW& item = cell.item;
    if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= view.shownCount()) return;
    if (item.iSubItem < 0 || item.iSubItem >= RECENT_COLUMN_COUNT) return;
    // The view makes a row's texts as they are drawn: copied into the
    // list's own buffer, cut to it as the list would cut them.
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        const std::u16string& text = view.shownTexts(static_cast<size_t>(item.iItem))[viewColumnOf[item.iSubItem]];
        const size_t kept = text.size() < static_cast<size_t>(item.cchTextMax) ? text.size() : item.cchTextMax - 1;
        std::memcpy(item.pszText, text.data(), kept * sizeof(char16_t));
        item.pszText[kept] = 0;
    }
    if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0) {
        const int type = view.shownChange(static_cast<size_t>(item.iItem)).typeIndex;
        item.iImage = type >= 0 ? type : I_IMAGENONE;
    }
}

INT_PTR onNotify(HWND window, RecentChangesView& view, const NMHDR& header)
{
    if (header.idFrom != IDC_RECENT_LIST) return FALSE;
    switch (header.code) {
    case LVN_GETDISPINFOW: fillCell(view, *reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header))); return TRUE;
    case NM_DBLCLK: openHistoryOf(view, reinterpret_cast<const NMITEMACTIVATE&>(header).iItem); return TRUE;
    case LVN_COLUMNCLICK: sortByColumn(window, view, reinterpret_cast<const NMLISTVIEW&>(header).iSubItem); return TRUE;
    case NM_CUSTOMDRAW:
        SetWindowLongPtrW(window, DWLP_MSGRESULT,
                          drawRow(view, *reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header))));
        return TRUE;
    case NM_RETURN:
        openHistoryOf(view, selectedRow(window));
        SetWindowLongPtrW(window, DWLP_MSGRESULT, 1);  // handled: no item activation after it
        return TRUE;
    case LVN_ITEMCHANGED: {
        const NMLISTVIEW& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if (dialog.updating || !(change.uChanged & LVIF_STATE)) return FALSE;
        if ((change.uNewState & LVIS_SELECTED) && change.iItem >= 0 &&
            static_cast<size_t>(change.iItem) < view.shownCount())
            dialog.selected = view.shownChange(static_cast<size_t>(change.iItem)).sequence;
        else if (!(change.uNewState & LVIS_SELECTED) && selectedRow(window) < 0)
            dialog.selected = 0;
        return FALSE;
    }
    default: return FALSE;
    }
}

void onInit(HWND window, RecentChangesView& view)
{
    dialog.window = window;
    translateDialog(window);
    dialog.icon = static_cast<HICON>(platformLoadSmallIcon(pluginInstance(), IDI_KESTRINE));
    if (dialog.icon) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(dialog.icon));
    HWND list = listOf(window);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER);
    addTypeIcons(list);
    addColumns(list, view);
    view.setSort(static_cast<int>(readByteSetting(nullptr, KESTRINE_MODULE, SORT_COLUMN_KEY, RECENT_COLUMN_TIME)),
                 readByteSetting(nullptr, KESTRINE_MODULE, SORT_DESCENDING_KEY, 1) != 0);
    showSortArrow(list, view);
    // The list's font, or the dialog's when the list draws in the system's own.
    HFONT shown = reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0));
    if (!shown) shown = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW font;
    if (shown && GetObjectW(shown, sizeof font, &font)) {
        font.lfWeight = FW_BOLD;
        dialog.bold = CreateFontIndirectW(&font);
    }
    showToggles(window, view);
    fillContacts(window, view);
    CheckDlgButton(window, IDC_RECENT_JOURNAL, journalIsOn() ? BST_CHECKED : BST_UNCHECKED);
    rememberLayout(window);
    restorePlacement(window);
    setRecentChangesWake(postArrival, window);
    // What came in between the view's refresh and the wake-up's installation.
    view.refresh();
    showView(window, view);
}

void onDestroy(HWND window)
{
    // First of all: from here on no worker posts to this window.
    setRecentChangesWake(nullptr, nullptr);
    KillTimer(window, REFRESH_TIMER);
    storeSizes(window);
    if (dialog.icon) DestroyIcon(dialog.icon);
    if (dialog.bold) DeleteObject(dialog.bold);
    dialog = DialogState();
    RecentChangesDialogDestroyed();
}

INT_PTR CALLBACK recentChangesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    RecentChangesView* view = RecentChangesWindowView();
    if (!view) return FALSE;
    // Nothing of the C++ runtime may unwind into the system's dialog manager.
    try {
        switch (message) {
        case WM_INITDIALOG: onInit(window, *view); return TRUE;
        case WM_RECENT_CHANGES_ARRIVED:
            // The first of a burst arms the timer; until it ends no other wake-up comes.
            if (!dialog.refreshArmed && SetTimer(window, REFRESH_TIMER, REFRESH_INTERVAL_MS, nullptr))
                dialog.refreshArmed = true;
            else if (!dialog.refreshArmed)
                RefreshRecentChangesWindow();  // no timer to be had: at once, as before
            return TRUE;
        case WM_TIMER:
            if (wParam != REFRESH_TIMER) return FALSE;
            KillTimer(window, REFRESH_TIMER);
            dialog.refreshArmed = false;
            RefreshRecentChangesWindow();
            return TRUE;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) layOut(window, LOWORD(lParam), HIWORD(lParam));
            return TRUE;
        case WM_GETMINMAXINFO:
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {dialog.smallest.cx, dialog.smallest.cy};
            return TRUE;
        case WM_COMMAND: onCommand(window, *view, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_NOTIFY: return onNotify(window, *view, *reinterpret_cast<const NMHDR*>(lParam));
        case WM_CONTEXTMENU:
            if (reinterpret_cast<HWND>(wParam) != listOf(window)) return FALSE;
            showContextMenu(window, *view, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            return TRUE;
        case WM_CLOSE: DestroyWindow(window); return TRUE;
        case WM_DESTROY: onDestroy(window); return TRUE;
        default: return FALSE;
        }
    } catch (const std::bad_alloc&) {
        // Without memory to show it the window goes; the reports stay kept.
        if (message != WM_DESTROY) DestroyWindow(window);
        return TRUE;
    }
}

bool showDialog(RecentChangesView&)
{
    if (!dialog.window)
        CreateDialogParamW(static_cast<HINSTANCE>(pluginInstance()), MAKEINTRESOURCEW(IDD_RECENT_CHANGES), nullptr,
                           recentChangesProc, 0);
    if (!dialog.window) return false;
    ShowWindow(dialog.window, IsIconic(dialog.window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(dialog.window);
    return true;
}

void viewChanged()
{
    RecentChangesView* view = RecentChangesWindowView();
    if (!dialog.window || !view) return;
    showToggles(dialog.window, *view);
    showContactChoice(dialog.window, *view);
    showView(dialog.window, *view);
}

void closeDialog()
{
    if (dialog.window) DestroyWindow(dialog.window);
}

}  // namespace

const RecentChangesDialogOps recentChangesDialog = {showDialog, viewChanged, closeDialog};
