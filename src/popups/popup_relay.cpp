// The hidden window that runs popup click actions on the main thread.
#include "plugin/seams.h"

// The relay arrives with the popups that send to it.
void CreatePopupRelay() {}
void DestroyPopupRelay() {}
