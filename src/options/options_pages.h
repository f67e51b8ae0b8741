// The options pages of every tracked type in the host's options dialog.
#pragma once

#include "plugin/host_api.h"

// Handler of the options dialog's initialisation: adds the pages.
int HOSTAPI OptInit(WParam dialog, LParam);
