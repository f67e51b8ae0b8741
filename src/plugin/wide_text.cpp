// Wide-text helpers and guarded translation.
#include "plugin/wide_text.h"

#include "plugin/format_signature.h"
#include "plugin/host.h"
#include "plugin/host_names.h"

#include <cstring>

namespace {

// Works on zero-terminated UTF-16 text one unit at a time, and fetches translations and text
// settings from the host. The case-blind comparisons and the lower-casing share one folding rule,
// so a text always equals its lowered form. The format translators build on the plain ones and
// fall back to the original when the arguments differ.
char16_t foldCase(char16_t c)
{
    // Capitals lie 32 below their small letters, so 0xC9 becomes 0xE9. 0xD7 is the multiplication
    // sign amid the letters and has no small form.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
    return c;
}

}  // namespace

size_t wideLength(const char16_t* text)
{
    size_t n = 0;
    while (text && text[n]) ++n;
    return n;
}

void wideCopy(char16_t* out, size_t capacity, const char16_t* text)
{
    if (!out || capacity == 0) return;
    // With capacity 4 and "ab" followed by a surrogate pair, the scan stops at 3, between the
    // halves; n drops to 2 and only "ab" is copied.
    size_t n = 0;
    if (text) {
        while (n < capacity - 1 && text[n]) ++n;
        // A pair that would lose its second half at the cut is left out whole.
        if (n > 0 && text[n] >= 0xDC00 && text[n] < 0xE000 && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
        std::memmove(out, text, n * sizeof(char16_t));
    }
    out[n] = 0;
}

bool wideEquals(const char16_t* a, const char16_t* b)
{
    a = a ? a : u"";
    b = b ? b : u"";
    while (*a && *a == *b) ++a, ++b;
    // True only if both texts ended together: "ab" against "abc" compares the terminator with 'c'.
    return *a == *b;
}

bool wideEqualsIgnoreCase(const char16_t* a, const char16_t* b)
{
    a = a ? a : u"";
    b = b ? b : u"";
    while (*a && foldCase(*a) == foldCase(*b)) ++a, ++b;
    return foldCase(*a) == foldCase(*b);
}

bool wideStartsWithIgnoreCase(const char16_t* text, const char16_t* prefix)
{
    text = text ? text : u"";
    // A null or empty prefix matches every text, since the loop body never runs.
    for (; prefix && *prefix; ++text, ++prefix)
        if (!*text || foldCase(*text) != foldCase(*prefix)) return false;
    return true;
}

void wideLowerCase(char16_t* text)
{
    for (; text && *text; ++text) *text = foldCase(*text);
}

// A host without translation leaves every text as it is.
const char16_t* translateWide(const char16_t* text)
{
    if (!text) return text;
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

char16_t* readSettingWide(ContactHandle contact, const char* module, const char* setting)
{
    // Checked before the read, so that leaving here has no host value to release.
    if (!module || !setting || !mmi.wstrdup) return nullptr;
    SettingValue value;
    std::memset(&value, 0, sizeof value);
    // Asks for wide text, but the switch goes by the type that comes back.
    value.type = SETTING_WIDE;
    SettingRead read = {module, setting, &value};
    if (callService(hostnames::DB_GET_SETTING_STR, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(&read)) != 0)
        return nullptr;
    char16_t* copy = nullptr;
    switch (value.type) {
    case SETTING_WIDE: copy = value.pwszVal ? mmi.wstrdup(value.pwszVal) : nullptr; break;
    case SETTING_ANSI: copy = value.pszVal && mmi.a2u ? mmi.a2u(value.pszVal) : nullptr; break;
    // 65001 is the Windows code page number of UTF-8.
    case SETTING_UTF8: copy = value.pszVal && mmi.a2uCodePage ? mmi.a2uCodePage(65001, value.pszVal) : nullptr; break;
    default: break;
    }
    // Only after the copy is made, since this releases the text it was taken from; it also runs
    // when the type was not text.
    callService(hostnames::DB_FREE_VARIANT, 0, reinterpret_cast<LParam>(&value));
    return copy;
}
