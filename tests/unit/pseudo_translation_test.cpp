// The layout check's pseudo-translation (tests/support/pseudo_translation.h):
// it must lengthen every text as promised, leave no English letter, keep
// every placeholder the plug-in's format guard and template expansion read,
// and load into the host's translation as a language pack.
#include "host/format_signature.h"
#include "host/translation.h"
#include "support/pseudo_translation.h"
#include "text_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The placeholders of a text, in order, as the pseudo-translation sees them.
std::vector<std::string> placeholdersOf(const std::string& text)
{
    std::vector<std::string> found;
    for (size_t at = 0; at < text.size();) {
        const size_t length = pseudo::placeholderLength(text, at);
        if (length) found.push_back(text.substr(at, length));
        at += length ? length : 1;
    }
    return found;
}

// The text without its placeholders.
std::string withoutPlaceholders(const std::string& text)
{
    std::string rest;
    for (size_t at = 0; at < text.size();) {
        const size_t length = pseudo::placeholderLength(text, at);
        if (!length) rest += text[at];
        at += length ? length : 1;
    }
    return rest;
}

bool isNonLatinLetter(char16_t c) { return (c >= 0x0370 && c <= 0x03FF) || (c >= 0x0400 && c <= 0x04FF); }

struct TextCase {
    const char* name;
    const char* english;
    std::vector<std::string> placeholders;  // in order
    size_t grownCharacters;                 // what 40 % more of the counted characters adds
};

const TextCase TEXTS[] = {
    {"word", "Popups", {}, 3},
    {"blanks_around_a_group_label", " Track ", {}, 2},
    {"printf_conversion", "Log when contacts change their %s", {"%s"}, 13},
    {"number_conversion", "%d changes", {"%d"}, 4},
    {"width_and_length_modifiers", "%-3d of %ls", {"%-3d", "%ls"}, 2},
    {"named_placeholders", "%changes%, from %names%", {"%changes%", "%names%"}, 3},
    {"doubled_named_placeholders", "%%contact%% changed his/her %s to %%new%%", {"%%contact%%", "%s", "%%new%%"}, 9},
    {"escaped_percent", "100%% sure", {"%%"}, 4},
    {"template_escape", "%contact%\\n%new%", {"%contact%", "\\n", "%new%"}, 0},
    {"punctuation_only", "(0)", {}, 2},
};

class PseudoTranslation : public ::testing::TestWithParam<TextCase> {};

TEST_P(PseudoTranslation, KeepsPlaceholdersAndBlanksAndGrowsByFortyPercent)
{
    const TextCase& c = GetParam();
    const std::string english = c.english;
    const std::string translated = pseudo::translate(english);
    SCOPED_TRACE(translated);

    EXPECT_EQ(placeholdersOf(english), c.placeholders) << "the case's own placeholders";
    EXPECT_EQ(placeholdersOf(translated), c.placeholders);
    EXPECT_EQ(pseudo::characterCount(translated), pseudo::characterCount(english) + c.grownCharacters);
    const size_t leading = english.find_first_not_of(' ');
    EXPECT_EQ(translated.substr(0, leading), english.substr(0, leading));
    EXPECT_EQ(translated.substr(translated.size() - (english.size() - english.find_last_not_of(' ') - 1)),
              english.substr(english.find_last_not_of(' ') + 1));

    // The plug-in takes a translated format only when it reads what the
    // original reads; a template with named placeholders is no format at all.
    EXPECT_EQ(sameFormatArguments(english.c_str(), translated.c_str()),
              sameFormatArguments(english.c_str(), english.c_str()));

    std::u16string rest = simUtf8ToUtf16(withoutPlaceholders(translated));
    bool nonLatin = false;
    for (char16_t ch : rest) {
        EXPECT_FALSE((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'))
            << "an English letter left: " << static_cast<char>(ch);
        nonLatin = nonLatin || isNonLatinLetter(ch);
    }
    if (c.grownCharacters) {
        EXPECT_TRUE(nonLatin) << "non-Latin letters in what it added";
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, PseudoTranslation, ::testing::ValuesIn(TEXTS),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Every word grows, not only the text's end, so a text that wraps wraps as a
// longer translation would.
TEST(PseudoTranslationWords, EachWordGrowsByFortyPercentOfItsLetters)
{
    const std::u16string translated = simUtf8ToUtf16(pseudo::translate("Sum up more than"));
    std::vector<size_t> words;
    size_t length = 0;
    for (char16_t c : translated + u" ") {
        if (c != u' ') {
            ++length;
        } else {
            words.push_back(length);
            length = 0;
        }
    }
    // 3 + 2, 2 + 1, 4 + 2 and 4 + 2: the words' own growth is the text's 7 of 16 characters.
    EXPECT_EQ(words, (std::vector<size_t>{5, 3, 6, 6}));
}

TEST(PseudoTranslationPack, EveryTextOfTheTemplateLoadsAsItsPseudoTranslation)
{
    const std::string templateText = "; a comment\r\n; Replace each line below a [text] by its translation.\r\n\r\n"
                                     "[ Delay ]\r\n Delay \r\n\r\n[%d changes]\r\n%d changes\r\n\r\n[Preview]\r\nPreview\r\n";
    const std::vector<std::string> texts = pseudo::englishTexts(templateText);
    EXPECT_EQ(texts, (std::vector<std::string>{" Delay ", "%d changes", "Preview"}));

    Translation translation;
    translation.loadText(pseudo::languagePack(texts));
    EXPECT_EQ(translation.size(), texts.size());
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::u16string english = simUtf8ToUtf16(text);
        EXPECT_EQ(simUtf16ToUtf8(translation.translate(english.c_str())), pseudo::translate(text));
    }
}

}  // namespace
