// Template expansion: turns a user-editable wide template into the text an
// output writes, shows or speaks, for one contact and one variable list.
#pragma once

#include "host/host_api.h"
#include "outputs/text_buffer.h"

// Fills `out` (empty on entry; a reused buffer starts over) with the
// terminated expansion of `templateText`. `variables` holds `entryCount`
// pointers, name then value per variable; names carry no percent signs and a
// null value expands to nothing. The variables companion plug-in expands the
// template when it is installed; otherwise "%contact%", "%date%", the listed
// variables and backslash-n are replaced here. Afterwards `out.text` is not
// null unless the host had no memory to give.
void expandTemplate(TextBuffer& out, ContactHandle contact, const char16_t* templateText,
                    const char16_t* const* variables, int entryCount);
