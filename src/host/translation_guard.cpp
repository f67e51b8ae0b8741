// Translation through the host, guarded for formats.
#include "host/translation_guard.h"

#include "host/bindings.h"
#include "host/format_signature.h"
#include "host/host_names.h"
#include "host/plural_rules.h"
#include "host/wide_text.h"

// A host without translation leaves every text as it is.
const char16_t* translateWide(const char16_t* text)
{
    if (!text) return text;
    // TRANSLATE_WIDE tells the host that the text is UTF-16; the narrow version passes 0. A null
    // answer falls back to the caller's own pointer.
    auto translated = callServiceForPointer<const char16_t>(hostnames::LANG_TRANSLATE_STRING, TRANSLATE_WIDE,
                                                            reinterpret_cast<LParam>(text));
    return translated ? translated : text;
}

const char* translateNarrow(const char* text)
{
    if (!text) return text;
    auto translated = callServiceForPointer<const char>(hostnames::LANG_TRANSLATE_STRING, 0, reinterpret_cast<LParam>(text));
    return translated ? translated : text;
}

// Translates first, then compares what both formats read. If "%s" came back as "%d", the original
// is returned, because printing would otherwise take a pointer for a number.
const char16_t* translateWideFormat(const char16_t* format)
{
    const char16_t* translated = translateWide(format);
    return sameFormatArguments(format, translated) ? translated : format;
}

const char* translateNarrowFormat(const char* format)
{
    const char* translated = translateNarrow(format);
    return sameFormatArguments(format, translated) ? translated : format;
}

namespace {

// The pack's rule, asked for each text: a host reads its pack once, and this
// costs one translation, only when a count is told.
const PluralRule& packPluralRule()
{
    const char16_t* code = translateWide(PLURAL_RULE_TEXT);
    const PluralRule* rule = code == PLURAL_RULE_TEXT ? nullptr : pluralRuleOf(std::u16string_view(code, wideLength(code)));
    return rule ? *rule : englishPluralRule();
}

std::u16string formOf(const PluralForms& forms, PluralCategory category)
{
    return std::u16string(forms.present & pluralBit(category) ? forms.form[category] : forms.form[PLURAL_OTHER]);
}

}  // namespace

std::u16string translatePlural(const char16_t* forms, unsigned long long count)
{
    PluralForms english;
    if (!forms || !parsePluralForms(std::u16string_view(forms, wideLength(forms)), english)) return std::u16string();
    const std::u16string englishForm = formOf(english, englishPluralRule().select(count));
    const char16_t* translated = translateWide(forms);
    PluralForms pack;
    if (translated == forms || !parsePluralForms(std::u16string_view(translated, wideLength(translated)), pack))
        return englishForm;
    const std::u16string form = formOf(pack, packPluralRule().select(count));
    const std::u16string reference(english.form[PLURAL_OTHER]);
    return sameFormatArguments(reference.c_str(), form.c_str()) ? form : englishForm;
}
