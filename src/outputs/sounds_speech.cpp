// Host sounds and speech announcements for reported changes.
#include "outputs/sounds_speech.h"

#include "host/bindings.h"
#include "host/companion_api.h"
#include "host/host_names.h"
#include "host/narrow_text.h"
#include "host/translation_guard.h"
#include "host/wide_text.h"
#include "options/type_options.h"
#include "outputs/registration_templates.h"
#include "outputs/template.h"
#include "outputs/text_buffer.h"
#include "platform/platform.h"
#include "tracking/tracked_types.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Plays sounds and speaks reports through host services, picking the speech route anew on each
// call from the services that exist then. Registration and later use must agree on names:
// soundName builds the sound's name for both, and speech uses the type's name or the summary name
// for both. When the companion takes variables, a report goes out through announce as a name, a
// template number and a variable list. Otherwise a finished text is built here and ends in
// speakText. The records handed to the host are zeroed locals that point at the caller's texts.
constexpr size_t SOUND_NAME_SIZE = 256;
constexpr size_t SHORT_TEXT_SIZE = 128;
const char SOUND_SECTION[] = "Notifications";
// Index 0 is the change and 1 the removal. A type described as "Nickname" gives "Nickname change"
// and "Nickname removal".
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
    // The format is translated before the description goes in, so the lookup sees the fixed "%s
    // change" and not a different text for each type.
    formatNarrowWithText(description, sizeof description, translateNarrowFormat(soundFormats[isRemoval ? 1 : 0]),
                         trackedTypes[typeIndex].description);
    SoundRecord record;
    std::memset(&record, 0, sizeof record);
    record.cbSize = sizeof record;
    record.name = name;
    record.description = description;
    record.section = SOUND_SECTION;
    // The record and both texts live in this stack frame, so their pointers are good only until
    // the call returns.
    callService(hostnames::SOUND_ADD, 0, reinterpret_cast<LParam>(&record));
}

// The plug-in's own speech: its template expanded and handed over as text.
bool ownSpeechSwitchedOn(const TypeOptions& options, bool isRemoval)
{
    return isRemoval ? options.SpeakTrackRemoves : options.SpeakTrackChanges;
}

// "Alice changed her status to Away at 14:02": a late sentence says when.
std::u16string sentenceAt(const char16_t* sentence, const char16_t* when)
{
    // The 64 extra characters hold the translated words around the two texts and the terminator. A
    // sentence of 20 and a time of 5 give 89, of which the untranslated format needs 30.
    std::u16string out(wideLength(sentence) + wideLength(when) + 64, u'\0');
    // Without a formatter, or when it fails, the sentence is still spoken, only without its time.
    if (!mmi.snwprintf ||
        mmi.snwprintf(&out[0], out.size(), translateWideFormat(u"%s at %s"), sentence, when) < 0)
        return std::u16string(sentence);
    // The string still has its full padded size here; this cuts it at the terminator the formatter
    // wrote.
    out.resize(wideLength(out.c_str()));
    return out;
}

void speakAt(ContactHandle contact, const char16_t* text, const char16_t* when)
{
    // sentenceAt measures both texts, so a null must be caught first. A null text passes on to
    // speakText, which then says nothing.
    if (!text || !when) {
        speakText(contact, text);
        return;
    }
    speakText(contact, sentenceAt(text, when).c_str());
}

void speakOwnTemplate(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count,
                      const char16_t* when)
{
    // Holding the shared pointer keeps the options object alive while the template taken from it
    // is expanded.
    std::shared_ptr<const TypeOptions> options = TypeOptionsOf(typeIndex);
    if (!ownSpeechSwitchedOn(*options, isRemoval)) return;
    const char16_t* templateText = isRemoval ? options->SpeakTemplateRemoved : options->SpeakTemplateChanged;
    TextBuffer text{};
    expandTemplate(text, contact, templateText, variables, count);
    // The text may be null when the buffer got no memory, which speakAt accepts. The buffer is
    // released only after the call has used it.
    speakAt(contact, text.text, when);
    textBufferRelease(text);
}

void announce(const char* name, ContactHandle contact, bool isRemoval, const char16_t* const* variables, int count)
{
    SpeechAnnouncement record;
    std::memset(&record, 0, sizeof record);
    record.cbSize = sizeof record;
    record.name = name;
    record.contact = contact;
    record.flags = SPEECH_ANNOUNCE_FLAGS;
    // These numbers follow the order in which registerSpeechType lists its templates: change
    // first, removal second.
    record.templateNumber = isRemoval ? 1 : 0;
    record.variables = variables;
    // Counts pointers, not pairs: one variable is a name and a value, so 2.
    record.variableCount = count;
    callService(hostnames::SPEAK_SAY_EX, reinterpret_cast<WParam>(&record), 0);
}

void registerSpeech(const char* name, const char* description, const char* iconName, const char* const* templates,
                    int templateCount)
{
    SpeechRegistration record;
    std::memset(&record, 0, sizeof record);
    record.cbSize = sizeof record;
    record.module = KESTRINE_MODULE;
    record.name = name;
    record.description = description;
    record.iconName = iconName;
    record.templates = templates;
    record.templateCount = templateCount;
    callService(hostnames::SPEAK_REGISTER, reinterpret_cast<WParam>(&record), 0);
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
        // The narrow copy came from the host's converter and goes back through the host's free
        // once the service has returned.
        mmi.free(narrow);
    }
}

bool speechWouldSay(const TypeOptions& options, bool isRemoval)
{
    // Makes the same tests in the same order as speakChange, so the two must be changed together.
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
    // For a type described as "Nickname" without a changed text, the second line becomes
    // "%contact% changed his/her nickname to %new%": formatting turns each doubled percent sign
    // into one.
    int templateCount = formatRegistrationTemplates(typeIndex, speechFormats, changeTemplate, removalTemplate);
    char description[SHORT_TEXT_SIZE], iconName[SHORT_TEXT_SIZE];
    joinNarrow(description, sizeof description, {type.description, " Change"});
    joinNarrow(iconName, sizeof iconName, {"historyevent_", type.name});
    // Both pointers are listed even for a type that cannot be removed; its count of 1 then leaves
    // the empty second one out.
    const char* templates[2] = {changeTemplate, removalTemplate};
    // speakChange announces under this same type name.
    registerSpeech(type.name, description, iconName, templates, templateCount);
}

// One template: what the summary says, as the plug-in worded it.
void registerSummarySpeech()
{
    if (!serviceExists(hostnames::SPEAK_REGISTER)) return;
    // Percent signs are single here because this text goes through no formatter, unlike
    // speechFormats.
    const char* templates[1] = {"Summary\n%text%\n%text%\tWhat is summed up"};
    registerSpeech(SUMMARY_SPEECH_NAME, "Kestrine Summary", "historyevent_StatusHistory", templates, 1);
}

void playTypeSound(int typeIndex, bool isRemoval)
{
    // Must come before soundName, which indexes the table unchecked.
    if (typeIndex < 0 || typeIndex >= TRACKED_TYPE_COUNT) return;
    char name[SOUND_NAME_SIZE];
    soundName(name, typeIndex, isRemoval);
    callService(hostnames::SOUND_PLAY, 0, reinterpret_cast<LParam>(name));
}

void speakChange(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count,
                 const char16_t* when)
{
    if (typeIndex < 0 || typeIndex >= TRACKED_TYPE_COUNT) return;
    if (serviceExists(hostnames::SPEAK_SAY_EX)) {
        if (!when) {
            announce(trackedTypes[typeIndex].name, contact, isRemoval, variables, count);
            return;
        }
        // The companion words the sentence: it is handed the time to say.
        std::vector<const char16_t*> withTime(variables, variables + (count > 0 ? count : 0));
        withTime.push_back(u"time");
        withTime.push_back(when);
        announce(trackedTypes[typeIndex].name, contact, isRemoval, withTime.data(), static_cast<int>(withTime.size()));
    } else if (serviceExists(hostnames::SPEAK_SAY)) {
        speakOwnTemplate(contact, typeIndex, isRemoval, variables, count, when);
    }
}

void speakSummary(ContactHandle contact, const char16_t* sentence, const char16_t* when)
{
    if (!sentence) return;
    if (serviceExists(hostnames::SPEAK_SAY_EX)) {
        // The summary template knows only "text", so the time goes into the sentence itself. The
        // string must outlive the announcement, which points into it.
        const std::u16string said = when ? sentenceAt(sentence, when) : std::u16string(sentence);
        const char16_t* variables[2] = {u"text", said.c_str()};
        // False selects template 0, the only one registered for summaries.
        announce(SUMMARY_SPEECH_NAME, contact, false, variables, 2);
    } else {
        speakAt(contact, sentence, when);
    }
}
