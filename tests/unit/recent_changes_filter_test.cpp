// The recent-changes filter: one contact or all, the types switched on, and
// the search that ignores letter case over the contact's name and the values,
// in every script, with Unicode's own folding table.
#include "recent_changes/case_folding.h"
#include "recent_changes/recent_changes_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Makes a distinct handle from a small number, for comparison alone; the tests never read through
// it. Numbers start at 1, since 0 would give the null handle, which in a filter means every
// contact.
ContactHandle contactNumber(uintptr_t n) { return reinterpret_cast<ContactHandle>(n); }

// Builds a report from the fields the filter tests care about. The message is optional because the
// contact and type cases do not search, so an empty one makes no difference there.
RecentChange change(ContactHandle contact, int type, std::u16string oldValue, std::u16string newValue,
                    std::u16string message = u"")
{
    RecentChange c;
    c.contact = contact;
    c.typeIndex = type;
    c.oldValue = std::move(oldValue);
    c.newValue = std::move(newValue);
    c.message = std::move(message);
    return c;
}

// Both reports go through the same filter in each case, so a case shows what is held back as well
// as what is let through.
TEST(RecentChangesFilter, ContactAndTypesLetThroughOnlyTheirReports)
{
    const RecentChange statusOfOne = change(contactNumber(1), TYPE_STATUS, u"Online", u"Away");
    const RecentChange nickOfTwo = change(contactNumber(2), TYPE_NICKNAME, u"Bo", u"Bob");
    struct Case {
        const char* name;
        ContactHandle contact;
        uint32_t types;
        bool statusOfOne, nickOfTwo;
    };
    // The types are a bit mask with bit 1 << typeIndex for each type, and contact and type must
    // both fit. In the last case contact 1 is asked for with nicknames alone: the first report has
    // the right contact but is a status, the second is a nickname but belongs to contact 2, so
    // neither passes.
    const Case cases[] = {
        {"everything", nullptr, ALL_RECENT_CHANGE_TYPES, true, true},
        {"one contact", contactNumber(1), ALL_RECENT_CHANGE_TYPES, true, false},
        {"a contact with no reports", contactNumber(3), ALL_RECENT_CHANGE_TYPES, false, false},
        {"one type", nullptr, 1u << TYPE_NICKNAME, false, true},
        {"every type but one", nullptr, ALL_RECENT_CHANGE_TYPES & ~(1u << TYPE_NICKNAME), true, false},
        {"no type", nullptr, 0, false, false},
        {"contact and type both needed", contactNumber(1), 1u << TYPE_NICKNAME, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The search is left as a new filter has it. The first case expects both reports to pass,
        // so an untouched search must hold nothing back.
        RecentChangesFilter filter;
        filter.contact = c.contact;
        filter.types = c.types;
        EXPECT_EQ(recentChangeMatches(filter, statusOfOne, u"Ann"), c.statusOfOne);
        EXPECT_EQ(recentChangeMatches(filter, nickOfTwo, u"Bob"), c.nickOfTwo);
    }
}

// The report stays the same throughout; a case changes the contact's name and the search. The name
// is a parameter of its own because the report carries just the contact's handle.
TEST(RecentChangesFilter, SearchFindsTheNameAndEveryValueWithoutRegardToCase)
{
    const RecentChange report = change(contactNumber(1), TYPE_STATUS, u"Online", u"Away", u"At Lunch");
    struct Case {
        const char* name;
        std::u16string contactName;
        std::u16string search;
        bool found;
    };
    // Each field is searched by itself, so "OnlineAway" is not found although the old and new
    // values would read so when joined. Letters beyond the BMP have to be folded as whole code
    // points: U+10400 folds to U+10428, so it matches a search for U+10428 but not one for its
    // neighbour U+10429. The Kelvin sign U+212A folds to a plain k, which shows that a match may
    // cross from one block of Unicode to another.
    const Case cases[] = {
        {"no search", u"Ann", u"", true},
        {"in the name", u"Ann Smith", u"smith", true},
        {"in the old value", u"Ann", u"ONLINE", true},
        {"in the new value", u"Ann", u"wa", true},
        {"in the message beside it", u"Ann", u"lunch", true},
        {"across two fields is no find", u"Ann", u"OnlineAway", false},
        {"nowhere", u"Ann", u"busy", false},
        {"longer than every field", u"Ann", u"a very long search text", false},
        {"Latin-1 letters", u"\u00C9MILIE", u"\u00E9milie", true},
        {"Latin Extended-A pairs", u"\u0141UKASZ \u017B", u"\u0142ukasz \u017C", true},
        {"the Y with diaeresis", u"\u0178VES", u"\u00FFves", true},
        {"Cyrillic", u"\u0410\u041D\u042F \u0401", u"\u0430\u043D\u044F \u0451", true},
        {"Greek", u"\u0391\u039D\u039D\u0391", u"\u03B1\u03BD\u03BD\u03B1", true},
        {"full-width letters", u"\uFF21\uFF2E\uFF2E", u"\uFF41\uFF4E\uFF4E", true},
        {"a letter is not its neighbour", u"\u0100", u"\u0102", false},
        {"beyond the BMP, exactly", u"Ann \U0001F600", u"\U0001F600", true},
        {"beyond the BMP, another", u"Ann \U0001F600", u"\U0001F601", false},
        {"the search ignores case too", u"ann", u"ANN", true},
        {"Greek with a tonos", u"\u0386\u03BD\u03BD\u03B1", u"\u03AC\u03BD\u03BD\u03B1", true},
        {"Romanian with a comma below", u"\u0218tefan", u"\u0219tefan", true},
        {"Vietnamese", u"NGUY\u1EC4N", u"nguy\u1EC5n", true},
        {"Ukrainian ghe with upturn", u"\u0490\u0430\u043D\u043D\u0430", u"\u0491\u0430\u043D\u043D\u0430", true},
        {"Armenian", u"\u0531\u0580\u0561\u0574", u"\u0561\u0580\u0561\u0574", true},
        {"Deseret, beyond the BMP", u"\U00010400\U00010401", u"\U00010428\U00010429", true},
        {"Adlam, beyond the BMP", u"Ann \U0001E900", u"\U0001E922", true},
        {"a letter beyond the BMP is not its neighbour", u"\U00010400", u"\U00010429", false},
        {"the Kelvin sign is a k", u"\u212A", u"k", true},
        {"a high surrogate alone matches itself only", u"a" + std::u16string(1, char16_t(0xD801)) + u"b",
         std::u16string(1, char16_t(0xD801)) + u"B", true},
        {"half of a pair is not the pair", u"\U00010400", std::u16string(1, char16_t(0xD801)) + u"x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecentChangesFilter filter;
        // The search goes in as the user would type it, capitals included, through the setter and
        // not by writing a field. Contact and types keep their defaults, which must let the report
        // through or no case could expect a find.
        setFilterSearch(filter, c.search);
        EXPECT_EQ(recentChangeMatches(filter, report, c.contactName), c.found);
    }
}

// Checks the folding one code point at a time, apart from the search, so a wrong table entry shows
// up under its own name.
TEST(RecentChangesFilter, CaseFoldingLeavesSmallLettersAndOtherCharactersAlone)
{
    struct Case {
        const char* name;
        char32_t c, folded;
    };
    // Several entries rule out folding by a fixed distance. The multiplication sign D7 lies among
    // the Latin-1 capitals, and adding 20 hex would make it F7, the division sign. The unassigned
    // 3A2 lies among the Greek capitals and would become 3C2 in the same way. Cherokee folds from
    // small to capital, the reverse of the other scripts. Values with no simple folding come back
    // unchanged, and so does 110000, which is past the end of Unicode.
    const Case cases[] = {
        {"A", U'A', U'a'},
        {"Z", U'Z', U'z'},
        {"a", U'a', U'a'},
        {"before A", U'@', U'@'},
        {"after Z", U'[', U'['},
        {"multiplication sign", 0xD7, 0xD7},
        {"sharp s has no simple folding", 0xDF, 0xDF},
        {"capital sharp s", 0x1E9E, 0xDF},
        {"A with macron", 0x100, 0x101},
        {"a with macron", 0x101, 0x101},
        {"dotted I folds only in Turkish", 0x130, 0x130},
        {"Greek final sigma", 0x3C2, 0x3C3},
        {"Greek final sigma slot", 0x3A2, 0x3A2},
        {"micro sign", 0xB5, 0x3BC},
        {"Cherokee small letter to capital", 0xAB70, 0x13A0},
        {"Deseret", 0x10400, 0x10428},
        {"the last code point", 0x10FFFF, 0x10FFFF},
        {"beyond the last code point", 0x110000, 0x110000},
        {"digit", U'7', U'7'},
    };
    // Both sides are compared as plain integers, so a failure prints numbers. The case's name is
    // added to the message because this loop sets no trace.
    for (const Case& c : cases) EXPECT_EQ(static_cast<uint32_t>(foldCase(c.c)), static_cast<uint32_t>(c.folded)) << c.name;
    // A table made from another Unicode version needs this string changed with it, and the cases
    // above checked against the new data.
    EXPECT_STREQ(CASE_FOLDING_UNICODE_VERSION, "15.0.0") << "the version the committed table says it was made from";
}

}  // namespace
