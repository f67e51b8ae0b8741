// The calm notifications page as the host's options dialog is asked to show it.
#include "calm/calm_page.h"

#include "host/translation_guard.h"
#include "options/options_pages.h"
#include "resources/resource.h"

void AddCalmPage(WParam dialog)
{
    // One page for every type: its rules hold popups, sounds and speech alike.
    AddOptionsPage(dialog, MakeOptionsPage(translateNarrow("Calm notifications"), "History", IDD_OPT_CALM,
                                           calmPageProcedure, COMPANION_PAGE_FLAGS));
}
