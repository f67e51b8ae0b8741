// The protocol most tests, fuzz targets and the storm start from: the user's
// own status given, and every type carried (status messages, listening,
// extended status).
#pragma once

#include "host/sim_host.h"

#include <string>

inline SimProtocol fullProtocol(const std::string& name = "ICQ", int ownStatus = STATUS_ONLINE)
{
    SimProtocol protocol;
    protocol.name = name;
    protocol.status = ownStatus;
    protocol.caps[1] = 0x80;  // "/GetCaps" 1: status modes that carry a message
    protocol.services = {"/GetCaps", "/GetStatus", "/GetName", "/SetListeningTo", "/GetXStatus"};
    return protocol;
}
