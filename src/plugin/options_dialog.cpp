// The options dialog's pages: each subsystem adds its own, in this order.
#include "plugin/options_dialog.h"

#include "calm/calm_page.h"
#include "options/options_pages.h"

namespace {

void (*const pageGroups[])(WParam dialog) = {AddTypeHistoryPages, AddCalmPage, AddPopupPages, AddSpeakPages};

}  // namespace

int HOSTAPI OptInit(WParam dialog, LParam)
{
    for (auto addPages : pageGroups) addPages(dialog);
    return 0;
}
