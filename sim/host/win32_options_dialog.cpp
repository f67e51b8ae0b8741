// The simulated host's options dialog: pages from their modules' templates,
// PSN_APPLY out, PSM_CHANGED in.
#include "host/win32_options_dialog.h"

#include "text_convert.h"

#include <commctrl.h>
#include <prsht.h>

#include <string>

namespace {

// Builds a hidden top-level window that acts as a property sheet and creates one child dialog in
// it per option page. The constructor stores the object's pointer in the window, and windowProc
// uses it to turn a page's PSM_CHANGED into changed_. apply() sends notifications the other way
// and clears that flag once the pages accept. windows_ runs parallel to pages_, with null for a
// page that could not be created, so handles are tested before use.
constexpr wchar_t OPTIONS_DIALOG_CLASS[] = L"KestrineSimOptionsDialog";
constexpr UINT PAGE_CHANGED = PSM_CHANGED;  // 0x0468, WM_USER + 104
constexpr DWORD DIALOG_STYLE = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

// A template in memory wins over a named one; the numeric id is used only when there is neither.
HWND createPage(const SimOptionsPage& page, HWND parent)
{
    auto procedure = reinterpret_cast<DLGPROC>(page.dialogProc);
    auto instance = static_cast<HINSTANCE>(page.instance);
    if (page.templateInMemory)
        return CreateDialogIndirectParamW(instance, static_cast<LPCDLGTEMPLATEW>(page.templateInMemory), parent, procedure, 0);
    if (page.templateName.empty())
        return CreateDialogParamW(instance, MAKEINTRESOURCEW(page.templateId), parent, procedure, 0);
    // Kept in a local because the call below reads the name through a bare pointer.
    std::u16string name = simAnsiToWide(page.templateName);
    return CreateDialogParamW(instance, reinterpret_cast<LPCWSTR>(name.c_str()), parent, procedure, 0);
}

}  // namespace

SimOptionsDialog::SimOptionsDialog(const std::vector<SimOptionsPage>& pages) : pages_(pages)
{
    // Runs once per process, since registering the same class name again would fail; later dialogs
    // reuse the class.
    static const bool registered = [] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = &SimOptionsDialog::windowProc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        type.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
        type.lpszClassName = OPTIONS_DIALOG_CLASS;
        return RegisterClassExW(&type) != 0;
    }();
    (void)registered;
    window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, OPTIONS_DIALOG_CLASS, L"Options", DIALOG_STYLE, 0, 0, 400, 300,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Set before the pages are created, so that a PSM_CHANGED sent during a page's WM_INITDIALOG
    // already reaches this object.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    for (const SimOptionsPage& page : pages_) {
        // Clears any older error, so that the code recorded below is not left over from an earlier
        // call.
        SetLastError(0);
        HWND created = window_ ? createPage(page, window_) : nullptr;
        if (!created) {
            SimHost::instance().record("options-page-failed",
                                       {{"title", page.title}, {"tab", page.hasTab ? page.tab : "none"},
                                        {"error", std::to_string(GetLastError())}});
        } else {
            ShowWindow(created, SW_HIDE);
            SetWindowPos(created, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        windows_.push_back(created);
    }
}

SimOptionsDialog::~SimOptionsDialog() { close(); }

bool SimOptionsDialog::apply()
{
    // Pages ahead of a refusing one have already had their PSN_APPLY; nothing is sent to take it
    // back.
    for (HWND page : windows_) {
        if (!page) continue;
        PSHNOTIFY notify{};
        notify.hdr.hwndFrom = window_;
        notify.hdr.idFrom = 0;
        notify.hdr.code = PSN_APPLY;
        notify.lParam = 0;
        // A dialog answers WM_NOTIFY with its DWLP_MSGRESULT when its procedure handled it.
        if (SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify)) != PSNRET_NOERROR) return false;
    }
    changed_ = false;
    return true;
}

void SimOptionsDialog::close()
{
    // The entries become null but the vector keeps its size, so a second call finds nothing to
    // destroy.
    for (HWND& page : windows_) {
        if (page) DestroyWindow(page);
        page = nullptr;
    }
    if (window_) {
        // Detaches the object first, so that messages sent during destruction fall through to
        // DefWindowProcW.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    window_ = nullptr;
}

void SimOptionsDialog::showPage(size_t index, int x, int y)
{
    HWND shown = pageWindow(index);
    if (!window_ || !shown) return;
    for (HWND page : windows_)
        if (page && page != shown) ShowWindow(page, SW_HIDE);
    RECT bounds;
    GetWindowRect(shown, &bounds);
    // Only the page's size matters here; AdjustWindowRectEx grows it by caption and borders, so
    // the client area fits the page exactly.
    RECT frame{0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
    AdjustWindowRectEx(&frame, DIALOG_STYLE, FALSE, WS_EX_DLGMODALFRAME);
    SetWindowPos(window_, HWND_TOP, x, y, frame.right - frame.left, frame.bottom - frame.top, 0);
    SetWindowPos(shown, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(shown, SW_SHOW);
    ShowWindow(window_, SW_SHOW);
    // RDW_UPDATENOW paints the window and its children before the call returns, without waiting
    // for the message loop.
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

LRESULT CALLBACK SimOptionsDialog::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive while the window is being created, and again once close() has
    // detached it.
    auto* dialog = reinterpret_cast<SimOptionsDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == PAGE_CHANGED && dialog) {
        dialog->changed_ = true;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
