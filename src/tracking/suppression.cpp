// Facts that hold back popups, sounds and speech: when a contact was added
// and when each protocol last connected.
#include "outputs/outputs.h"
#include "plugin/seams.h"

// Recording starts with the notification outputs that read it.
int HOSTAPI onContactAdded(WParam, LParam) { return 0; }
int HOSTAPI onProtocolAck(WParam, LParam) { return 0; }

// The gate opens fully until its rules arrive with the notification outputs,
// which are not produced yet either.
bool mayNotify(ContactHandle, int, bool) { return true; }
