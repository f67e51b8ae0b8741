// The table of the host's statuses and those who take their numbers or
// names from it: every number and every name once, the simulated host's
// status descriptions as the table names them, and the calm page's quiet
// statuses the table's online states other than plain online, each once.
#include "calm/calm_options.h"
#include "host/host_names.h"
#include "host/statuses.h"
#include "support/host_fixture.h"
#include "text_convert.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(HostStatuses, EveryRowHasANumberAndANameOfItsOwnFromOfflineUp)
{
    std::set<int> numbers;
    std::set<std::string> names;
    for (const HostStatus& row : hostStatuses) {
        SCOPED_TRACE(row.status);
        ASSERT_NE(row.name, nullptr);
        EXPECT_STRNE(row.name, "");
        EXPECT_TRUE(numbers.insert(row.status).second) << "a number in two rows";
        EXPECT_TRUE(names.insert(row.name).second) << "a name in two rows";
        EXPECT_GE(row.status, STATUS_OFFLINE) << "below offline are the connecting states, no statuses";
        EXPECT_STREQ(hostStatusName(row.status), row.name);
    }
    EXPECT_EQ(hostStatusName(STATUS_OFFLINE - 1), nullptr);
}

class SimStatusDescriptions : public HostFixture {
protected:
    std::string described(int status, bool wide)
    {
        const intptr_t text = host.services.call(hostnames::CLIST_GET_STATUS_DESCRIPTION, static_cast<WParam>(status),
                                                 wide ? static_cast<LParam>(CLIST_TEXT_WIDE) : 0);
        if (!text) return "(null)";
        return wide ? simUtf16ToUtf8(reinterpret_cast<const char16_t*>(text)) : reinterpret_cast<const char*>(text);
    }
};

TEST_F(SimStatusDescriptions, TheSimulatedHostNamesEveryStatusAsTheTableDoes)
{
    for (const HostStatus& row : hostStatuses) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(described(row.status, true), row.name);
        EXPECT_EQ(described(row.status, false), row.name);
    }
    EXPECT_EQ(described(STATUS_OFFLINE - 1, true), "Unknown") << "a number of no status";
}

TEST(CalmQuietStatuses, AreTheTablesOnlineStatesOtherThanOnlineEachOnce)
{
    std::set<int> expected;
    for (const HostStatus& row : hostStatuses)
        if (row.status != STATUS_OFFLINE && row.status != STATUS_ONLINE) expected.insert(row.status);
    std::set<int> quiet;
    for (int status : calmQuietStatuses) {
        SCOPED_TRACE(status);
        EXPECT_NE(hostStatusName(status), nullptr) << "a status of the host";
        EXPECT_TRUE(quiet.insert(status).second) << "a status on two rows of the page";
        EXPECT_NE(QuietBitOf(status), 0u) << "a bit of the stored set";
    }
    EXPECT_EQ(quiet, expected);
}

}  // namespace
