// The plug-in, linked in, running inside a fresh simulated host: the
// fixture of the tests that follow a change from a write to its outputs.
#pragma once

#include "host/bindings.h"
#include "linked_plugin.h"
#include "support/full_protocol.h"
#include "support/host_fixture.h"


class PluginFixture : public HostFixture {
protected:
    // Load only: the host's first phase. Companions and protocols are set
    // up before, as a real host has them when it loads plug-ins.
    void loadPlugin() { ASSERT_TRUE(host.load(linkedPluginExports())); }

    // Load, then modules-loaded: tracking runs.
    void startPlugin()
    {
        loadPlugin();
        host.modulesLoaded();
    }

    void useCompanions(const CompanionSet& companions) { host.setCompanions(companions); }

    // An online ICQ protocol that carries every type (status messages,
    // listening, extended status).
    void addFullProtocol(const std::string& name = "ICQ", int ownStatus = STATUS_ONLINE)
    {
        host.addProtocol(fullProtocol(name, ownStatus));
    }

    void write(ContactHandle contact, const std::string& module, const std::string& setting, const StoredValue& value)
    {
        host.database.write(contact, module, setting, value);
        hostclock::settle();
    }

    void remove(ContactHandle contact, const std::string& module, const std::string& setting)
    {
        host.database.remove(contact, module, setting);
        hostclock::settle();
    }

    void wait(uint32_t ms) { hostclock::advance(ms); }

    bool stored(ContactHandle contact, const std::string& setting, StoredValue& out) const
    {
        return host.database.read(contact, "Kestrine", setting, out);
    }
};
