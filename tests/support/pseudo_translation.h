// A pseudo-translation of Kestrine's texts, for the layout check: every text
// turned into a language pack entry whose translation is 40 % longer, with
// accented and non-Latin letters, as long translations are. Placeholders
// stay exactly as they are, so the plug-in's format guard takes the entry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pseudo {

// Translations run about this much longer than the English text.
constexpr int GROWTH_PERCENT = 40;

// What an English letter becomes: a Latin letter with a mark or a hook.
inline const char* accentedLetter(char letter)
{
    static const char* const lower[26] = {"á", "ƀ", "ç", "đ", "é", "ƒ", "ğ", "ĥ", "í", "ĵ", "ķ", "ļ", "ɱ",
                                          "ñ", "ö", "þ", "ʠ", "ŕ", "š", "ţ", "ü", "ṽ", "ŵ", "ẋ", "ý", "ž"};
    static const char* const upper[26] = {"Å", "Ɓ", "Ç", "Đ", "É", "Ƒ", "Ĝ", "Ĥ", "Í", "Ĵ", "Ķ", "Ĺ", "Ṁ",
                                          "Ñ", "Ö", "Þ", "Ɋ", "Ŕ", "Š", "Ť", "Ü", "Ṽ", "Ŵ", "Ẋ", "Ý", "Ž"};
    if (letter >= 'a' && letter <= 'z') return lower[letter - 'a'];
    if (letter >= 'A' && letter <= 'Z') return upper[letter - 'A'];
    return nullptr;
}

// The letters that lengthen a word, in turn: Cyrillic and Greek.
inline const char* paddingLetter(size_t index)
{
    static const char* const letters[] = {"ж", "щ", "λ", "ы", "ф", "Ω", "д", "ю"};
    return letters[index % (sizeof letters / sizeof letters[0])];
}

inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the placeholder at `at` (a '%' or a backslash), or 0: "%%",
// a named "%name%" or "%%name%%", a printf conversion such as "%s", "%-3d"
// or "%ls", and a template's escape such as "\n".
inline size_t placeholderLength(std::string_view text, size_t at)
{
    if (text[at] == '\\') return at + 1 < text.size() ? 2 : 1;
    if (text[at] != '%') return 0;
    const size_t percents = text.compare(at, 2, "%%") == 0 ? 2 : 1;
    size_t end = at + percents;
    while (end < text.size() && (isAsciiLetter(text[end]) || isDigit(text[end]) || text[end] == '_')) ++end;
    if (end > at + percents && text.compare(end, percents, percents == 2 ? "%%" : "%") == 0) return end + percents - at;
    if (percents == 2) return 2;
    end = at + 1;
    while (end < text.size() && std::string_view("-+ #0").find(text[end]) != std::string_view::npos) ++end;
    while (end < text.size() && (isDigit(text[end]) || text[end] == '.')) ++end;
    while (end < text.size() && (text[end] == 'h' || text[end] == 'l')) ++end;
    return end < text.size() && isAsciiLetter(text[end]) ? end + 1 - at : 0;
}

// The number of characters (code points) of a UTF-8 text.
inline size_t characterCount(std::string_view utf8)
{
    size_t count = 0;
    for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// The pseudo-translation of one English text (UTF-8). Each word grows by 40 %
// of its letters, rounded up, and the last one takes what the text still
// lacks of 40 % more characters than it had (placeholders and the blanks
// around it not counted: they do not grow in a translation); a text with no
// word grows at its end. Blanks around it, punctuation and placeholders stay.
inline std::string translate(std::string_view english)
{
    struct Piece {
        std::string text;
        size_t letters = 0;  // 0: not a word
    };
    size_t first = 0, last = english.size();
    while (first < last && english[first] == ' ') ++first;
    while (last > first && english[last - 1] == ' ') --last;
    std::vector<Piece> pieces{{std::string(english.substr(0, first)), 0}};
    size_t counted = 0;
    for (size_t at = first; at < last;) {
        if (const size_t length = placeholderLength(english.substr(0, last), at)) {
            pieces.push_back({std::string(english.substr(at, length)), 0});
            at += length;
        } else if (isAsciiLetter(english[at])) {
            Piece word;
            for (; at < last && isAsciiLetter(english[at]); ++at, ++word.letters) word.text += accentedLetter(english[at]);
            counted += word.letters;
            pieces.push_back(std::move(word));
        } else {
            size_t length = 1;
            while (at + length < last && (static_cast<unsigned char>(english[at + length]) & 0xC0) == 0x80) ++length;
            pieces.push_back({std::string(english.substr(at, length)), 0});
            ++counted;
            at += length;
        }
    }
    const size_t wanted = (counted * GROWTH_PERCENT + 99) / 100;
    size_t added = 0;
    Piece* lastWord = nullptr;
    for (Piece& piece : pieces) {
        if (!piece.letters) continue;
        for (size_t i = 0, n = (piece.letters * GROWTH_PERCENT + 99) / 100; i < n; ++i) piece.text += paddingLetter(added++);
        lastWord = &piece;
    }
    if (!lastWord) lastWord = &pieces.back();
    while (added < wanted) lastWord->text += paddingLetter(added++);
    std::string out;
    for (const Piece& piece : pieces) out += piece.text;
    return out + std::string(english.substr(last));
}

// The English texts of a language pack or its template: each "[text]" line.
inline std::vector<std::string> englishTexts(std::string_view pack)
{
    std::vector<std::string> texts;
    size_t at = 0;
    while (at < pack.size()) {
        size_t end = pack.find('\n', at);
        if (end == std::string_view::npos) end = pack.size();
        std::string_view line = pack.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            texts.emplace_back(line.substr(1, line.size() - 2));
        at = end + 1;
    }
    return texts;
}

// A language pack in the host's form that translates each text into its
// pseudo-translation.
inline std::string languagePack(const std::vector<std::string>& texts)
{
    std::string pack = "; Pseudo-translation: every text 40 % longer, for the layout check.\n";
    for (const std::string& text : texts) pack += "\n[" + text + "]\n" + translate(text) + "\n";
    return pack;
}

}  // namespace pseudo
