// Raising popups through the popup companion.
#include "popups/popups.h"

#include "plugin/host.h"
#include "plugin/host_names.h"
#include "outputs/outputs.h"

bool HasPopupCompanion()
{
    return serviceExists(hostnames::POPUP_ADD_NARROW) || serviceExists(hostnames::POPUP_ADD_WIDE);
}

// Change popups arrive with the notification outputs.
void RaiseChangePopup(ContactHandle, int, bool, const char16_t* const*, int) {}
