// The settings that must not outlive one run of the host, marked resident
// at start-up: the contacts' creation times, each protocol's last status and
// crossing time, and the stored copies of the types whose copy is resident.
#pragma once

// Load: the copy of a type whose module is fixed.
void markFixedModuleResidentCopy(int typeIndex);
// Modules loaded: the creation times, then for each protocol its crossing
// time, its last status and the copies of the protocol-module types.
void markRunOnlySettingsResident();
