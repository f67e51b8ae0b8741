// The simulated host as the benchmarks set it up, and the one way their
// figures are printed: each with the target it is held to, ok or OVER.
#pragma once

#include "host/host_api.h"
#include "host/sim_host.h"

#include <vector>

SimHost& host();

// A fresh host on the virtual clock: the history companion, one online
// protocol (ICQ) carrying every type, and `contacts` contacts of it.
std::vector<ContactHandle> prepareHost(int contacts);
// Load and modules-loaded: tracking runs.
void startPlugin();
std::vector<ContactHandle> freshHost(int contacts, bool withPlugin);
void stopHost();

// A word option of one type (`key` without the type's prefix), in the
// host's settings: read when the plug-in starts.
void writeTypeOption(int typeIndex, const char* key, uint16_t value);

// "what  value  (held to <= limit)  ok"; a negative value was not measured.
void printFigure(const char* what, double value, const char* comparison, double limit);
