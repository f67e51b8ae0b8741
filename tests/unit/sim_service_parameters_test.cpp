// The table of what services take as their parameters: every service the
// host and its companions offer has a row, and every row names a service
// that is offered, once.
#include "host/service_parameters.h"
#include "linked_plugin.h"
#include "support/host_fixture.h"

#include <set>
#include <string>
#include <vector>

namespace {

// Adds to the host fixture a helper that fills the host with services. A test has to call it
// before asking the host what is offered.
class SimServiceParameters : public HostFixture {
protected:
    // Every companion, a protocol with every service of its own, and the
    // plug-in started: each service the table may describe is offered.
    void offerEveryService()
    {
        CompanionSet every;
        for (bool* flag : {&every.historyEvents, &every.popupsWide, &every.popupsNarrow, &every.speechSayEx,
                           &every.speechSay, &every.speechSayW, &every.speechRegister, &every.variablesEx,
                           &every.variables, &every.metacontacts, &every.fingerprint, &every.updater, &every.dbEditor})
            *flag = true;
        // Companions and the protocol are in place before the plug-in is loaded, so it starts in a
        // host that already offers their services. modulesLoaded() comes last, once loading has
        // succeeded.
        host.setCompanions(every);
        SimProtocol protocol;
        protocol.name = "ICQ";
        protocol.services = {"/GetCaps", "/GetStatus", "/GetName", "/GetXStatus", "/SetListeningTo"};
        host.addProtocol(protocol);
        // A fatal failure inside a helper leaves only the helper: modulesLoaded() is skipped, but
        // the calling test goes on.
        ASSERT_TRUE(host.load(linkedPluginExports()));
        host.modulesLoaded();
    }
};

TEST_F(SimServiceParameters, EveryServiceOfTheHostHasARowAndEveryRowAService)
{
    offerEveryService();
    // The plug-in's own services are in the host's registry as well. Their names are collected
    // here from the service-created records, so that the first loop does not demand a row for
    // them.
    std::set<std::string> madeByThePlugin;
    for (const std::string& name : fieldsOf("service-created", "name")) madeByThePlugin.insert(name);
    ASSERT_FALSE(madeByThePlugin.empty());
    const std::vector<std::string> offered = host.services.serviceNames();

    for (const std::string& name : offered) {
        if (madeByThePlugin.count(name)) continue;
        EXPECT_NE(findServiceParameters(name), nullptr) << "a service of the host without a row: " << name;
    }

    // The opposite direction: each row must be what the lookup returns for at least one offered
    // name. Row names are not compared with offered names directly, because one row can serve many
    // services, as ICQ/GetName and JABBER_1/GetName show in the next test.
    const ServiceParametersTable table = serviceParametersTable();
    std::set<std::string> rows;
    for (size_t i = 0; i < table.count; ++i) {
        const ServiceParameters& row = table.rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(rows.insert(row.name).second) << "named twice";
        bool named = false;
        for (const std::string& name : offered)
            if (findServiceParameters(name) == &row) named = true;
        EXPECT_TRUE(named) << "a row for a service nobody offers";
    }
}

// This test adds no protocol of its own: the lookup works on the name alone, so a protocol the
// host has never seen is found too.
TEST_F(SimServiceParameters, AProtocolsOwnServiceIsFoundAfterAnyProtocolName)
{
    struct Case {
        const char* name;
        const char* service;
        bool found;
        // Compared only when a row is expected and found. In the rows with found set to false it
        // is just a filler.
        ServiceParameter lParam;
    };
    const Case cases[] = {
        {"a protocol's name buffer", "ICQ/GetName", true, PARAMETER_ADDRESS},
        {"another protocol", "JABBER_1/GetName", true, PARAMETER_ADDRESS},
        {"a protocol's status", "ICQ/GetStatus", true, PARAMETER_VALUE},
        {"the suffix alone is no service", "/GetName", false, PARAMETER_VALUE},
        {"a name that only ends so", "ICQGetName", false, PARAMETER_VALUE},
        {"a service of the plug-in the host interface does not name", "NickHistory/Enabled", false, PARAMETER_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ServiceParameters* row = findServiceParameters(c.service);
        EXPECT_EQ(row != nullptr, c.found);
        // Keeps a missing row from being dereferenced; the check above has already reported it if
        // it should exist.
        if (row) {
            EXPECT_EQ(row->lParam, c.lParam);
        }
    }
}

}  // namespace
