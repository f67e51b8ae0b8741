// The simulated host's companions as the plug-in sees them through their
// services. The variables companion expands each reference once, from left
// to right: what a value brings in is never expanded again, so a value that
// holds references (a user's status message, say) cannot make the text grow.
#include "host/companion_api.h"
#include "host/host_names.h"
#include "host/memory.h"
#include "support/host_fixture.h"
#include "text_convert.h"

#include <string>
#include <vector>

namespace {

class SimCompanions : public HostFixture {};

TEST_F(SimCompanions, TheVariablesCompanionExpandsEachReferenceOnce)
{
    CompanionSet companions;
    companions.variablesEx = true;
    host.setCompanions(companions);
    ContactHandle ann = addContact("Ann", "ICQ");
    struct Case {
        const char* name;
        std::u16string format;
        std::vector<const char16_t*> variables;
        std::u16string expected;
    };
    const Case cases[] = {
        {"a variable and the contact", u"%contact%: %new%", {u"new", u"online"}, u"Ann: online"},
        {"the first of two of a name", u"%new%", {u"new", u"first", u"new", u"second"}, u"first"},
        {"a value's own reference stays", u"%new%", {u"new", u"%old%", u"old", u"offline"}, u"%old%"},
        {"a value's empty reference stays", u"%new%%x%", {u"new", u"%%", u"", u"grown"}, u"%%%x%"},
        {"an unknown name stays, the next reference is read", u"%x%new%", {u"new", u"1"}, u"%x1"},
        {"a percent without a closing one", u"50% %new", {u"new", u"1"}, u"50% %new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VariablesFormatEx record{};
        record.cbSize = sizeof record;
        record.format = c.format.c_str();
        record.contact = ann;
        record.variables = c.variables.data();
        record.variableEntryCount = static_cast<int>(c.variables.size());
        auto* result = reinterpret_cast<char16_t*>(
            host.services.call(hostnames::VARS_FORMAT_STRING_EX, reinterpret_cast<WParam>(&record), 0));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(std::u16string(result), c.expected);
        simmemory::release(result);
    }
}

}  // namespace
