// The texts of the calm rules' summaries: the contacts named (the first
// three, the rest counted) and the changes counted per type, with the
// joints translated, and a translation that reads other arguments refused.
#include "calm/calm_summaries.h"

#include "support/plugin_fixture.h"
#include "text_convert.h"

#include <string>
#include <vector>

namespace {

std::string utf8(const std::u16string& text) { return simUtf16ToUtf8(text); }

class CalmSummaries : public PluginFixture {
protected:
    HeldContacts held(const std::vector<std::string>& names)
    {
        HeldContacts contacts;
        for (const std::string& name : names) {
            ContactHandle c = host.database.findContact(name);
            if (!c) c = addContact(name, "ICQ");
            contacts.add(c);
        }
        return contacts;
    }
};

TEST_F(CalmSummaries, NamesTheFirstThreeAndCountsTheRest)
{
    const char* const german = "[%s and %s]\n%s und %s\n[%s and %u others]\n%s und %u weitere\n";
    // Reads a number where a text goes: the English format stays.
    const char* const unfit = "[%s and %s]\n%u und %s\n[%s and %u others]\n%s und %s weitere\n";
    struct Case {
        const char* name;
        const char* language;
        std::vector<std::string> contacts;
        std::string text;
    };
    const Case cases[] = {
        {"none", "", {}, ""},
        {"one", "", {"ann"}, "ann"},
        {"two", "", {"ann", "bob"}, "ann and bob"},
        {"three", "", {"ann", "bob", "cid"}, "ann, bob and cid"},
        {"four: one counted", "", {"ann", "bob", "cid", "dan"}, "ann, bob, cid and 1 other"},
        {"one held twice counts once", "", {"ann", "bob", "ann"}, "ann and bob"},
        {"six", "", {"ann", "bob", "cid", "dan", "eve", "fay"}, "ann, bob, cid and 3 others"},
        {"translated, two", german, {"ann", "bob"}, "ann und bob"},
        {"translated, five", german, {"ann", "bob", "cid", "dan", "eve"}, "ann, bob, cid und 2 weitere"},
        {"a translation that reads other arguments", unfit, {"ann", "bob", "cid", "dan", "eve"},
         "ann, bob, cid and 2 others"},
        {"a translation of two that reads other arguments", unfit, {"ann", "bob"}, "ann and bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        host.translation.loadText(c.language);
        addFullProtocol();
        startPlugin();
        EXPECT_EQ(utf8(calmNamesText(held(c.contacts))), c.text);
        host.shutdown();
        host.joinThreads();
    }
}

TEST_F(CalmSummaries, CountsTheChangesOfEachTypeInTableOrder)
{
    struct Case {
        const char* name;
        const char* language;
        uint32_t perType[TRACKED_TYPE_COUNT];
        std::string text;
    };
    const Case cases[] = {
        {"none", "", {}, ""},
        {"one change", "", {0, 0, 0, 1}, "1 status change"},
        {"table order, singular and plural", "", {0, 0, 1, 3}, "1 nickname change, 3 status changes"},
        {"every type", "", {1, 2, 3, 4, 5, 6, 7},
         "1 client change, 2 listening changes, 3 nickname changes, 4 status changes, 5 status message changes, "
         "6 x-status changes, 7 x-status message changes"},
        {"translated", "[%u %s change]\n%u Änderung: %s\n[%u %s changes]\n%u Änderungen: %s\n", {0, 0, 1, 2},
         "1 Änderung: nickname, 2 Änderungen: status"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        host.translation.loadText(c.language);
        startPlugin();
        EXPECT_EQ(utf8(calmChangesText(c.perType)), c.text);
        host.shutdown();
        host.joinThreads();
    }
}

}  // namespace
