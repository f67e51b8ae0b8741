// Facts that hold back popups, sounds and speech: when a contact was added
// and when each protocol last connected.
#include "plugin/seams.h"

// Recording starts with the notification outputs that read it.
int HOSTAPI onContactAdded(WParam, LParam) { return 0; }
int HOSTAPI onProtocolAck(WParam, LParam) { return 0; }
