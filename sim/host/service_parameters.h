// What each service of the simulated host and its companions, and each
// service of the plug-in that the host interface describes, takes as its two
// parameters: a value (a contact, a number, flags, a handle) or an address
// (of a record, a text, a buffer). A scenario's "call" has only a contact and
// a number to give, and a service follows a number where an address goes.
#pragma once

#include <cstddef>
#include <string>

enum ServiceParameter { PARAMETER_VALUE, PARAMETER_ADDRESS };

struct ServiceParameters {
    const char* name;  // the service; one starting with '/' is every protocol's own ("ICQ/GetName")
    ServiceParameter wParam;
    ServiceParameter lParam;
};

// The row of the service `name`; null for one the table does not describe
// (a service the plug-in made that the host interface does not name).
const ServiceParameters* findServiceParameters(const std::string& name);

// Every row in the table's order, for the tests of the table itself.
struct ServiceParametersTable {
    const ServiceParameters* rows;
    size_t count;
};
ServiceParametersTable serviceParametersTable();
