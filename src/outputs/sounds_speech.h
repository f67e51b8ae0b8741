// Host sounds and speech announcements for reported changes.
#pragma once

#include "host/host_api.h"

// Start-up: the type's sounds (Load) and its speech registration (modules
// loaded); after the types', the registration that speaks summaries through
// the companion's templates.
void registerTypeSounds(int typeIndex);
void registerSpeechType(int typeIndex);
void registerSummarySpeech();

// The name summaries are registered and announced under.
constexpr const char SUMMARY_SPEECH_NAME[] = "KestrineSummary";

// True when the speech companion takes finished texts ("Speak/Say") and holds
// no templates of its own ("Speak/SayEx"): the plug-in's own speech options apply.
bool ownSpeechTemplatesApply();

// A finished text for the contact through "Speak/SayW", else as narrow text
// through "Speak/Say"; nothing with neither, or with a null text.
void speakText(ContactHandle contact, const char16_t* text);

struct TypeOptions;

// Whether speaking a change (or a removal) says anything: the companion's
// "Speak/SayEx" speaks with its own templates; "Speak/Say" speaks the
// plug-in's, when the type's options switch them on.
bool speechWouldSay(const TypeOptions& options, bool isRemoval);

// The type's change (or removal) sound, by its untranslated name.
void playTypeSound(int typeIndex, bool isRemoval);
// A report spoken: through "Speak/SayEx" with the variables, else through the
// type's own speech template and speakText. With `when` (a late report: its
// change's time), the plug-in's own sentence ends "at 14:02", and the
// companion's templates get it as the variable "time".
void speakChange(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count,
                 const char16_t* when = nullptr);
// A summary's sentence spoken on every route a change is: through
// "Speak/SayEx" under SUMMARY_SPEECH_NAME with the sentence as the variable
// "text", else through speakText. `when` as above.
void speakSummary(ContactHandle contact, const char16_t* sentence, const char16_t* when = nullptr);
