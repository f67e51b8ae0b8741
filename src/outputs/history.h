// History-event types and the entries written into a contact's history,
// through the history-events companion.
#pragma once

#include "host/companion_api.h"

#include <cstdint>

// Start-up (Load): the type's history-event registration, and its icon for
// the menu items, released through "Skin2/Icons/ReleaseIcon".
void registerHistoryEvent(int typeIndex);
void* fetchHistoryEventIcon(int typeIndex);

void addHistoryEvent(ContactHandle contact, uint16_t eventType, int templateNumber, const char16_t* const* variables,
                     int variableCount);
// Asked without testing for the service first; false without the companion.
bool isTemplateEnabled(uint16_t eventType, int templateNumber);
void* getHistoryEventIcon(uint16_t eventType);
void releaseHistoryEventIcon(void* icon);
