// One page procedure per type and page, each calling the page's procedure
// with its type. The fifth forwarder table, the protocol filters, sits with
// the descriptor tables that use it (type_options.cpp).
#include "options/page_forwarders.h"

#include "options/options_pages.h"

#include <utility>

namespace {

using TypePageProc = intptr_t (*)(int, void*, unsigned, WParam, LParam);

template <TypePageProc Proc, int TypeIndex>
intptr_t HOSTAPI_WINDOW forwardToType(void* window, uint32_t message, WParam wParam, LParam lParam)
{
    return Proc(TypeIndex, window, message, wParam, lParam);
}

template <TypePageProc Proc, int... TypeIndex>
constexpr PageForwarders forwardersOf(std::integer_sequence<int, TypeIndex...>)
{
    return PageForwarders{{forwardToType<Proc, TypeIndex>...}};
}

constexpr auto everyType = std::make_integer_sequence<int, TRACKED_TYPE_COUNT>();

}  // namespace

const PageForwarders generalPages = forwardersOf<GeneralPageProc>(everyType);
const PageForwarders notificationsPages = forwardersOf<OutputGridPageProc>(everyType);
const PageForwarders popupPages = forwardersOf<PopupSettingsPageProc>(everyType);
const PageForwarders speakPages = forwardersOf<SpeakPageProc>(everyType);
