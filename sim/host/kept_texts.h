// Texts the simulated host hands out that live as long as the process, as
// the contact list's own texts do: one kept copy of each, wide and ANSI.
#pragma once

#include <string>

// The kept text of `utf8`, as UTF-16 (`wide`) or in the ANSI code page.
const void* keptText(const std::string& utf8, bool wide);
