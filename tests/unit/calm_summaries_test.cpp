// The texts of the calm rules' summaries: the contacts named (the first
// three, the rest counted), the changes counted per type, how often a
// contact changed, and each type's name, in the pack's language with the
// plural forms its rule gives, and a translation that reads other arguments
// refused.
#include "calm/calm_summaries.h"

#include "support/plugin_fixture.h"
#include "text_convert.h"

#include <string>
#include <vector>

namespace {

std::string utf8(const std::u16string& text) { return simUtf16ToUtf8(text); }

// Goes in front of a pack's entries and has their form: a key in brackets, its answer on the next
// line. It is what lets a pack give few and many forms; the German packs below have no such entry
// and give one and other alone.
const char* const RUSSIAN_RULE = "[Kestrine plural rule]\nru\n";

class CalmSummaries : public PluginFixture {
protected:
    // A name that comes twice finds the contact made the first time, so the same handle is added
    // twice. The case of ann, bob, ann rests on it: with a new contact for each name there would
    // be three contacts to name instead of two.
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

    // The order matters: the reset begins a new host, so the language and the protocol must come
    // after it, and both must be there when the plug-in starts. Contacts have to be added after
    // this call too, which is why held() is called later.
    void startWith(const std::string& language)
    {
        host.reset();
        host.translation.loadText(language);
        addFullProtocol();
        startPlugin();
    }
};

TEST_F(CalmSummaries, NamesTheFirstThreeAndCountsTheRest)
{
    // The first entry joins the last two names, the second puts a count behind three names. With
    // five contacts, "ann, bob, cid" fills %s and 5 - 3 = 2 fills %u, and 2 takes the other form:
    // "und 2 weitere". With four, the count of 1 takes the form one.
    const std::string german = "[%s and %s]\n%s und %s\n[one=%s and %u other|other=%s and %u others]\n"
                               "one=%s und %u weiterer|other=%s und %u weitere\n";
    // Reads a number where a text goes: the English format stays.
    const std::string unfit = "[%s and %s]\n%u und %s\n[one=%s and %u other|other=%s and %u others]\n"
                              "one=%s und %s weiterer|other=%s und %s weitere\n";
    // All four forms read alike, so the case shows that a pack with few and many forms is
    // accepted, not which of them a count of 2 picks.
    const std::string russian = std::string(RUSSIAN_RULE) + "[one=%s and %u other|other=%s and %u others]\n"
                                "one=%s и ещё %u|few=%s и ещё %u|many=%s и ещё %u|other=%s и ещё %u\n";
    struct Case {
        const char* name;
        std::string language;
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
        {"translated, one other", german, {"ann", "bob", "cid", "dan"}, "ann, bob, cid und 1 weiterer"},
        {"translated, five", german, {"ann", "bob", "cid", "dan", "eve"}, "ann, bob, cid und 2 weitere"},
        {"Russian", russian, {"ann", "bob", "cid", "dan", "eve"}, "ann, bob, cid и ещё 2"},
        {"a translation that reads other arguments", unfit, {"ann", "bob", "cid", "dan", "eve"},
         "ann, bob, cid and 2 others"},
        {"a translation of two that reads other arguments", unfit, {"ann", "bob"}, "ann and bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startWith(c.language);
        EXPECT_EQ(utf8(calmNamesText(held(c.contacts))), c.text);
        // Stops the plug-in and waits for its threads before the next case's startWith() resets
        // the host under them.
        host.shutdown();
        host.joinThreads();
    }
}

// Each type's changes are a text of their own, so a language words each
// whole ("Statusänderungen", not "Änderungen: status"), with the forms of
// its plural rule.
TEST_F(CalmSummaries, CountsTheChangesOfEachTypeInTableOrderInThePacksWords)
{
    // The last entry translates the separator between two types, ", " into " / ", so the joined
    // text is also the pack's. Counts of 1 and 17 take the forms one and other.
    const std::string german = "[one=%u nickname change|other=%u nickname changes]\n"
                               "one=%u Änderung des Spitznamens|other=%u Änderungen des Spitznamens\n"
                               "[one=%u status change|other=%u status changes]\n"
                               "one=%u Statusänderung|other=%u Statusänderungen\n[, ]\n / \n";
    // The form follows the Russian rule and not just singular against plural: 21 ends in 1 and
    // takes one, 3 takes few, and 11 takes many although it ends in 1 as well.
    const std::string russian = std::string(RUSSIAN_RULE) + "[one=%u status change|other=%u status changes]\n"
                                "one=%u изменение статуса|few=%u изменения статуса|many=%u изменений статуса|"
                                "other=%u изменения статуса\n";
    struct Case {
        const char* name;
        std::string language;
        // Indexed by tracked type; a shorter list leaves the rest at zero, and a type at zero is
        // not mentioned. In {0, 0, 1, 3} index 2 is the nickname and index 3 the status.
        uint32_t perType[TRACKED_TYPE_COUNT];
        std::string text;
    };
    const Case cases[] = {
        {"none", "", {}, ""},
        {"one change", "", {0, 0, 0, 1}, "1 status change"},
        {"table order, singular and plural", "", {0, 0, 1, 3}, "1 nickname change, 3 status changes"},
        {"every type", "", {1, 2, 3, 4, 5, 6, 7},
         "1 client change, 2 music changes, 3 nickname changes, 4 status changes, 5 status message changes, "
         "6 x-status changes, 7 x-status message changes"},
        {"German", german, {0, 0, 1, 17}, "1 Änderung des Spitznamens / 17 Statusänderungen"},
        {"Russian one", russian, {0, 0, 0, 21}, "21 изменение статуса"},
        {"Russian few", russian, {0, 0, 0, 3}, "3 изменения статуса"},
        {"Russian many", russian, {0, 0, 0, 11}, "11 изменений статуса"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startWith(c.language);
        EXPECT_EQ(utf8(calmChangesText(c.perType)), c.text);
        host.shutdown();
        host.joinThreads();
    }
}

// How often a contact's summary says it changed, and the type's name a
// custom template reads as %type%: translated, never the table's English
// description.
TEST_F(CalmSummaries, TimesAndTypeNamesAreThePacks)
{
    // Two separate entries: the plural forms for the count, and a plain translation for the type's
    // name. By the Polish rule 1 takes one, 3 takes few and 12 takes many.
    const std::string polish = "[Kestrine plural rule]\npl\n[one=%u time|other=%u times]\n"
                               "one=%u raz|few=%u razy|many=%u razy|other=%u raza\n[status message]\nopis\n";
    struct Case {
        const char* name;
        std::string language;
        uint32_t changes;
        std::string times, typeName;
    };
    const Case cases[] = {
        {"English", "", 3, "3 times", "status message"},
        {"English one", "", 1, "1 time", "status message"},
        {"Polish few", polish, 3, "3 razy", "opis"},
        {"Polish many", polish, 12, "12 razy", "opis"},
        {"Polish one", polish, 1, "1 raz", "opis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startWith(c.language);
        EXPECT_EQ(utf8(calmTimesText(c.changes)), c.times);
        EXPECT_EQ(utf8(calmTypeName(TYPE_STATUS_MESSAGE)), c.typeName);
        host.shutdown();
        host.joinThreads();
    }
}

}  // namespace
