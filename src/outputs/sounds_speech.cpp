// Host sounds and speech announcements for reported changes.
#include "plugin/seams.h"

// Registrations need the tracked-type rows, which arrive with change tracking.
void registerTypeSounds(int) {}
void registerSpeechType(int) {}
