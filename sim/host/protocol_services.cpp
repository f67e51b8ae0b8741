// Protocols: enumeration, a contact's protocol, and each protocol's own
// services (present or absent per protocol).
#include "host/host_names.h"
#include "host/sim_host.h"

#include <cstdio>

namespace {

// Registers the services through which a plug-in asks about protocols: one set shared by the whole
// host, and one set per protocol whose names are the protocol's name plus a suffix. A protocol
// gets only the services listed in its own record, so a missing one is truly absent from the
// registry. The handlers keep a host pointer and a copy of the name, and look the protocol up
// again at each call.
void installOwnServices(SimHost& host, const SimProtocol& protocol)
{
    SimHost* h = &host;
    std::string name = protocol.name;
    auto has = [&](const char* suffix) { return protocol.services.count(suffix) != 0; };
    if (has(hostnames::PS_GET_CAPS))
        host.services.create(name + hostnames::PS_GET_CAPS, [h, name](WParam w, LParam) -> intptr_t {
            SimProtocol* p = h->protocol(name);
            if (!p) return 0;
            auto found = p->caps.find(static_cast<int>(w));
            return found == p->caps.end() ? 0 : static_cast<intptr_t>(found->second);
        });
    if (has(hostnames::PS_GET_STATUS))
        host.services.create(name + hostnames::PS_GET_STATUS, [h, name](WParam, LParam) -> intptr_t {
            return h->ownStatus(name);
        });
    if (has(hostnames::PS_GET_NAME))
        host.services.create(name + hostnames::PS_GET_NAME, [h, name](WParam w, LParam l) -> intptr_t {
            char* out = reinterpret_cast<char*>(l);
            if (!out || w == 0) return 1;
            // `w` is the buffer's size with the terminator, so a longer name is cut: with 4,
            // "Jabber" becomes "Jab".
            std::snprintf(out, w, "%s", h->protocolDisplayName(name));
            return 0;
        });
    if (has(hostnames::PS_GET_XSTATUS))
        host.services.create(name + hostnames::PS_GET_XSTATUS, [h, name](WParam, LParam) -> intptr_t {
            SimProtocol* p = h->protocol(name);
            return p ? p->xStatus : 0;
        });
    if (has(hostnames::PS_SET_LISTENING_TO))
        host.services.create(name + hostnames::PS_SET_LISTENING_TO, [](WParam, LParam) -> intptr_t { return 0; });
}

}  // namespace

void installProtocolServices(SimHost& host)
{
    SimHost* h = &host;
    host.services.create(hostnames::PROTO_ENUM, [h](WParam w, LParam l) -> intptr_t {
        // What the caller receives points into these two vectors, so it holds until the same
        // thread enumerates again.
        static thread_local std::vector<ProtocolDescriptor> descriptors;
        static thread_local std::vector<ProtocolDescriptor*> list;
        auto* count = reinterpret_cast<int*>(w);
        auto* out = reinterpret_cast<ProtocolDescriptor***>(l);
        if (!count || !out) return 1;
        // Copies per calling thread: the names stay valid while the protocols do.
        descriptors.clear();
        for (const SimProtocol& p : h->protocols()) {
            // protocols() hands out copies that die with this loop; the name must come from the
            // host's own object, which stays in place.
            SimProtocol* live = h->protocol(p.name);
            descriptors.push_back({static_cast<int>(sizeof(ProtocolDescriptor)), const_cast<char*>(live->name.c_str()),
                                   p.type});
        }
        list.clear();
        // Pointers are taken only once `descriptors` is full, since a push_back may move its
        // elements.
        for (auto& d : descriptors) list.push_back(&d);
        *count = static_cast<int>(list.size());
        *out = list.data();
        return 0;
    });
    host.services.create(hostnames::PROTO_GET_CONTACT_BASE, [h](WParam w, LParam) -> intptr_t {
        return reinterpret_cast<intptr_t>(h->database.contactProtocolText(reinterpret_cast<ContactHandle>(w)));
    });
}

void installProtocolOwnServices(SimHost& host, const SimProtocol& protocol) { installOwnServices(host, protocol); }
