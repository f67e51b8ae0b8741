// The outputs a report reaches besides the history, each in the file of its
// subsystem. Dispatch calls them in this order: file, popup, sound, speech.
#pragma once

#include "plugin/host_api.h"

void writeLogLine(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count);
void RaiseChangePopup(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count);
void playTypeSound(int typeIndex, bool isRemoval);
void speakChange(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count);

// The gate in front of popup, sound and speech (src/tracking/suppression.cpp).
bool mayNotify(ContactHandle contact, int typeIndex, bool hadStoredCopy);
