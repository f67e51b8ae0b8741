// The host's protocols as the plug-in asks them: a contact's protocol, and
// a protocol's own services ("<protocol>/GetStatus" and the like).
#pragma once

#include "host/host_api.h"

// Joins protocol and suffix ("/GetCaps") into a service name. A name that
// does not fit the 64-byte buffer is treated as a service that is missing:
// the call answers 0.
intptr_t callProtocolService(const char* protocol, const char* suffix, WParam wParam, LParam lParam);
bool protocolServiceExists(const char* protocol, const char* suffix);
// The contact's protocol name from the host, or null.
const char* contactProtocol(ContactHandle contact);
