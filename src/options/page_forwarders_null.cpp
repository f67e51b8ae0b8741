// No Win32, no dialogs: the pages go to the host without procedures.
#include "options/page_forwarders.h"

const PageForwarders generalPages{};
const PageForwarders notificationsPages{};
const PageForwarders popupPages{};
const PageForwarders speakPages{};
