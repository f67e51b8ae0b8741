// The host's protocols: a contact's protocol and a protocol's own services.
#include "host/protocols.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "host/narrow_text.h"


namespace {

constexpr size_t SERVICE_NAME_SIZE = 64;

// Builds "protocol + suffix"; false when it would not fit.
bool joinServiceName(char (&out)[SERVICE_NAME_SIZE], const char* protocol, const char* suffix)
{
    if (!protocol || !suffix) return false;
    const size_t written = joinNarrow(out, sizeof out, {protocol, suffix});
    return written > 0 && written < sizeof out;
}

}  // namespace

intptr_t callProtocolService(const char* protocol, const char* suffix, WParam wParam, LParam lParam)
{
    char name[SERVICE_NAME_SIZE];
    if (!joinServiceName(name, protocol, suffix) || !serviceExists(name)) return 0;
    return callService(name, wParam, lParam);
}

bool protocolServiceExists(const char* protocol, const char* suffix)
{
    char name[SERVICE_NAME_SIZE];
    return joinServiceName(name, protocol, suffix) && serviceExists(name);
}

const char* contactProtocol(ContactHandle contact)
{
    return callServiceForPointer<const char>(hostnames::PROTO_GET_CONTACT_BASE, reinterpret_cast<WParam>(contact));
}
