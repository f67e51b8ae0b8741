// Template expansion by all three routes (built in, the variables
// companion's wide service, its narrow one) with random templates, variable
// lists and values, now and then with the host out of memory. Checked: no
// crash, a result whose length is its own, every block given back, and on the
// built-in route a template without references comes back as it was.
#include "host/bindings.h"
#include "host/memory.h"
#include "host/sim_host.h"
#include "outputs/template.h"
#include "support/fuzz_input.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum Route { BUILT_IN, VARIABLES_WIDE, VARIABLES_NARROW, ROUTE_COUNT };

SimHost& host = SimHost::instance();
ContactHandle contact = nullptr;

void prepareHost(Route route)
{
    host.reset();
    CompanionSet companions;
    companions.variablesEx = route == VARIABLES_WIDE;
    companions.variables = route == VARIABLES_NARROW;
    host.setCompanions(companions);
    bindHost(host.link());
    contact = host.database.addContact({"zoe", "ICQ"}, false);
    host.setDisplayName(contact, "Zo\xC3\xAB \xF0\x9F\x98\x80");
}

size_t length(const char16_t* text)
{
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const Route route = static_cast<Route>(input.below(ROUTE_COUNT));
    prepareHost(route);

    const std::u16string templateText = input.wideString();
    static const std::vector<std::u16string> names = {u"old", u"new", u"msg", u"contact", u"date", u"MirVer_new", u""};
    std::vector<std::u16string> texts;  // kept alive for the pointers below
    std::vector<bool> isNull;
    const int pairs = static_cast<int>(input.below(9));
    for (int i = 0; i < pairs; ++i) {
        texts.push_back(input.chance(200) ? input.pick(names) : input.wideString());
        isNull.push_back(false);
        texts.push_back(input.wideString());
        isNull.push_back(input.chance(30));
    }
    std::vector<const char16_t*> variables;
    for (size_t i = 0; i < texts.size(); ++i) variables.push_back(isNull[i] ? nullptr : texts[i].c_str());

    const size_t blocks = simmemory::liveBlocks();
    const bool starve = input.chance(40);
    if (starve) simmemory::failAllocationsAfter(input.below(6));
    TextBuffer out{};
    expandTemplate(out, contact, templateText.c_str(), variables.data(), static_cast<int>(variables.size()));
    simmemory::allowAllAllocations();

    if (out.text) {
        if (length(out.text) != out.length) std::abort();
        const bool noReference = templateText.find(u'%') == std::u16string::npos &&
                                 templateText.find(u"\\n") == std::u16string::npos;
        if (route == BUILT_IN && noReference && std::u16string(out.text) != templateText) std::abort();
    } else if (!starve) {
        std::abort();  // only a host without memory leaves no text
    }
    textBufferRelease(out);
    if (simmemory::liveBlocks() != blocks) std::abort();
    return 0;
}
