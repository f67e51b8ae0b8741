// Plural forms: the category each language's rule gives a count (the CLDR
// examples of whole numbers), the rule table itself, how a pack's entries
// are read, and which form a translated text takes, with the format guard
// and the fallbacks to English.
#include "host/plural_rules.h"
#include "host/translation_guard.h"

#include "support/plugin_fixture.h"
#include "text_convert.h"

#include <set>
#include <string>
#include <vector>

namespace {

std::string categories(const PluralRule& rule, const std::vector<unsigned long long>& counts)
{
    std::string out;
    for (unsigned long long n : counts) out += std::string(out.empty() ? "" : " ") + pluralCategoryName(rule.select(n));
    return out;
}

TEST(PluralRules, EachLanguageGivesTheCategoriesOfItsRule)
{
    const std::vector<unsigned long long> counts = {0, 1, 2, 3, 4, 5, 11, 12, 14, 21, 22, 25, 101, 111, 1000000};
    struct Case {
        const char16_t* code;
        std::string expected;  // for the counts above
    };
    const Case cases[] = {
        {u"en", "other one other other other other other other other other other other other other other"},
        {u"de", "other one other other other other other other other other other other other other other"},
        {u"fr", "one one other other other other other other other other other other other other many"},
        {u"es", "other one other other other other other other other other other other other other many"},
        {u"ru", "many one few few few many many many many one few many one many many"},
        {u"uk", "many one few few few many many many many one few many one many many"},
        {u"pl", "many one few few few many many many many many few many many many many"},
        {u"cs", "other one few few few other other other other other other other other other other"},
        {u"hr", "other one few few few other other other other one few other one other other"},
        {u"sl", "other one two few few other other other other other other other one other other"},
        {u"lt", "other one few few few few other other other one few few one other other"},
        {u"lv", "zero one other other other other zero zero zero one other other one zero zero"},
        {u"ro", "few one few few few few few few few other other other few few other"},
        {u"ar", "zero one two few few few many many many many many many other many other"},
        {u"he", "other one two other other other other other other other other other other other other"},
        {u"ga", "other one two few few few other other other other other other other other other"},
        {u"ja", "other other other other other other other other other other other other other other other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(simUtf16ToUtf8(c.code));
        const PluralRule* rule = pluralRuleOf(c.code);
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(categories(*rule, counts), c.expected);
        for (unsigned long long n : counts) EXPECT_TRUE(rule->categories & pluralBit(rule->select(n))) << n;
    }
}

// Every row has "other" and its own languages; a code names one row at
// most; a code is read in any letter case, without its region, and an
// unknown code names none.
TEST(PluralRules, TheTableNamesEachLanguageOnceAndFindsItByItsCode)
{
    size_t count = 0;
    const PluralRule* rules = pluralRules(count);
    ASSERT_GT(count, 0u);
    EXPECT_EQ(&rules[0], &englishPluralRule());
    EXPECT_EQ(pluralRuleOf(u"en"), &englishPluralRule());
    std::set<std::string> seen;
    for (size_t r = 0; r < count; ++r) {
        SCOPED_TRACE(rules[r].languages);
        EXPECT_TRUE(rules[r].categories & pluralBit(PLURAL_OTHER));
        std::string languages = rules[r].languages;
        size_t start = 0;
        while (start < languages.size()) {
            size_t end = languages.find(' ', start);
            if (end == std::string::npos) end = languages.size();
            const std::string code = languages.substr(start, end - start);
            EXPECT_TRUE(seen.insert(code).second) << code << " in two rows";
            EXPECT_EQ(pluralRuleOf(simUtf8ToUtf16(code)), &rules[r]) << code;
            start = end + 1;
        }
    }
    const PluralRule* russian = pluralRuleOf(u"ru");
    struct Case {
        const char16_t* code;
        const PluralRule* rule;
    };
    const Case cases[] = {
        {u"RU", russian}, {u"ru-RU", russian}, {u"ru_RU", russian}, {u" ru ", russian},
        {u"", nullptr},   {u"r", nullptr},     {u"rus", nullptr},   {u"Kestrine plural rule", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(simUtf16ToUtf8(c.code));
        EXPECT_EQ(pluralRuleOf(c.code), c.rule);
    }
}

TEST(PluralRules, AnEntryIsReadFormByForm)
{
    struct Case {
        const char* name;
        const char16_t* entry;
        bool read;
        unsigned present;
        std::string few, other;
    };
    const Case cases[] = {
        {"English's two", u"one=%u change|other=%u changes", true,
         pluralBit(PLURAL_ONE) | pluralBit(PLURAL_OTHER), "", "%u changes"},
        {"four forms", u"one=a|few=b|many=c|other=d", true,
         pluralBit(PLURAL_ONE) | pluralBit(PLURAL_FEW) | pluralBit(PLURAL_MANY) | pluralBit(PLURAL_OTHER), "b", "d"},
        {"other alone, empty", u"other=", true, pluralBit(PLURAL_OTHER), "", ""},
        {"a text with '=' in it", u"other=a=b", true, pluralBit(PLURAL_OTHER), "", "a=b"},
        {"no other", u"one=a|few=b", false, 0, "", ""},
        {"a category twice", u"one=a|one=b|other=c", false, 0, "", ""},
        {"an unknown category", u"one=a|several=b|other=c", false, 0, "", ""},
        {"a category in capitals", u"ONE=a|OTHER=b", false, 0, "", ""},
        {"a part without '='", u"one=a|b|other=c", false, 0, "", ""},
        {"a plain text", u"%u changes", false, 0, "", ""},
        {"nothing", u"", false, 0, "", ""},
        {"a bar at the end", u"other=a|", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluralForms forms;
        EXPECT_EQ(parsePluralForms(c.entry, forms), c.read);
        EXPECT_EQ(forms.present, c.present);
        if (c.read) {
            EXPECT_EQ(simUtf16ToUtf8(std::u16string(forms.form[PLURAL_FEW])), c.few);
            EXPECT_EQ(simUtf16ToUtf8(std::u16string(forms.form[PLURAL_OTHER])), c.other);
        }
    }
}

class TranslatedPlurals : public PluginFixture {};

// A pack names its rule and gives its forms; the form a count takes is its
// language's, the format guard holds as for any format, and what a pack
// cannot give is English's.
TEST_F(TranslatedPlurals, ACountTakesTheFormItsLanguageGives)
{
    const char* const entry = "[one=%u status change|other=%u status changes]\n";
    const std::string russian = std::string("[Kestrine plural rule]\nru\n") + entry +
                                "one=%u изменение|few=%u изменения|many=%u изменений|other=%u изменения\n";
    struct Case {
        const char* name;
        std::string language;
        unsigned count;
        std::string form;
    };
    const Case cases[] = {
        {"no pack: English one", "", 1, "%u status change"},
        {"no pack: English other", "", 3, "%u status changes"},
        {"no pack: English zero is other", "", 0, "%u status changes"},
        {"Russian one", russian, 21, "%u изменение"},
        {"Russian few", russian, 3, "%u изменения"},
        {"Russian many", russian, 11, "%u изменений"},
        {"Russian many of 5", russian, 5, "%u изменений"},
        {"German: one and other", std::string("[Kestrine plural rule]\nde\n") + entry + "one=%u Statusänderung|other=%u Statusänderungen\n",
         17, "%u Statusänderungen"},
        {"a region is read as its language", std::string("[Kestrine plural rule]\nru-RU\n") + entry +
                                                  "one=%u изменение|few=%u изменения|many=%u изменений|other=%u изменения\n",
         2, "%u изменения"},
        {"no rule named: English's rule on the pack's forms", std::string(entry) + "one=%u x|other=%u y\n", 0, "%u y"},
        {"an unknown rule: English's", std::string("[Kestrine plural rule]\nxx\n") + entry + "one=%u x|few=%u f|other=%u y\n",
         3, "%u y"},
        {"a category the pack lacks: its other", std::string("[Kestrine plural rule]\nru\n") + entry + "one=%u x|other=%u y\n",
         5, "%u y"},
        {"a form reading another argument: English's",
         std::string("[Kestrine plural rule]\nru\n") + entry + "one=%u x|few=%s y|many=%u z|other=%u w\n", 3,
         "%u status changes"},
        {"a translation that cannot be read: English's", std::string(entry) + "%u Änderungen\n", 3, "%u status changes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        host.translation.loadText(c.language);
        startPlugin();
        EXPECT_EQ(simUtf16ToUtf8(translatePlural(u"one=%u status change|other=%u status changes", c.count)), c.form);
        host.shutdown();
        host.joinThreads();
    }
}

}  // namespace
