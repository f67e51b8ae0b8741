// Translation through the host, guarded for formats.
#include "host/translation_guard.h"

#include "host/bindings.h"
#include "host/format_signature.h"
#include "host/host_names.h"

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
