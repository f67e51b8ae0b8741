// The outputs a report reaches besides the history, each in the file of its
// subsystem. Dispatch calls them in this order: file, popup, sound, speech.
#pragma once

#include "host/host_api.h"

void writeLogLine(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count);
void RaiseChangePopup(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count);
void playTypeSound(int typeIndex, bool isRemoval);
void speakChange(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count);
