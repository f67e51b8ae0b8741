// Windows build: every popup is a real window of the popup companion's own
// thread, which pumps its messages; the window's procedure hands each
// message to the plug-in's procedure.
#include "host/popup_windows.h"

#include <mutex>

#include <windows.h>

namespace {

// Makes, serves and destroys popup windows on one dedicated thread, because a Windows window
// belongs to the thread that created it. The first createPopupWindow starts that thread, then asks
// its manager window, by a blocking SendMessageW, to make the popup. The new window keeps its
// LivePopup pointer in its user data, and popupWindowProc uses that to choose between closing, the
// plug-in's procedure and the system default.
constexpr UINT MESSAGE_CREATE_POPUP = WM_APP + 1;
constexpr UINT MESSAGE_DESTROY_POPUP = WM_APP + 2;
const wchar_t POPUP_CLASS[] = L"KestrineSimPopup";
const wchar_t MANAGER_CLASS[] = L"KestrineSimPopupManager";

// Set by popupThread before it signals `ready`, so whoever comes out of popupManager sees the
// final value; null means no popup can be made.
HWND managerWindow = nullptr;

LRESULT CALLBACK popupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A message that comes before WM_NCCREATE, such as WM_GETMINMAXINFO, finds no pointer yet and
    // gets the default handling.
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* popup = reinterpret_cast<LivePopup*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // `popup` has been read already, so the plug-in still receives this last message.
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (!popup || popup->forgotten) return DefWindowProcW(window, message, wParam, lParam);
    if (message == POPUP_MESSAGE_CLOSE) {
        closePopup(popup);
        return 0;
    }
    return CallWindowProcW(reinterpret_cast<WNDPROC>(popup->pluginProc), window, message, wParam, lParam);
}

// Creates and destroys popup windows on the companion's thread.
LRESULT CALLBACK managerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == MESSAGE_CREATE_POPUP)
        return reinterpret_cast<LRESULT>(CreateWindowExW(WS_EX_TOOLWINDOW, POPUP_CLASS, L"", WS_POPUP, 0, 0, 0, 0,
                                                         nullptr, nullptr, GetModuleHandleW(nullptr),
                                                         reinterpret_cast<void*>(lParam)));
    if (message == MESSAGE_DESTROY_POPUP) return DestroyWindow(reinterpret_cast<HWND>(lParam));
    return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI popupThread(void* ready)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW popupClass = {};
    popupClass.lpfnWndProc = popupWindowProc;
    popupClass.hInstance = instance;
    popupClass.lpszClassName = POPUP_CLASS;
    RegisterClassW(&popupClass);
    WNDCLASSW managerClass = {};
    managerClass.lpfnWndProc = managerWindowProc;
    managerClass.hInstance = instance;
    managerClass.lpszClassName = MANAGER_CLASS;
    RegisterClassW(&managerClass);
    managerWindow = CreateWindowExW(0, MANAGER_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    // Signalled even when the manager window could not be made: the starter then finds null
    // instead of waiting forever.
    SetEvent(static_cast<HANDLE>(ready));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

// The companion's thread starts with its first popup and runs as long as the
// process: its windows outlive any one host.
HWND popupManager()
{
    static std::once_flag started;
    // Runs once per process, so a thread that failed to start is not tried again.
    std::call_once(started, [] {
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE thread = CreateThread(nullptr, 0, popupThread, ready, 0, nullptr);
        if (thread) {
            WaitForSingleObject(ready, INFINITE);
            CloseHandle(thread);
        }
        CloseHandle(ready);
    });
    return managerWindow;
}

}  // namespace

void* createPopupWindow(LivePopup* popup)
{
    HWND manager = popupManager();
    if (!manager) return nullptr;
    return reinterpret_cast<void*>(SendMessageW(manager, MESSAGE_CREATE_POPUP, 0, reinterpret_cast<LPARAM>(popup)));
}

void sendToPopupWindow(LivePopup* popup, unsigned message)
{
    SendMessageW(static_cast<HWND>(popup->window), message, 0, 0);
}

void callPluginPopupProc(LivePopup* popup, unsigned message)
{
    // Goes around popupWindowProc, so neither the forgotten flag nor the close message is looked
    // at here.
    CallWindowProcW(reinterpret_cast<WNDPROC>(popup->pluginProc), static_cast<HWND>(popup->window), message, 0, 0);
}

void popupWindowClosed(LivePopup* popup) { DestroyWindow(static_cast<HWND>(popup->window)); }

void destroyForgottenPopupWindow(LivePopup* popup)
{
    // DestroyWindow fails on a thread that does not own the window, so the manager does it on the
    // popup thread.
    if (managerWindow) SendMessageW(managerWindow, MESSAGE_DESTROY_POPUP, 0, reinterpret_cast<LPARAM>(popup->window));
}
