// Template expansion through the variables companion plug-in, or built in:
// a right-to-left walk that replaces references in place, so that nothing a
// reference expands to is ever looked at again.
#include "outputs/template.h"

#include "host/bindings.h"
#include "host/companion_api.h"
#include "host/host_names.h"
#include "platform/platform.h"

#include <cstring>

namespace {

constexpr int DATE_TEXT_SIZE = 128;

bool isNameChar(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-' || c == u'_'; }

// True when `name` is exactly the `count` characters at `at`.
bool nameEquals(const char16_t* name, const char16_t* at, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        if (name[i] != at[i]) return false;  // also stops at a shorter name's terminator
    return name[count] == 0;
}

// A text the companion handed over is owned by it and goes back to it.
void freeCompanionText(const char16_t* text)
{
    if (serviceExists(hostnames::VARS_FREE_MEMORY))
        callService(hostnames::VARS_FREE_MEMORY, reinterpret_cast<WParam>(text), 0);
}

struct Meaning {
    bool found;
    const char16_t* value;  // null removes the reference
};

// What the reference of `count` characters at `at` (both percent signs
// included) stands for. `dateText` receives the date when that is the meaning.
Meaning lookUp(const char16_t* at, unsigned count, ContactHandle contact, const char16_t* const* variables,
               int pairCount, char16_t (&dateText)[DATE_TEXT_SIZE])
{
    if (count == 9 && std::memcmp(at, u"%contact%", 9 * sizeof(char16_t)) == 0) {
        return {true, callServiceForPointer<const char16_t>(hostnames::CLIST_GET_DISPLAY_NAME,
                                                            reinterpret_cast<WParam>(contact), CLIST_TEXT_WIDE)};
    }
    if (count == 6 && std::memcmp(at, u"%date%", 6 * sizeof(char16_t)) == 0) {
        std::memset(dateText, 0, sizeof dateText);
        TimestampRecord record;
        std::memset(&record, 0, sizeof record);
        record.format = u"d s";
        record.out = dateText;
        record.size = DATE_TEXT_SIZE;
        callService(hostnames::DB_TIMESTAMP_TO_STRING, static_cast<WParam>(platformUnixTime()),
                    reinterpret_cast<LParam>(&record));
        dateText[DATE_TEXT_SIZE - 1] = 0;
        return {true, dateText};
    }
    for (int i = 0; i < pairCount; ++i) {
        const char16_t* name = variables[2 * i];
        if (name && nameEquals(name, at + 1, count - 2)) return {true, variables[2 * i + 1]};
    }
    return {false, nullptr};
}

void expandBuiltIn(TextBuffer& buffer, ContactHandle contact, const char16_t* const* variables, int entryCount)
{
    if (buffer.length < 3 || entryCount <= 0 || !buffer.text) return;
    int pairCount = variables ? entryCount / 2 : 0;  // a lone last entry has no value
    char16_t dateText[DATE_TEXT_SIZE];
    // Everything from `fence` on is a replacement or lies right of one. A
    // backslash pairs only with an "n" before the fence, so an inserted value
    // that starts with "n" stays intact and a removal joins nothing.
    unsigned fence = buffer.length;
    unsigned pos = buffer.length - 1;
    while (pos > 0) {
        char16_t* text = buffer.text;
        if (text[pos] == u'\\') {
            if (pos + 1 < fence && text[pos + 1] == u'n') {
                text[pos] = u'\r';
                text[pos + 1] = u'\n';
            }
            --pos;
            continue;
        }
        if (text[pos] != u'%') {
            --pos;
            continue;
        }
        unsigned s = pos - 1;
        while (s > 0 && isNameChar(text[s])) --s;
        if (text[s] != u'%') {
            // Not a reference. The stop character is no name character and
            // no percent sign, but it may still be a backslash before "n".
            pos = s;
            continue;
        }
        unsigned count = pos - s + 1;
        if (count > 2) {
            Meaning meaning = lookUp(text + s, count, contact, variables, pairCount, dateText);
            if (meaning.found) {
                textBufferReplaceRange(buffer, s, pos + 1, meaning.value, -1);
                fence = s;
            }
        }
        if (s == 0) break;
        pos = s - 1;
    }
}

}  // namespace

void expandTemplate(TextBuffer& out, ContactHandle contact, const char16_t* templateText,
                    const char16_t* const* variables, int entryCount)
{
    textBufferClear(out);
    if (!templateText) {
        textBufferReserve(out, 1);
        textBufferTerminate(out);
        return;
    }
    // The companion is told only of whole pairs it may read.
    int wholeEntries = variables && entryCount > 0 ? entryCount - entryCount % 2 : 0;

    if (serviceExists(hostnames::VARS_FORMAT_STRING_EX)) {
        VariablesFormatEx record;
        std::memset(&record, 0, sizeof record);
        record.cbSize = sizeof record;
        record.flags = VARIABLES_FORMAT_WIDE;
        record.format = templateText;
        record.contact = contact;
        record.variables = variables;
        record.variableEntryCount = wholeEntries;
        const char16_t* result =
            callServiceForPointer<const char16_t>(hostnames::VARS_FORMAT_STRING_EX, reinterpret_cast<WParam>(&record));
        if (result) {
            textBufferAppend(out, result, -1);
            freeCompanionText(result);
            textBufferTerminate(out);
            return;
        }
    }

    textBufferAppend(out, templateText, -1);
    expandBuiltIn(out, contact, variables, entryCount);
    textBufferTerminate(out);

    if (out.text && serviceExists(hostnames::VARS_FORMAT_STRING)) {
        VariablesFormat record;
        std::memset(&record, 0, sizeof record);
        record.cbSize = sizeof record;
        record.flags = VARIABLES_FORMAT_WIDE;
        record.format = out.text;
        record.contact = contact;
        const char16_t* result =
            callServiceForPointer<const char16_t>(hostnames::VARS_FORMAT_STRING, reinterpret_cast<WParam>(&record));
        if (result) {
            textBufferClear(out);
            textBufferAppend(out, result, -1);
            freeCompanionText(result);
            textBufferTerminate(out);
        }
    }
}
