// Host sounds and speech announcements for reported changes.
#include "outputs/sounds_speech.h"

#include "plugin/host.h"
#include "plugin/host_names.h"
#include "outputs/outputs.h"
#include "plugin/seams.h"

bool ownSpeechTemplatesApply()
{
    return serviceExists(hostnames::SPEAK_SAY) && !serviceExists(hostnames::SPEAK_SAY_EX);
}

// Registrations and playing arrive with the notification outputs.
void registerTypeSounds(int) {}
void registerSpeechType(int) {}
void playTypeSound(int, bool) {}
void speakChange(ContactHandle, int, bool, const char16_t* const*, int) {}
