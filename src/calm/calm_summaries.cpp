// What the calm rules raise in place of held notifications, and the texts
// that name the contacts and count the changes in them. Every visible part
// is a template of the options or a translated format.
#include "calm/calm_summaries.h"

#include "calm/calm_options.h"
#include "host/bindings.h"
#include "host/host_names.h"
#include "host/translation_guard.h"
#include "host/wide_text.h"
#include "outputs/sounds_speech.h"
#include "outputs/template.h"
#include "outputs/text_buffer.h"
#include "popups/popups.h"
#include "tracking/enable_rules.h"

#include <string>

namespace {

constexpr size_t FORMAT_ROOM = 64;  // what a translated joint may add around its parts

// The host's bounded formatter with room for its arguments; "" without one.
template <typename... Args>
std::u16string summaryFormat(size_t partsLength, const char16_t* format, Args... args)
{
    std::u16string out(partsLength + wideLength(format) + FORMAT_ROOM, u'\0');
    if (!mmi.snwprintf || mmi.snwprintf(&out[0], out.size(), format, args...) < 0) return u"";
    out.resize(wideLength(out.c_str()));
    return out;
}

std::u16string displayName(ContactHandle contact)
{
    auto name = callServiceForPointer<const char16_t>(hostnames::CLIST_GET_DISPLAY_NAME,
                                                      reinterpret_cast<WParam>(contact), CLIST_TEXT_WIDE);
    return name ? std::u16string(name) : std::u16string();
}

std::u16string lowerDescription(int typeIndex)
{
    char16_t* wide = mmi.a2u ? mmi.a2u(trackedTypes[typeIndex].description) : nullptr;
    std::u16string lower = wide ? std::u16string(wide) : std::u16string();
    if (wide) mmi.free(wide);
    wideLowerCase(&lower[0]);
    return lower;
}

std::u16string countText(size_t count) { return summaryFormat(0, u"%u", static_cast<unsigned>(count)); }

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

// The sentence on each output of `outputs` that tells summaries.
void tellSentence(const SummarySentence& sentence, unsigned outputs)
{
    for (const OutputRow& row : outputTable)
        if (row.tellSentence && (outputs & outputBit(row.kind))) row.tellSentence(sentence);
}

}  // namespace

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
    if (others)
        return summaryFormat(list.size(),
                             others == 1 ? translateWideFormat(u"%s and %u other") : translateWideFormat(u"%s and %u others"),
                             list.c_str(), static_cast<unsigned>(others));
    if (list.empty()) return names.back();
    return summaryFormat(list.size() + names.back().size(), translateWideFormat(u"%s and %s"), list.c_str(),
                         names.back().c_str());
}

std::u16string calmChangesText(const uint32_t (&perType)[TRACKED_TYPE_COUNT])
{
    std::u16string out;
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) {
        if (!perType[t]) continue;
        const std::u16string lower = lowerDescription(t);
        const char16_t* format = perType[t] == 1 ? translateWideFormat(u"%u %s change") : translateWideFormat(u"%u %s changes");
        if (!out.empty()) out += u", ";
        out += summaryFormat(lower.size(), format, static_cast<unsigned>(perType[t]), lower.c_str());
    }
    return out;
}

void raiseFlappingSummary(const Notification& notice, uint32_t held, unsigned outputs, const CalmOptions& options)
{
    Notification summary = notice;
    // One held change is shown as itself, with the type's own popup template.
    summary.popupTemplate = held == 1 ? nullptr : options.CalmTemplate[notice.typeIndex];
    for (const OutputRow& row : outputTable)
        if (row.noisy && (outputs & outputBit(row.kind))) row.produce(summary);
}

void raiseBurstSummary(int typeIndex, const HeldContacts& contacts, unsigned outputs, const CalmOptions& options)
{
    if (contacts.first.empty()) return;
    ContactHandle first = contacts.first.front();
    const std::u16string names = calmNamesText(contacts), type = lowerDescription(typeIndex),
                         count = countText(contacts.all.size());
    const std::u16string sentence = expanded(first, options.CalmBurstTemplate,
                                             {u"count", count.c_str(), u"type", type.c_str(), u"names", names.c_str()});
    tellSentence({typeIndex, first, sentence.c_str(), names.c_str()}, outputs);
}

void raiseDigest(const uint32_t (&perType)[TRACKED_TYPE_COUNT], const HeldContacts& contacts,
                 const CalmOptions& options)
{
    int lookOf = NO_TYPE;  // the popup looks like those of the first type held
    uint32_t total = 0;
    for (int t = 0; t < TRACKED_TYPE_COUNT; ++t) {
        if (perType[t] && lookOf == NO_TYPE) lookOf = t;
        total += perType[t];
    }
    if (lookOf == NO_TYPE || contacts.first.empty()) return;
    const std::u16string changes = calmChangesText(perType), names = calmNamesText(contacts), count = countText(total);
    const std::u16string text = expanded(nullptr, options.CalmDigestTemplate, {u"changes", changes.c_str(), u"names",
                                                                               names.c_str(), u"count", count.c_str()});
    tellSentence({lookOf, contacts.first.front(), translateWide(u"While you were away"), text.c_str()},
                 outputBit(KIND_POPUP));
}
