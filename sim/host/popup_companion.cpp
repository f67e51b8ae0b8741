// The popup companion of the simulated host. It takes the wide and narrow
// popup records, records each popup, and keeps it open until it is closed: a
// popup here has no time-out. It talks to the plug-in's window procedure as
// the real companion does: clicks arrive as WM_COMMAND and WM_CONTEXTMENU;
// the close message 0x0601 makes it send 0x0600, so the plug-in frees its
// data, before the popup goes. The popups' windows are the build's own
// (popup_windows.h): real ones on Windows, stand-ins natively.
#include "host/host_names.h"
#include "host/popup_windows.h"
#include "host/sim_host.h"
#include "text_convert.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

std::mutex popupsMutex;
std::vector<std::unique_ptr<LivePopup>> popups;  // every popup of this host, in order raised
// Set by the thread that raises a popup, read by the one that clicks it.
std::atomic<SimHost*> popupHost{nullptr};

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
    void* window = createPopupWindow(raw);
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

void closePopup(LivePopup* popup)
{
    if (!beginClose(popup)) return;
    SimHost& host = *popupHost.load();
    std::string number = std::to_string(popup->number);
    host.record("popup-closed", {{"number", number}});
    callPluginPopupProc(popup, POPUP_MESSAGE_FREE_DATA);
    host.record("popup-data-freed", {{"number", number}});
    {
        std::lock_guard<std::mutex> guard(popupsMutex);
        popup->open = false;
    }
    popupWindowClosed(popup);
}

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
    sendToPopupWindow(popup, left ? POPUP_MESSAGE_LEFT_CLICK : POPUP_MESSAGE_RIGHT_CLICK);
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
    for (LivePopup* popup : open) sendToPopupWindow(popup, POPUP_MESSAGE_CLOSE);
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
        if (popup->open) destroyForgottenPopupWindow(popup.get());
    }
}
