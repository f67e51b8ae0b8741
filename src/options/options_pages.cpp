// The options pages of every tracked type.
#include "options/options_pages.h"

// The pages arrive with the options dialogs; until then none is added.
int HOSTAPI OptInit(WParam, LParam) { return 0; }
