// The calm rules' menu items: "Always notify" under the contact menu's root
// (a check item, in both menu layouts), and the main menu's popup that
// pauses notifications for 15 minutes, an hour or until resumed, and shows
// the pause's state with "Resume notifications". Main thread.
#pragma once

#include "host/host_api.h"

namespace kestrinenames {

// wParam: the contact; flips its "Always notify" flag. Returns 0.
constexpr const char CALM_ALWAYS_NOTIFY[] = "Kestrine/Calm/AlwaysNotify";
// wParam, lParam 0. Each returns 0.
constexpr const char CALM_PAUSE_15[] = "Kestrine/Calm/Pause15";
constexpr const char CALM_PAUSE_60[] = "Kestrine/Calm/Pause60";
constexpr const char CALM_PAUSE_UNTIL_RESUMED[] = "Kestrine/Calm/PauseUntilResumed";
constexpr const char CALM_RESUME[] = "Kestrine/Calm/Resume";

}  // namespace kestrinenames

// Modules loaded: creates the services and adds the items, the contact
// item under `contactMenuRoot`, the popup only when the host has a main menu.
void addCalmMenus(intptr_t contactMenuRoot);
// Before the contact menu opens (from the contact menu's own handler): the
// check mark of the contact's flag.
void calmContactMenuOpens(ContactHandle contact);
// The handler of "CList/PreBuildMainMenu": the pause's state. Returns 0.
int HOSTAPI onPreBuildMainMenu(WParam, LParam);
