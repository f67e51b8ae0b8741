// The popup companion of the simulated host. It takes the wide and narrow
// popup records, records each popup, and keeps it open until it is closed: a
// popup here has no time-out. It talks to the plug-in's window procedure as
// the real companion does: clicks arrive as WM_COMMAND and WM_CONTEXTMENU;
// the close message 0x0601 makes it send 0x0600, so the plug-in frees its
// data, before the popup goes.
//
// Windows build: every popup is a real window of the companion's own thread,
// which pumps its messages, and the window's procedure hands each message to
// the plug-in's procedure. Native build: there are no windows; a popup's
// handle is its stand-in, as the platform layer lays it out (seams.h), so the
// plug-in's messages to it arrive as plain calls.
#include "host/companion_api.h"
#include "host/host_names.h"
#include "host/sim_host.h"
#include "platform/seams.h"
#include "text_convert.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

constexpr unsigned MESSAGE_CLOSE = POPUP_MESSAGE_CLOSE;
constexpr unsigned MESSAGE_FREE_DATA = POPUP_MESSAGE_FREE_DATA;

struct LivePopup {
    // First, so that in the native build the popup's handle is its
    // stand-in's address (seams.h) and the popup's own.
    StandInWindow standIn;
    int number;
    PopupWindowProc pluginProc;
    void* data;
    void* window;  // the HWND, or this popup's address
    bool open;
    bool closing;    // a close has begun: a second one does nothing
    bool forgotten;  // the host started afresh: the plug-in may be gone
};

std::mutex popupsMutex;
std::vector<std::unique_ptr<LivePopup>> popups;  // every popup of this host, in order raised
SimHost* popupHost = nullptr;

LivePopup* findOpen(void* window)
{
    for (auto& p : popups)
        if (p->open && p->window == window) return p.get();
    return nullptr;
}

// True for the one close that goes ahead.
bool beginClose(LivePopup* popup)
{
    std::lock_guard<std::mutex> guard(popupsMutex);
    if (!popup->open || popup->closing) return false;
    popup->closing = true;
    return true;
}

std::string hexColour(uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06x", static_cast<unsigned>(colour));
    return text;
}

// The companion's side of a close: the plug-in frees the popup's data while
// the popup can still be asked for it, then the popup is gone.
void closePopup(LivePopup* popup)
{
    if (!beginClose(popup)) return;
    SimHost& host = *popupHost;
    std::string number = std::to_string(popup->number);
    host.record("popup-closed", {{"number", number}});
#if defined(_WIN32)
    CallWindowProcW(reinterpret_cast<WNDPROC>(popup->pluginProc), static_cast<HWND>(popup->window), MESSAGE_FREE_DATA,
                    0, 0);
#else
    popup->pluginProc(popup->window, MESSAGE_FREE_DATA, 0, 0);
#endif
    host.record("popup-data-freed", {{"number", number}});
    {
        std::lock_guard<std::mutex> guard(popupsMutex);
        popup->open = false;
    }
#if defined(_WIN32)
    DestroyWindow(static_cast<HWND>(popup->window));
#endif
}

#if defined(_WIN32)

constexpr UINT MESSAGE_CREATE_POPUP = WM_APP + 1;
constexpr UINT MESSAGE_DESTROY_POPUP = WM_APP + 2;
const wchar_t POPUP_CLASS[] = L"KestrineSimPopup";
const wchar_t MANAGER_CLASS[] = L"KestrineSimPopupManager";

HWND managerWindow = nullptr;

LRESULT CALLBACK popupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* popup = reinterpret_cast<LivePopup*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (!popup || popup->forgotten) return DefWindowProcW(window, message, wParam, lParam);
    if (message == MESSAGE_CLOSE) {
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

void* createWindow(LivePopup* popup)
{
    HWND manager = popupManager();
    if (!manager) return nullptr;
    return reinterpret_cast<void*>(SendMessageW(manager, MESSAGE_CREATE_POPUP, 0, reinterpret_cast<LPARAM>(popup)));
}

void sendToPopup(LivePopup* popup, unsigned message)
{
    SendMessageW(static_cast<HWND>(popup->window), message, 0, 0);
}

void destroyWindow(LivePopup* popup)
{
    if (managerWindow) SendMessageW(managerWindow, MESSAGE_DESTROY_POPUP, 0, reinterpret_cast<LPARAM>(popup->window));
}

#else

static_assert(std::is_standard_layout<LivePopup>::value && offsetof(LivePopup, standIn) == 0,
              "a popup's handle is its stand-in's address and the popup's own");

intptr_t standInProc(void* window, unsigned message, WParam wParam, LParam lParam)
{
    auto* popup = reinterpret_cast<LivePopup*>(static_cast<StandInWindow*>(window));
    if (popup->forgotten) return 0;
    if (message == MESSAGE_CLOSE) {
        closePopup(popup);
        return 0;
    }
    return popup->pluginProc(window, message, wParam, lParam);
}

void* createWindow(LivePopup* popup)
{
    popup->standIn.proc = standInProc;
    return &popup->standIn;
}

void sendToPopup(LivePopup* popup, unsigned message) { standInProc(popup->window, message, 0, 0); }

void destroyWindow(LivePopup*) {}

#endif

std::string wideField(const char16_t* text, size_t capacity)
{
    size_t n = 0;
    while (n < capacity && text[n]) ++n;
    return simUtf16ToUtf8(std::u16string(text, n));
}

std::string narrowField(const char* text, size_t capacity)
{
    size_t n = 0;
    while (n < capacity && text[n]) ++n;
    return simUtf16ToUtf8(simAnsiToWide(std::string(text, n)));
}

// Shows the popup of a record, wide or narrow; the record lives only for the call.
template <typename Request>
intptr_t addPopup(SimHost& host, const Request* request, std::string title, std::string text, const char* form)
{
    if (!request) return -1;
    auto popup = std::make_unique<LivePopup>();
    popup->pluginProc = request->windowProc;
    popup->data = request->pluginData;
    LivePopup* raw = popup.get();
    {
        std::lock_guard<std::mutex> guard(popupsMutex);
        popupHost = &host;
        popup->number = static_cast<int>(popups.size()) + 1;
        popups.push_back(std::move(popup));
    }
    void* window = createWindow(raw);
    if (!window) return -1;
    {
        std::lock_guard<std::mutex> guard(popupsMutex);
        raw->window = window;
        raw->open = true;
    }
    host.record("popup", {{"number", std::to_string(raw->number)},
                          {"contact", host.nameOf(request->contact)},
                          {"title", title},
                          {"text", text},
                          {"icon", request->icon ? "yes" : "no"},
                          {"background", hexColour(request->backgroundColour)},
                          {"text-colour", hexColour(request->textColour)},
                          {"delay", std::to_string(request->delaySeconds)},
                          {"data", request->pluginData ? "yes" : "no"},
                          {"record", form}});
    return 0;
}

LivePopup* openPopupNumbered(int number)
{
    std::lock_guard<std::mutex> guard(popupsMutex);
    bool exists = number >= 1 && number <= static_cast<int>(popups.size());
    return exists && popups[number - 1]->open ? popups[number - 1].get() : nullptr;
}

}  // namespace

void addPopupCompanion(SimHost& host, bool wide, bool narrow)
{
    SimHost* h = &host;
    if (wide)
        host.services.create(hostnames::POPUP_ADD_WIDE, [h](WParam w, LParam) -> intptr_t {
            auto* request = reinterpret_cast<const PopupRequest*>(w);
            if (!request) return -1;
            return addPopup(*h, request, wideField(request->title, POPUP_TEXT_UNITS),
                            wideField(request->text, POPUP_TEXT_UNITS), "wide");
        });
    if (narrow)
        host.services.create(hostnames::POPUP_ADD_NARROW, [h](WParam w, LParam) -> intptr_t {
            auto* request = reinterpret_cast<const PopupRequestAnsi*>(w);
            if (!request) return -1;
            return addPopup(*h, request, narrowField(request->title, POPUP_TEXT_UNITS),
                            narrowField(request->text, POPUP_TEXT_UNITS), "narrow");
        });
    host.services.create(hostnames::POPUP_GET_PLUGIN_DATA, [](WParam w, LParam) -> intptr_t {
        std::lock_guard<std::mutex> guard(popupsMutex);
        LivePopup* popup = findOpen(reinterpret_cast<void*>(w));
        return popup ? reinterpret_cast<intptr_t>(popup->data) : 0;
    });
}

bool SimHost::clickPopup(int number, bool left)
{
    LivePopup* popup = openPopupNumbered(number);
    if (!popup) return false;
    sendToPopup(popup, left ? POPUP_MESSAGE_LEFT_CLICK : POPUP_MESSAGE_RIGHT_CLICK);
    return true;
}

void* SimHost::popupWindow(int number) const
{
    LivePopup* popup = openPopupNumbered(number);
    return popup ? popup->window : nullptr;
}

void closeOpenPopups(SimHost&)
{
    std::vector<LivePopup*> open;
    {
        std::lock_guard<std::mutex> guard(popupsMutex);
        for (auto& p : popups)
            if (p->open) open.push_back(p.get());
    }
    for (LivePopup* popup : open) sendToPopup(popup, MESSAGE_CLOSE);
}

void forgetPopups()
{
    std::vector<std::unique_ptr<LivePopup>> gone;
    {
        std::lock_guard<std::mutex> guard(popupsMutex);
        gone.swap(popups);
    }
    for (auto& popup : gone) {
        popup->forgotten = true;
        if (popup->open) destroyWindow(popup.get());
    }
}
