// Kestrine's registration with the Updater companion.
#pragma once

// Modules loaded: registers the version and where to look for a newer one,
// when the companion is there.
void registerWithUpdater();
