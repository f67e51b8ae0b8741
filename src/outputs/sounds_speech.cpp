// Host sounds and speech announcements for reported changes.
#include "outputs/sounds_speech.h"

#include "host/bindings.h"
#include "host/companion_api.h"
#include "host/host_names.h"
#include "host/narrow_text.h"
#include "host/translation_guard.h"
#include "options/type_options.h"
#include "outputs/registration_templates.h"
#include "outputs/template.h"
#include "outputs/text_buffer.h"
#include "platform/platform.h"
#include "tracking/tracked_types.h"

#include <cstring>

namespace {

constexpr size_t SOUND_NAME_SIZE = 256;
constexpr size_t SHORT_TEXT_SIZE = 128;
const char SOUND_SECTION[] = "Notifications";
const char* const soundFormats[2] = {"%s change", "%s removal"};

// The speech companion's templates name the contact in front of the text.
const RegistrationFormats speechFormats = {
    "Change\n%%contact%% %s\n%%old%%\tOld value\n%%new%%\tNew value",
    "Change\n%%contact%% changed his/her %s to %%new%%\n%%old%%\tOld value\n%%new%%\tNew value",
    "Removal\n%%contact%% %s\n%%old%%\tOld value",
    "Removal\n%%contact%% removed his/her %s\n%%old%%\tOld value",
};

// The sound's name: untranslated, so the one that plays is the one
// registered whatever language the options show.
void soundName(char (&out)[SOUND_NAME_SIZE], int typeIndex, bool isRemoval)
{
    substituteNarrow(out, sizeof out, soundFormats[isRemoval ? 1 : 0], trackedTypes[typeIndex].description);
}

void registerSound(int typeIndex, bool isRemoval)
{
    char name[SOUND_NAME_SIZE], description[SOUND_NAME_SIZE];
    soundName(name, typeIndex, isRemoval);
    formatNarrowWithText(description, sizeof description, translateNarrowFormat(soundFormats[isRemoval ? 1 : 0]),
                         trackedTypes[typeIndex].description);
    SoundRecord record;
    std::memset(&record, 0, sizeof record);
    record.cbSize = sizeof record;
    record.name = name;
    record.description = description;
    record.section = SOUND_SECTION;
    callService(hostnames::SOUND_ADD, 0, reinterpret_cast<LParam>(&record));
}

// The plug-in's own speech: its template expanded and handed over as text.
bool ownSpeechSwitchedOn(const TypeOptions& options, bool isRemoval)
{
    return isRemoval ? options.SpeakTrackRemoves : options.SpeakTrackChanges;
}

void speakOwnTemplate(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count)
{
    std::shared_ptr<const TypeOptions> options = TypeOptionsOf(typeIndex);
    if (!ownSpeechSwitchedOn(*options, isRemoval)) return;
    const char16_t* templateText = isRemoval ? options->SpeakTemplateRemoved : options->SpeakTemplateChanged;
    TextBuffer text{};
    expandTemplate(text, contact, templateText, variables, count);
    speakText(contact, text.text);
    textBufferRelease(text);
}

}  // namespace

void speakText(ContactHandle contact, const char16_t* text)
{
    // No text, or no narrow copy of it, means the host had no memory to give:
    // there is nothing to say.
    if (text && serviceExists(hostnames::SPEAK_SAY_WIDE)) {
        callService(hostnames::SPEAK_SAY_WIDE, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(text));
    } else if (char* narrow = text && serviceExists(hostnames::SPEAK_SAY) && mmi.u2a ? mmi.u2a(text) : nullptr) {
        callService(hostnames::SPEAK_SAY, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(narrow));
        mmi.free(narrow);
    }
}

bool speechWouldSay(const TypeOptions& options, bool isRemoval)
{
    return serviceExists(hostnames::SPEAK_SAY_EX) ||
           (serviceExists(hostnames::SPEAK_SAY) && ownSpeechSwitchedOn(options, isRemoval));
}

bool ownSpeechTemplatesApply()
{
    return serviceExists(hostnames::SPEAK_SAY) && !serviceExists(hostnames::SPEAK_SAY_EX);
}

void registerTypeSounds(int typeIndex)
{
    registerSound(typeIndex, false);
    if (trackedTypes[typeIndex].canBeRemoved) registerSound(typeIndex, true);
}

void registerSpeechType(int typeIndex)
{
    if (!serviceExists(hostnames::SPEAK_REGISTER)) return;
    const TrackedType& type = trackedTypes[typeIndex];
    char changeTemplate[REGISTRATION_TEMPLATE_SIZE], removalTemplate[REGISTRATION_TEMPLATE_SIZE];
    int templateCount = formatRegistrationTemplates(typeIndex, speechFormats, changeTemplate, removalTemplate);
    char description[SHORT_TEXT_SIZE], iconName[SHORT_TEXT_SIZE];
    joinNarrow(description, sizeof description, {type.description, " Change"});
    joinNarrow(iconName, sizeof iconName, {"historyevent_", type.name});
    const char* templates[2] = {changeTemplate, removalTemplate};

    SpeechRegistration record;
    std::memset(&record, 0, sizeof record);
    record.cbSize = sizeof record;
    record.module = KESTRINE_MODULE;
    record.name = type.name;
    record.description = description;
    record.iconName = iconName;
    record.templates = templates;
    record.templateCount = templateCount;
    callService(hostnames::SPEAK_REGISTER, reinterpret_cast<WParam>(&record), 0);
}

void playTypeSound(int typeIndex, bool isRemoval)
{
    if (typeIndex < 0 || typeIndex >= TRACKED_TYPE_COUNT) return;
    char name[SOUND_NAME_SIZE];
    soundName(name, typeIndex, isRemoval);
    callService(hostnames::SOUND_PLAY, 0, reinterpret_cast<LParam>(name));
}

void speakChange(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count)
{
    if (typeIndex < 0 || typeIndex >= TRACKED_TYPE_COUNT) return;
    if (serviceExists(hostnames::SPEAK_SAY_EX)) {
        SpeechAnnouncement record;
        std::memset(&record, 0, sizeof record);
        record.cbSize = sizeof record;
        record.name = trackedTypes[typeIndex].name;
        record.contact = contact;
        record.flags = SPEECH_ANNOUNCE_FLAGS;
        record.templateNumber = isRemoval ? 1 : 0;
        record.variables = variables;
        record.variableCount = count;
        callService(hostnames::SPEAK_SAY_EX, reinterpret_cast<WParam>(&record), 0);
    } else if (serviceExists(hostnames::SPEAK_SAY)) {
        speakOwnTemplate(contact, typeIndex, isRemoval, variables, count);
    }
}
