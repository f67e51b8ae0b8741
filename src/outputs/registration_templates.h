// The template texts a type registers with a companion (history events,
// speech): a title line, the default text, then one line per variable. The
// two companions differ only in their formats.
#pragma once

#include <cstddef>

constexpr size_t REGISTRATION_TEMPLATE_SIZE = 256;

// Each format has one %s: the type's changed or removed text when it has one
// (the "WithText" forms), else its description in lower case.
struct RegistrationFormats {
    const char* changeWithText;
    const char* change;
    const char* removalWithText;
    const char* removal;
};

// Fills the change template, and the removal template when the type can be
// removed (otherwise `removal` is left empty). Returns the template count.
int formatRegistrationTemplates(int typeIndex, const RegistrationFormats& formats,
                                char (&change)[REGISTRATION_TEMPLATE_SIZE], char (&removal)[REGISTRATION_TEMPLATE_SIZE]);
