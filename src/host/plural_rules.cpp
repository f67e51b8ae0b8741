// The plural rules of whole numbers, written from the Unicode CLDR cardinal
// rules with i = n and v = 0 (no digits after the point), and the reading of
// a pack's plural entries.
#include "host/plural_rules.h"

#include <iterator>

namespace {

using Count = unsigned long long;

bool in(Count value, Count low, Count high) { return value >= low && value <= high; }

PluralCategory oneOther(Count n) { return n == 1 ? PLURAL_ONE : PLURAL_OTHER; }

PluralCategory otherOnly(Count) { return PLURAL_OTHER; }

// The Romance languages: "many" for whole millions ("un million de ...").
bool wholeMillions(Count n) { return n != 0 && n % 1000000 == 0; }
PluralCategory oneManyOther(Count n) { return n == 1 ? PLURAL_ONE : wholeMillions(n) ? PLURAL_MANY : PLURAL_OTHER; }
PluralCategory zeroOrOneManyOther(Count n)
{
    return n <= 1 ? PLURAL_ONE : wholeMillions(n) ? PLURAL_MANY : PLURAL_OTHER;
}

// Russian, Ukrainian, Belarusian: 1, 21, 31 ... one; 2-4, 22-24 ... few;
// the rest, 11-14 among them, many. "other" is for fractions only.
PluralCategory eastSlavic(Count n)
{
    const Count d = n % 10, h = n % 100;
    if (d == 1 && h != 11) return PLURAL_ONE;
    if (in(d, 2, 4) && !in(h, 12, 14)) return PLURAL_FEW;
    return PLURAL_MANY;
}

// Polish: 1 alone is one; 2-4, 22-24 ... few; 0, 5-21, 25-31 ... many.
PluralCategory polish(Count n)
{
    const Count d = n % 10, h = n % 100;
    if (n == 1) return PLURAL_ONE;
    if (in(d, 2, 4) && !in(h, 12, 14)) return PLURAL_FEW;
    return PLURAL_MANY;
}

// Czech and Slovak: 1 one, 2-4 few, every other whole number other ("many"
// is for fractions).
PluralCategory westSlavic(Count n) { return n == 1 ? PLURAL_ONE : in(n, 2, 4) ? PLURAL_FEW : PLURAL_OTHER; }

// Croatian, Serbian, Bosnian: as Russian, but 0, 5-20 ... are other.
PluralCategory southSlavic(Count n)
{
    const Count d = n % 10, h = n % 100;
    if (d == 1 && h != 11) return PLURAL_ONE;
    if (in(d, 2, 4) && !in(h, 12, 14)) return PLURAL_FEW;
    return PLURAL_OTHER;
}

PluralCategory slovenian(Count n)
{
    const Count h = n % 100;
    if (h == 1) return PLURAL_ONE;
    if (h == 2) return PLURAL_TWO;
    if (in(h, 3, 4)) return PLURAL_FEW;
    return PLURAL_OTHER;
}

PluralCategory lithuanian(Count n)
{
    const Count d = n % 10, h = n % 100;
    if (d == 1 && !in(h, 11, 19)) return PLURAL_ONE;
    if (in(d, 2, 9) && !in(h, 11, 19)) return PLURAL_FEW;
    return PLURAL_OTHER;
}

PluralCategory latvian(Count n)
{
    const Count d = n % 10, h = n % 100;
    if (d == 0 || in(h, 11, 19)) return PLURAL_ZERO;
    if (d == 1 && h != 11) return PLURAL_ONE;
    return PLURAL_OTHER;
}

PluralCategory romanian(Count n)
{
    if (n == 1) return PLURAL_ONE;
    if (n == 0 || in(n % 100, 1, 19)) return PLURAL_FEW;
    return PLURAL_OTHER;
}

PluralCategory arabic(Count n)
{
    const Count h = n % 100;
    if (n == 0) return PLURAL_ZERO;
    if (n == 1) return PLURAL_ONE;
    if (n == 2) return PLURAL_TWO;
    if (in(h, 3, 10)) return PLURAL_FEW;
    if (in(h, 11, 99)) return PLURAL_MANY;
    return PLURAL_OTHER;
}

PluralCategory hebrew(Count n) { return n == 1 ? PLURAL_ONE : n == 2 ? PLURAL_TWO : PLURAL_OTHER; }

PluralCategory irish(Count n)
{
    if (n == 1) return PLURAL_ONE;
    if (n == 2) return PLURAL_TWO;
    if (in(n, 3, 6)) return PLURAL_FEW;
    if (in(n, 7, 10)) return PLURAL_MANY;
    return PLURAL_OTHER;
}

constexpr unsigned ONE = pluralBit(PLURAL_ONE), OTHER = pluralBit(PLURAL_OTHER), FEW = pluralBit(PLURAL_FEW),
                   MANY = pluralBit(PLURAL_MANY), TWO = pluralBit(PLURAL_TWO), ZERO = pluralBit(PLURAL_ZERO);

const PluralRule rules[] = {
    {"en de nl sv da nb nn no fi et el hu tr bg eo af gl eu sq ka", ONE | OTHER, oneOther},
    {"es it ca", ONE | MANY | OTHER, oneManyOther},
    {"fr pt", ONE | MANY | OTHER, zeroOrOneManyOther},
    {"ru uk be", ONE | FEW | MANY | OTHER, eastSlavic},
    {"pl", ONE | FEW | MANY | OTHER, polish},
    {"cs sk", ONE | FEW | MANY | OTHER, westSlavic},
    {"hr sr bs", ONE | FEW | OTHER, southSlavic},
    {"sl", ONE | TWO | FEW | OTHER, slovenian},
    {"lt", ONE | FEW | MANY | OTHER, lithuanian},
    {"lv", ZERO | ONE | OTHER, latvian},
    {"ro", ONE | FEW | OTHER, romanian},
    {"ar", ZERO | ONE | TWO | FEW | MANY | OTHER, arabic},
    {"he", ONE | TWO | OTHER, hebrew},
    {"ga", ONE | TWO | FEW | MANY | OTHER, irish},
    {"ja zh ko vi th id ms", OTHER, otherOnly},
};

const char* const categoryNames[PLURAL_CATEGORY_COUNT] = {"zero", "one", "two", "few", "many", "other"};

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Whether `word` is one of the blank-separated codes, in any letter case.
bool namesLanguage(const char* languages, std::u16string_view word)
{
    const char* at = languages;
    while (*at) {
        const char* end = at;
        while (*end && *end != ' ') ++end;
        const size_t length = static_cast<size_t>(end - at);
        bool same = length == word.size();
        for (size_t i = 0; same && i < length; ++i) same = lowerAscii(word[i]) == static_cast<char16_t>(at[i]);
        if (same && length) return true;
        at = *end ? end + 1 : end;
    }
    return false;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool categoryNamed(std::u16string_view name, PluralCategory& out)
{
    for (int c = 0; c < PLURAL_CATEGORY_COUNT; ++c) {
        const char* n = categoryNames[c];
        size_t i = 0;
        while (n[i] && i < name.size() && name[i] == static_cast<char16_t>(n[i])) ++i;
        if (!n[i] && i == name.size()) {
            out = static_cast<PluralCategory>(c);
            return true;
        }
    }
    return false;
}

}  // namespace

const char* pluralCategoryName(PluralCategory category)
{
    return category >= 0 && category < PLURAL_CATEGORY_COUNT ? categoryNames[category] : "";
}

const PluralRule* pluralRules(size_t& count)
{
    count = std::size(rules);
    return rules;
}

const PluralRule& englishPluralRule() { return rules[0]; }

const PluralRule* pluralRuleOf(std::u16string_view code)
{
    while (!code.empty() && isBlank(code.front())) code.remove_prefix(1);
    while (!code.empty() && isBlank(code.back())) code.remove_suffix(1);
    const size_t cut = code.find_first_of(u"-_");
    if (cut != std::u16string_view::npos) code = code.substr(0, cut);
    for (const PluralRule& rule : rules)
        if (namesLanguage(rule.languages, code)) return &rule;
    return nullptr;
}

bool parsePluralForms(std::u16string_view entry, PluralForms& out)
{
    PluralForms forms;
    while (true) {
        const size_t bar = entry.find(u'|');
        const std::u16string_view part = entry.substr(0, bar);
        const size_t equals = part.find(u'=');
        PluralCategory category;
        if (equals == std::u16string_view::npos || !categoryNamed(part.substr(0, equals), category) ||
            (forms.present & pluralBit(category)))
            return false;
        forms.form[category] = part.substr(equals + 1);
        forms.present |= pluralBit(category);
        if (bar == std::u16string_view::npos) break;
        entry.remove_prefix(bar + 1);
    }
    if (!(forms.present & pluralBit(PLURAL_OTHER))) return false;
    out = forms;
    return true;
}
