// The gate in front of popups, sounds and speech: new contacts, offline
// protocols and fresh connections hold them back (the facts are recorded by
// tracking/connection_facts.h). History and the log file are never held here.
#pragma once

#include "host/host_api.h"

// Whether a report of the type for the contact may be raised now; on the
// worker thread.
bool mayNotify(ContactHandle contact, int typeIndex, bool hadStoredCopy);
