// Plural forms of translated texts: which form of a text a count takes in a
// language, by the Unicode Common Locale Data Repository's cardinal rules
// for whole numbers, and how a language pack names its language and writes
// a text's forms. Portable; docs/language-packs.md is the translator's view.
//
// A language pack names its plural rule by translating the text
//     [Kestrine plural rule]
// into a language code of the table below ("ru"; "ru-RU" and "ru_RU" read as
// "ru"). A pack that does not, or names a code the table lacks, has
// English's rule. A text with plural forms is one entry whose English text
// lists English's forms, each as category=text, joined by '|':
//     [one=%u status change|other=%u status changes]
//     one=%u изменение статуса|few=%u изменения статуса|many=%u изменений статуса|other=%u изменения статуса
// Its translation lists the forms of the pack's language the same way: every
// category the language has (pluralCategoriesOf), "other" always among them,
// even where a whole number never takes it (Russian, Czech).
#pragma once

#include <cstddef>
#include <string_view>

enum PluralCategory : int {
    PLURAL_ZERO,
    PLURAL_ONE,
    PLURAL_TWO,
    PLURAL_FEW,
    PLURAL_MANY,
    PLURAL_OTHER,
    PLURAL_CATEGORY_COUNT
};

constexpr unsigned pluralBit(PluralCategory category) { return 1u << category; }

// "zero", "one", "two", "few", "many", "other": the names a pack writes.
const char* pluralCategoryName(PluralCategory category);

struct PluralRule {
    const char* languages;  // the codes that take this rule, separated by blanks ("ru uk be")
    unsigned categories;    // every category the languages have, as pluralBit bits
    PluralCategory (*select)(unsigned long long count);
};

// The rules, one row per group of languages that count alike; the first is English's.
const PluralRule* pluralRules(size_t& count);
const PluralRule& englishPluralRule();
// The rule of a language code, in any letter case, cut at '-' or '_'; null
// for a code no row names.
const PluralRule* pluralRuleOf(std::u16string_view code);

// What a pack translates to name its rule.
inline constexpr char16_t PLURAL_RULE_TEXT[] = u"Kestrine plural rule";

// The forms of one entry, category=text joined by '|', each text by its
// category. False, and nothing taken, when a part names no category, names
// one twice, or the entry lacks "other".
struct PluralForms {
    std::u16string_view form[PLURAL_CATEGORY_COUNT];
    unsigned present = 0;  // pluralBit bits
};
bool parsePluralForms(std::u16string_view entry, PluralForms& out);
