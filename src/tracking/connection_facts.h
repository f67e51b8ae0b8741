// The facts that hold back popups, sounds and speech, as the host's events
// report them: when a contact was added, and when each of the user's own
// protocols last crossed between offline and online (tracking/suppression.h
// reads them).
#pragma once

#include "host/host_api.h"

// Handlers of "DB/Contact/Added" and "Proto/Ack"; on the thread that raises them.
int HOSTAPI onContactAdded(WParam contact, LParam);
int HOSTAPI onProtocolAck(WParam, LParam ack);

// Told of every successful status acknowledgement, after it was recorded,
// on the acknowledgement's thread: the protocol, the status it had and the
// one it has now. Installed by the plug-in at modules-loaded; null: nobody.
typedef void (*OwnStatusListener)(const char* protocol, int lastStatus, int newStatus);
void setOwnStatusListener(OwnStatusListener listener);
