// The descriptor tables' former header, kept only for the few tests outside
// options/ that still include it by this name; everything is in options_table.h.
#pragma once

#include "options/options_table.h"
