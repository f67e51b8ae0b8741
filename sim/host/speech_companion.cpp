// The speech companion of the simulated host: registrations, and the three
// ways an announcement arrives (by template name with the variables, as
// wide text, as narrow text). Each is recorded as the companion heard it.
#include "host/companion_api.h"
#include "host/host_names.h"
#include "host/sim_host.h"
#include "text_convert.h"

namespace {

// The ANSI text goes through UTF-16 to UTF-8, the encoding the transcript prints. A null pointer
// becomes the visible text "(null)", so it stays distinct from an empty string.
std::string narrow(const char* text) { return text ? simUtf16ToUtf8(simAnsiToWide(text)) : "(null)"; }
std::string wide(const char16_t* text) { return text ? simUtf16ToUtf8(std::u16string(text, simWideLength(text))) : "(null)"; }

}  // namespace

// Each service is created only when its flag is set, so the plug-in finds just the routes this
// companion set offers. The handlers run after this function has returned: they hold a copy of the
// host pointer and nothing of `c`.
void addSpeechCompanion(SimHost& host, const CompanionSet& c)
{
    SimHost* h = &host;
    if (c.speechRegister)
        host.services.create(hostnames::SPEAK_REGISTER, [h](WParam w, LParam) -> intptr_t {
            auto* record = reinterpret_cast<const SpeechRegistration*>(w);
            // A null record is answered with 1 and leaves no transcript entry; a recorded call
            // answers 0.
            if (!record) return 1;
            std::vector<std::pair<std::string, std::string>> fields = {
                {"size", std::to_string(record->cbSize)},   {"module", narrow(record->module)},
                {"name", narrow(record->name)},             {"description", narrow(record->description)},
                {"icon", narrow(record->iconName)},         {"templates", std::to_string(record->templateCount)}};
            // A null template array adds no fields, whatever the count says. Otherwise the fields
            // are numbered from zero: template0, template1 and so on.
            for (int i = 0; record->templates && i < record->templateCount; ++i)
                fields.emplace_back("template" + std::to_string(i), narrow(record->templates[i]));
            h->record("speech-register", fields);
            return 0;
        });
    if (c.speechSayEx)
        host.services.create(hostnames::SPEAK_SAY_EX, [h](WParam w, LParam) -> intptr_t {
            auto* record = reinterpret_cast<const SpeechAnnouncement*>(w);
            if (!record) return 1;
            std::vector<std::pair<std::string, std::string>> fields = {
                {"route", "SayEx"},
                {"name", narrow(record->name)},
                {"contact", h->nameOf(record->contact)},
                {"flags", std::to_string(record->flags)},
                {"template", std::to_string(record->templateNumber)},
                {"count", std::to_string(record->variableCount)}};
            // The array alternates names and values, and the count is of strings, not pairs. With
            // a count of 5, the pairs at 0/1 and 2/3 are recorded; at i = 4 the test 5 < 5 fails,
            // so a last name without a value is never read past. The "count" field still says 5.
            for (int i = 0; record->variables && i + 1 < record->variableCount; i += 2)
                fields.emplace_back("var." + wide(record->variables[i]), wide(record->variables[i + 1]));
            h->record("speech", fields);
            return 0;
        });
    if (c.speechSayW)
        host.services.create(hostnames::SPEAK_SAY_WIDE, [h](WParam w, LParam l) -> intptr_t {
            // There is no record here: the contact travels in the first argument and the text in
            // the second. The kind is the same as for SayEx, so "route" is what tells the entries
            // apart.
            h->record("speech", {{"route", "SayW"},
                                 {"contact", h->nameOf(reinterpret_cast<ContactHandle>(w))},
                                 {"text", wide(reinterpret_cast<const char16_t*>(l))}});
            return 0;
        });
    if (c.speechSay)
        host.services.create(hostnames::SPEAK_SAY, [h](WParam w, LParam l) -> intptr_t {
            // Same layout as SayW, but the text is ANSI and so is converted by `narrow`.
            h->record("speech", {{"route", "Say"},
                                 {"contact", h->nameOf(reinterpret_cast<ContactHandle>(w))},
                                 {"text", narrow(reinterpret_cast<const char*>(l))}});
            return 0;
        });
}
