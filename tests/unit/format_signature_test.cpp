// A translated format is used only when it reads the same arguments as the
// original: the pairs accepted and refused, in narrow and wide formats (where
// %s and %S swap meaning), the guarded translation through the host, and a
// hostile language table at start-up that must leave the defaults intact.
#include "host/format_signature.h"
#include "host/profile_paths.h"

#include "host/bindings.h"
#include "host/translation_guard.h"
#include "options/options_table.h"
#include "options/type_options.h"
#include "support/plugin_fixture.h"
#include "text_convert.h"
#include "tracking/tracked_types.h"

#include <string>

namespace {

// A null text becomes a visible word, so a missing template fails the comparison instead of
// crashing the test.
std::string utf8(const char16_t* text)
{
    return text ? simUtf16ToUtf8(std::u16string(text, simWideLength(text))) : "(null)";
}

std::u16string wide(const char* ascii) { return simUtf8ToUtf16(ascii); }

TEST(FormatSignature, TranslationsAreAcceptedOnlyWithTheSameArguments)
{
    struct Case {
        const char* name;
        const char* original;
        const char* translated;
        bool narrowAccepted, wideAccepted;
    };
    // Acceptance needs the same kinds of argument in the same number and order. Text, widths,
    // precisions and flags do not matter, but a star does, since it reads an argument of its own.
    // In the first case %%contact%%s is a literal percent sign followed by the letter s, so only
    // the last %s reads anything. %ls is always wide, so it can stand for %s only in a wide
    // format. %n writes through its argument and is refused even when both texts are identical.
    const Case cases[] = {
        {"the same conversions amid other text", "%%contact%% changed his/her %s to %%new%%",
         "%%new%% ist jetzt %%contact%%s %s", true, true},
        {"no conversions at all", "plain text", "schlichter Text", true, true},
        {"a literal percent sign", "100%% of %s", "%s zu 100%%", true, true},
        {"widths, precisions and flags read nothing", "%s has %d", "%-20.5s hat %05x", true, true},
        {"the same integer in another letter", "%i", "%u", true, true},
        {"one 64-bit integer written two ways", "%lld", "%I64d", true, true},
        {"conversions in another order", "%s is %d", "%d ist %s", false, false},
        {"an extra %s", "%s", "%s %s", false, false},
        {"a conversion fewer", "%s to %s", "%s", false, false},
        {"%d for %s", "%s", "%d", false, false},
        {"%n", "%s", "%s%n", false, false},
        {"a dangling % at the end", "%s", "%s 100%", false, false},
        {"a dangling % after flags", "%s", "%s %-", false, false},
        {"%S for %s", "%s", "%S", false, false},
        {"%s for %S", "%S", "%s", false, false},
        {"a doubled percent is no conversion", "%s", "%%s", false, false},
        {"a star reads a width", "%s", "%*s", false, false},
        {"positional arguments", "%s %d", "%2$d %1$s", false, false},
        {"a 64-bit integer for an int", "%d", "%I64d", false, false},
        {"a pointer for an int", "%x", "%p", false, false},
        {"a double for an int", "%d", "%f", false, false},
        {"an unknown conversion", "%s", "%s %y", false, false},
        {"%ls is wide in both", "%s", "%ls", false, true},
        {"%hs is narrow in both", "%S", "%hs", false, true},
        {"an original the formatter must not run", "%n", "%n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sameFormatArguments(c.original, c.translated), c.narrowAccepted) << "narrow";
        std::u16string original = wide(c.original), translated = wide(c.translated);
        EXPECT_EQ(sameFormatArguments(original.c_str(), translated.c_str()), c.wideAccepted) << "wide";
    }
    // A null translation is refused in both widths; the casts are there to pick the overload.
    EXPECT_FALSE(sameFormatArguments("%s", static_cast<const char*>(nullptr)));
    EXPECT_FALSE(sameFormatArguments(u"%s", static_cast<const char16_t*>(nullptr)));
    // %s is the format's own width, %S the other one.
    EXPECT_EQ(formatSignature("%s%S", false), "nw");
    EXPECT_EQ(formatSignature(u"%s%S", true), "wn");
}

// The host-based tests need a suite name of their own, since GoogleTest does not allow TEST and
// TEST_F to share one.
class FormatSignatureTranslation : public PluginFixture {};

TEST_F(FormatSignatureTranslation, GuardedTranslationFallsBackToTheOriginal)
{
    // The plug-in is not started in this test, so the host functions that the translation calls go
    // through are bound by hand.
    bindHost(host.link());
    host.translation.loadText(
        "[%s change]\n%s-Wechsel\n"
        "[%s removal]\n%s %s %n\n"
        "[%%contact%% changed his/her %s to %%new%%]\n%%contact%% wechselte %s zu %%new%%\n"
        "[%%contact%% removed his/her %s]\n%d%n\n");
    EXPECT_STREQ(translateNarrowFormat("%s change"), "%s-Wechsel");
    EXPECT_STREQ(translateNarrowFormat("%s removal"), "%s removal");
    EXPECT_EQ(utf8(translateWideFormat(u"%%contact%% changed his/her %s to %%new%%")), "%%contact%% wechselte %s zu %%new%%");
    const char16_t removed[] = u"%%contact%% removed his/her %s";
    // This compares addresses, not text: on refusal the caller gets its own pointer back. The
    // named array is needed because two equal literals need not share an address.
    EXPECT_EQ(translateWideFormat(removed), removed) << "the original itself";
    EXPECT_STREQ(translateNarrowFormat("untranslated %d"), "untranslated %d");
}

// A language table that translates the plug-in's own formats into ones that
// read other arguments: start-up with every output companion still yields
// the plain defaults, and a harmless translation is still taken up.
TEST_F(FormatSignatureTranslation, HostileLanguageTableLeavesTheDefaultsIntact)
{
    const char hostile[] =
        "[%%contact%% changed his/her %s to %%new%%]\n%s %s %s %n %d\n"
        "[%%contact%% removed his/her %s]\n%s%n\n"
        "[[%%date%%] %%contact%% changed his/her %s to %%new%% (was %%old%%)]\n%d %s %n\n"
        "[[%%date%%] %%contact%% removed his/her %s (was %%old%%)]\n%n\n"
        "[[%%date%%] %%contact%% %S]\n%s %d %s\n"
        "[%%contact%% %S]\n%n\n"
        "[%S]\n%s%s%s\n"
        "[changed his/her %s to %%new%%: %%msg%% (was %%old%%)]\n%s%s%s%s\n"
        "[changed his/her %s to %%new%% (was %%old%%)]\n%\n"
        "[removed his/her %s (was %%old%%)]\n%S %n\n"
        "[%s change]\n%s %s %n\n"
        "[%s removal]\n%n\n"
        "[%s]\n%n%n\n"
        "[%s/Enable]\n%s%s%s\n";
    struct Case {
        const char* name;
        const char* table;
        const char* statusSpeech;
        const char* nicknameSpeech;
    };
    const Case cases[] = {
        {"hostile", hostile, "%contact% changed his/her status to %new%", "%contact% changed his/her nickname to %new%"},
        {"harmless", "[%%contact%% changed his/her %s to %%new%%]\n%%new%%: %%contact%% changed %s\n",
         "%new%: %contact% changed status", "%new%: %contact% changed nickname"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.joinThreads();
        host.reset();
        host.setProfilePath("C:\\Profile");
        openProfilePaths();
        host.translation.loadText(c.table);
        CompanionSet set;
        set.speechSay = true;
        set.popupsWide = true;
        set.historyEvents = true;
        useCompanions(set);
        addFullProtocol("ICQ");
        startPlugin();

        auto status = TypeOptionsOf(TYPE_STATUS);
        EXPECT_EQ(utf8(status->SpeakTemplateChanged), c.statusSpeech);
        EXPECT_EQ(utf8(TypeOptionsOf(TYPE_NICKNAME)->SpeakTemplateChanged), c.nicknameSpeech);
        EXPECT_EQ(utf8(status->SpeakTemplateRemoved), "%contact% removed his/her status");
        EXPECT_EQ(utf8(status->FileTemplateChanged), "[%date%] %contact% changed his/her status to %new% (was %old%)");
        EXPECT_EQ(utf8(status->FileTemplateRemoved), "[%date%] %contact% removed his/her status (was %old%)");
        EXPECT_EQ(utf8(status->PopupsTemplateChanged), "changed his/her status to %new%: %msg% (was %old%)");
        auto listening = TypeOptionsOf(TYPE_LISTENING);
        EXPECT_EQ(utf8(listening->FileTemplateChanged), "[%date%] %contact% is now listening to %new%");
        EXPECT_EQ(utf8(listening->PopupsTemplateRemoved), "stopped listening to music");
        EXPECT_EQ(utf8(listening->SpeakTemplateChanged), "%contact% is now listening to %new%");
        EXPECT_EQ(utf8(TypeOptionsOf(TYPE_NICKNAME)->PopupsTemplateChanged), "changed his/her nickname to %new% (was %old%)");
        EXPECT_EQ(utf8(status->FileName), "C:\\Profile\\Log\\kestrine.log");
    }
}

}  // namespace
