// Resident stored copies: the keys of the types whose copy must not outlive
// one run of the host, marked at start-up.
#pragma once

// Load: the copy of a type whose module is fixed.
void markFixedModuleResidentCopy(int typeIndex);
// Modules loaded: the copies of the protocol-module types, for one protocol.
void markProtocolResidentCopies(const char* protocol);
