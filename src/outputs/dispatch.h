// Routes one detected change or removal to the outputs switched on for it.
#pragma once

#include "host/host_api.h"

// Runs on the queue's worker thread. Texts may be null or empty: they then
// show as the translated "<empty>". Only with `isMain` are popup, sound and
// speech considered, behind the suppression gate. False when the change
// reached no output because the host had no memory for its variable list;
// each output's own failures do not count.
bool dispatchChange(int typeIndex, bool hadStoredCopy, bool isChange, ContactHandle contact, const char16_t* oldText,
                    const char16_t* newText, bool isMain);
