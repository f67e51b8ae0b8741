// What the calm rules raise in place of held notifications, and the texts
// that name the contacts, count the changes and say when. Every visible part
// is a template of the options or a translated text; each type's sentences
// are texts of their own, so a language words each whole.
#include "calm/calm_summaries.h"

#include "calm/calm_options.h"
#include "host/bindings.h"
#include "host/host_names.h"
#include "host/translation_guard.h"
#include "host/wide_text.h"
#include "options/type_options.h"
#include "outputs/template.h"
#include "outputs/text_buffer.h"

#include <string>

namespace {

constexpr size_t FORMAT_ROOM = 64;  // what a translated joint may add around its parts
constexpr size_t TIME_TEXT_SIZE = 64;

// Marks a text of the tables below as one for the language pack
// (scripts/make_langpack.py finds it); it is translated where it is used.
constexpr const char16_t* translateLater(const char16_t* text) { return text; }

// Each type's words: its name for "%type%", its changes counted (the
// digest), its burst's sentence, and a contact's summary template.
struct TypeTexts {
    const char16_t* name;
    const char16_t* changes;   // plural forms, %u the changes
    const char16_t* contacts;  // plural forms, %u the contacts
    const char16_t* summary;   // a template: %times%, %new%, %old%
};

const TypeTexts typeTexts[TRACKED_TYPE_COUNT] = {
    {translateLater(u"client"), translateLater(u"one=%u client change|other=%u client changes"),
     translateLater(u"one=%u contact changed their client|other=%u contacts changed their client"),
     translateLater(u"changed his/her client %times%, now %new% (was %old%)")},
    {translateLater(u"music"), translateLater(u"one=%u music change|other=%u music changes"),
     translateLater(u"one=%u contact changed what they listen to|other=%u contacts changed what they listen to"),
     translateLater(u"changed what he/she listens to %times%, now %new% (was %old%)")},
    {translateLater(u"nickname"), translateLater(u"one=%u nickname change|other=%u nickname changes"),
     translateLater(u"one=%u contact changed their nickname|other=%u contacts changed their nickname"),
     translateLater(u"changed his/her nickname %times%, now %new% (was %old%)")},
    {translateLater(u"status"), translateLater(u"one=%u status change|other=%u status changes"),
     translateLater(u"one=%u contact changed their status|other=%u contacts changed their status"),
     translateLater(u"changed his/her status %times%, now %new% (was %old%)")},
    {translateLater(u"status message"), translateLater(u"one=%u status message change|other=%u status message changes"),
     translateLater(u"one=%u contact changed their status message|other=%u contacts changed their status message"),
     translateLater(u"changed his/her status message %times%, now %new% (was %old%)")},
    {translateLater(u"x-status"), translateLater(u"one=%u x-status change|other=%u x-status changes"),
     translateLater(u"one=%u contact changed their x-status|other=%u contacts changed their x-status"),
     translateLater(u"changed his/her x-status %times%, now %new% (was %old%)")},
    {translateLater(u"x-status message"),
     translateLater(u"one=%u x-status message change|other=%u x-status message changes"),
     translateLater(u"one=%u contact changed their x-status message|other=%u contacts changed their x-status message"),
     translateLater(u"changed his/her x-status message %times%, now %new% (was %old%)")},
};

// The host's bounded formatter with room for its arguments; "" without one.
template <typename... Args>
std::u16string summaryFormat(size_t partsLength, const char16_t* format, Args... args)
{
    std::u16string out(partsLength + wideLength(format) + FORMAT_ROOM, u'\0');
    if (!mmi.snwprintf || mmi.snwprintf(&out[0], out.size(), format, args...) < 0) return u"";
    out.resize(wideLength(out.c_str()));
    return out;
}

// A text with plural forms, its form for `count` filled with it.
std::u16string countedText(const char16_t* forms, uint64_t count)
{
    const std::u16string format = translatePlural(forms, count);
    return summaryFormat(0, format.c_str(), static_cast<unsigned>(count));
}

std::u16string displayName(ContactHandle contact)
{
    auto name = callServiceForPointer<const char16_t>(hostnames::CLIST_GET_DISPLAY_NAME,
                                                      reinterpret_cast<WParam>(contact), CLIST_TEXT_WIDE);
    return name ? std::u16string(name) : std::u16string();
}

bool validType(int typeIndex) { return typeIndex >= 0 && typeIndex < TRACKED_TYPE_COUNT; }

// The template expanded for the contact with the name/value pairs given.
std::u16string expanded(ContactHandle contact, const char16_t* templateText,
                        std::initializer_list<const char16_t*> pairs)
{
    std::vector<const char16_t*> variables(pairs);
    TextBuffer text{};
    expandTemplate(text, contact, templateText, variables.data(), static_cast<int>(variables.size()));
    std::u16string out = text.text ? std::u16string(text.text) : std::u16string();
    textBufferRelease(text);
    return out;
}

// The digest looks like the first type's popups that are on, so it is never
// lost because one type's are off; with none on, like the companion's own.
int digestLook()
{
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) {
        std::shared_ptr<const TypeOptions> o = TypeOptionsOf(t);
        if (o->PopupsTrackChanges || (trackedTypes[t].canBeRemoved && o->PopupsTrackRemoves)) return t;
    }
    return NO_TYPE;
}

}  // namespace

std::u16string calmDecimal(uint64_t number)
{
    std::u16string digits;
    do digits.insert(digits.begin(), static_cast<char16_t>(u'0' + number % 10));
    while (number /= 10);
    return digits;
}

std::u16string calmNamesText(const HeldContacts& contacts)
{
    std::vector<std::u16string> names;
    for (ContactHandle contact : contacts.first) names.push_back(displayName(contact));
    if (names.empty()) return u"";
    const size_t others = contacts.all.size() > names.size() ? contacts.all.size() - names.size() : 0;
    // With others the names shown are all listed before "and"; without, the last one follows it.
    const size_t listed = others ? names.size() : names.size() - 1;
    std::u16string list;
    for (size_t i = 0; i < listed; ++i) list += (i ? u", " : u"") + names[i];
    if (others) {
        const std::u16string format = translatePlural(u"one=%s and %u other|other=%s and %u others", others);
        return summaryFormat(list.size(), format.c_str(), list.c_str(), static_cast<unsigned>(others));
    }
    if (list.empty()) return names.back();
    return summaryFormat(list.size() + names.back().size(), translateWideFormat(u"%s and %s"), list.c_str(),
                         names.back().c_str());
}

std::u16string calmChangesText(const uint32_t (&perType)[TRACKED_TYPE_COUNT])
{
    std::u16string out;
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) {
        if (!perType[t]) continue;
        if (!out.empty()) out += translateWide(u", ");
        out += countedText(typeTexts[t].changes, perType[t]);
    }
    return out;
}

std::u16string calmTimesText(uint32_t changes)
{
    return countedText(translateLater(u"one=%u time|other=%u times"), changes);
}

std::u16string calmTypeName(int typeIndex)
{
    return validType(typeIndex) ? std::u16string(translateWide(typeTexts[typeIndex].name)) : std::u16string();
}

const char16_t* calmSummaryDefault(int typeIndex) { return validType(typeIndex) ? typeTexts[typeIndex].summary : u""; }

std::u16string calmTimeText(int64_t time)
{
    char16_t text[TIME_TEXT_SIZE] = {};
    TimestampRecord record{u"t", text, static_cast<int>(TIME_TEXT_SIZE)};
    callService(hostnames::DB_TIMESTAMP_TO_STRING, static_cast<WParam>(time), reinterpret_cast<LParam>(&record));
    text[TIME_TEXT_SIZE - 1] = 0;
    return text;
}

unsigned raiseBurstSummary(int typeIndex, const HeldContacts& contacts, const Tally& held, unsigned outputs,
                           const CalmOptions& options, const char16_t* when)
{
    if (contacts.first.empty() || !validType(typeIndex)) return 0;
    ContactHandle first = contacts.first.front();
    const std::u16string names = calmNamesText(contacts), type = calmTypeName(typeIndex),
                         count = calmDecimal(contacts.all.size()), changes = calmDecimal(held.changes),
                         summary = countedText(typeTexts[typeIndex].contacts, contacts.all.size());
    const std::u16string sentence =
        expanded(first, options.CalmBurstTemplate,
                 {u"summary", summary.c_str(), u"count", count.c_str(), u"type", type.c_str(), u"names", names.c_str(),
                  u"changes", changes.c_str()});
    SummarySentence told{typeIndex, typeIndex, first, sentence.c_str(), names.c_str()};
    told.when = when;
    return tellSentenceOn(told, outputs);
}

unsigned raiseDigest(const DigestContents& digest, unsigned outputs, const CalmOptions& options)
{
    uint32_t total = 0;
    for (uint32_t n : digest.perType) total += n;
    if (!total || digest.contacts.first.empty()) return 0;
    const std::u16string changes = calmChangesText(digest.perType), names = calmNamesText(digest.contacts),
                         count = calmDecimal(total);
    const std::u16string text = expanded(nullptr, options.CalmDigestTemplate,
                                         {u"changes", changes.c_str(), u"names", names.c_str(), u"count", count.c_str()});
    const std::u16string spoken = summaryFormat(text.size(), translateWideFormat(u"While you were away: %s"), text.c_str());
    SummarySentence told{digestLook(), validType(digest.soundType) ? digest.soundType : TYPE_STATUS,
                         digest.contacts.first.front(), translateWide(u"While you were away"), text.c_str()};
    told.spoken = spoken.c_str();
    return tellSentenceOn(told, outputs);
}
