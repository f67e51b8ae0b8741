// Popups through the popup companion.
#pragma once

// True when the host offers either popup service; asked anew every time.
bool HasPopupCompanion();
