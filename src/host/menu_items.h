// Items of the host's menus as Kestrine adds them: its root in the contact
// menu and the items under it, items of the main menu, and their visibility.
// The host copies every text and icon it is handed.
#pragma once

#include "host/host_api.h"

// Where the root sits in the contact menu, and where its popup's items go.
constexpr int KESTRINE_MENU_POSITION = 1000090020;

// The root item "Kestrine" of the contact menu; the host's handle, 0 when it
// added none.
intptr_t addContactMenuRoot();
// An item under `root` that calls `service` with the contact; `position`
// orders it among the root's items. The host's handle.
intptr_t addContactMenuChild(intptr_t root, const char* text, const char* service, int position, void* icon);
// An item of the host's main menu that calls `service` with 0, when the host
// has "CList/AddMainMenuItem"; 0 without it.
intptr_t addMainMenuItem(const char* text, const char* service, int position, void* icon);
// A popup of the main menu, and an item in it, as the contact menu's root
// and its items are made; 0 without "CList/AddMainMenuItem".
intptr_t addMainMenuRoot(const char* text, int position);
intptr_t addMainMenuChild(intptr_t root, const char* text, const char* service, int position);
// Shows or hides an item before its menu opens.
void showMenuItem(intptr_t item, bool shown);
// The same, with a check mark or without, and a new name unless null.
void setMenuItem(intptr_t item, bool shown, bool checked, const char* name = nullptr);
// Only the name: the flags stay as they are.
void renameMenuItem(intptr_t item, const char* name);
