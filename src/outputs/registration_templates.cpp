// Template texts of the history-event and speech registrations.
#include "outputs/registration_templates.h"

#include "host/bindings.h"
#include "host/narrow_text.h"
#include "platform/platform.h"
#include "tracking/tracked_types.h"


namespace {

// The host's narrow bounded formatter, with the plug-in's own substitution
// as the fall-back for a host that has none.
void formatNarrow(char (&out)[REGISTRATION_TEMPLATE_SIZE], const char* format, const char* text)
{
    formatNarrowWithText(out, sizeof out, format, text);
}

}  // namespace

int formatRegistrationTemplates(int typeIndex, const RegistrationFormats& formats,
                                char (&change)[REGISTRATION_TEMPLATE_SIZE], char (&removal)[REGISTRATION_TEMPLATE_SIZE])
{
    const TrackedType& type = trackedTypes[typeIndex];
    char lower[REGISTRATION_TEMPLATE_SIZE];
    formatNarrow(lower, "%s", type.description);
    platformLowerCase(lower);
    if (type.changedText) formatNarrow(change, formats.changeWithText, type.changedText);
    else formatNarrow(change, formats.change, lower);
    removal[0] = 0;
    if (!type.canBeRemoved) return 1;
    if (type.removedText) formatNarrow(removal, formats.removalWithText, type.removedText);
    else formatNarrow(removal, formats.removal, lower);
    return 2;
}
