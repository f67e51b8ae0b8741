// Facts that hold back popups, sounds and speech (new contacts, offline
// protocols, fresh connections), and the gate that reads them.
#pragma once

#include "host/host_api.h"

// Handlers of "DB/Contact/Added" and "Proto/Ack"; on the thread that raises them.
int HOSTAPI onContactAdded(WParam contact, LParam);
int HOSTAPI onProtocolAck(WParam, LParam ack);

// The gate in front of popup, sound and speech; on the worker thread.
bool mayNotify(ContactHandle contact, int typeIndex, bool hadStoredCopy);
