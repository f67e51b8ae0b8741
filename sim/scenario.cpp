// Parsing of scenario files: words, quoted texts with escapes, options, and
// the check that every verb exists and has what its row in the verb table
// (scenario_verbs.cpp) allows.
#include "scenario.h"

#include "scenario_verbs.h"
#include "text_convert.h"

#include "host/file_contents.h"
#include "host/utf8.h"

#include <sstream>

namespace {

// Turns scenario text into a list of checked commands, one per line that holds more than blanks or
// a comment. Each line is first split into a verb, plain words and name=value options, with quoted
// texts decoded on the way, and is then checked against the verb's row in the table. The first
// problem throws a ScenarioError carrying the file and line number, so a caller gets either the
// whole scenario or none of it. The helpers share a position in the line: each reader starts at it
// and leaves it just after what it consumed.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting at line[pos] == '"'; leaves pos after the closing quote.
std::string readQuoted(const std::string& line, size_t& pos, const std::string& file, int number)
{
    std::string out;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end of the line leaves the loop and is reported as an unclosed
        // text.
        if (++pos >= line.size()) break;
        switch (line[pos]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // Exactly two digits: a conversion routine would take a sign, or stop early and drop the rest.
            if (pos + 2 >= line.size() || hexValue(line[pos + 1]) < 0 || hexValue(line[pos + 2]) < 0)
                throw ScenarioError(file, number, "\\x needs two hex digits");
            // \x41 gives 4 * 16 + 1 = 65, the letter A. The result is one raw byte, not a code
            // point, so \xe9 adds the single byte 0xE9.
            out += static_cast<char>(hexValue(line[pos + 1]) * 16 + hexValue(line[pos + 2]));
            // Stops on the second digit, because the loop's own ++pos steps past it.
            pos += 2;
            break;
        }
        case 'u': {
            size_t close = line.find('}', pos);
            if (pos + 1 >= line.size() || line[pos + 1] != '{' || close == std::string::npos)
                throw ScenarioError(file, number, "\\u takes a code point in braces, as \\u{1F600}");
            // Digits only; the value is capped as read, so no width of the digits can wrap it into range.
            uint32_t code = 0;
            if (close == pos + 2) throw ScenarioError(file, number, "a number in an escape is malformed");
            for (size_t i = pos + 2; i < close; ++i) {
                if (hexValue(line[i]) < 0) throw ScenarioError(file, number, "a number in an escape is malformed");
                // Once the value exceeds 0x10FFFF it stops growing, though later characters are
                // still checked as digits. The largest it can reach is 0x10FFFF * 16 + 15 =
                // 0x10FFFFF, well within 32 bits.
                if (code <= 0x10FFFF) code = code * 16 + static_cast<uint32_t>(hexValue(line[i]));
            }
            // Surrogates, 0xD800 to 0xDFFF, are refused because they are not characters and have
            // no valid UTF-8 form.
            if (code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
                throw ScenarioError(file, number, "\\u code point out of range");
            appendUtf8(out, code);
            pos = close;
            break;
        }
        default: throw ScenarioError(file, number, std::string("unknown escape \\") + line[pos]);
        }
    }
    throw ScenarioError(file, number, "a quoted text is not closed");
}

ScenarioCommand parseLine(const std::string& line, const std::string& file, int number)
{
    ScenarioCommand command;
    command.line = number;
    std::vector<std::string> raw;
    size_t pos = 0;
    bool first = true;
    while (pos < line.size()) {
        if (line[pos] == ' ' || line[pos] == '\t') {
            ++pos;
            continue;
        }
        // A '#' opens a comment only where a word could start; inside a word, as in a#b, it is an
        // ordinary character.
        if (line[pos] == '#') break;
        std::string word;
        bool isOption = false;
        std::string name;
        // A word that starts with a quote is never taken for an option, so "a=b" in quotes passes
        // as a plain word.
        if (line[pos] == '"') {
            word = readQuoted(line, pos, file, number);
        } else {
            size_t end = pos;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '"') ++end;
            word = line.substr(pos, end - pos);
            pos = end;
            size_t equals = word.find('=');
            // The verb is never split, and a word starting with '=' has no name and stays a word.
            // The first '=' divides, so a=b=c is option a with the value b=c.
            if (!first && equals != std::string::npos && equals > 0) {
                isOption = true;
                name = word.substr(0, equals);
                word = word.substr(equals + 1);
                // The scan stopped at the quote, so name="two words" arrives here as name= with an
                // empty value, and the quoted text supplies it. Something like name=ab"c" is
                // refused below.
                if (word.empty() && pos < line.size() && line[pos] == '"') word = readQuoted(line, pos, file, number);
                else if (pos < line.size() && line[pos] == '"') throw ScenarioError(file, number, "a quote must start a word");
            } else if (pos < line.size() && line[pos] == '"') {
                throw ScenarioError(file, number, "a quote must start a word");
            }
        }
        if (first) {
            command.verb = word;
            first = false;
        } else if (isOption) {
            // An option given twice keeps its last value.
            command.options[name] = word;
        } else {
            command.words.push_back(word);
        }
    }
    return command;
}

// The verb exists, with as many words, only such options and only such
// words as its row allows.
void checkCommand(const ScenarioCommand& command, const std::string& file)
{
    // The verb is looked up first because the other checks all read their limits from its row.
    const ScenarioVerb* verb = findScenarioVerb(command.verb);
    if (!verb) throw ScenarioError(file, command.line, "unknown command '" + command.verb + "'");
    int count = static_cast<int>(command.words.size());
    if (count < verb->minWords || count > verb->maxWords)
        throw ScenarioError(file, command.line, "'" + command.verb + "' takes " + std::to_string(verb->minWords) +
                                                    (verb->maxWords != verb->minWords ? " to " + std::to_string(verb->maxWords) : "") +
                                                    " words, got " + std::to_string(count));
    for (const auto& option : command.options)
        if (!verb->options.count(option.first))
            throw ScenarioError(file, command.line, "'" + command.verb + "' has no option '" + option.first + "'");
    for (const std::string& word : command.words) {
        // A row may have no word check, in which case its words are accepted as they are. An empty
        // string from the check means the word is fine.
        std::string error = verb->wordError ? verb->wordError(word) : "";
        if (!error.empty()) throw ScenarioError(file, command.line, error);
    }
}

}  // namespace

std::string ScenarioCommand::option(const std::string& name, const std::string& fallback) const
{
    // An option given with an empty value, as name=, counts as present and returns the empty text,
    // not the fallback.
    auto found = options.find(name);
    return found == options.end() ? fallback : found->second;
}

ScenarioError::ScenarioError(const std::string& file, int line, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message)
{
}

Scenario parseScenario(const std::string& file, const std::string& contents)
{
    Scenario scenario;
    scenario.file = file;
    std::istringstream lines(contents);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before anything is skipped, so reported numbers match the lines of the file.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ScenarioCommand command;
        // ScenarioError is a runtime_error, so errors raised by the parser pass this handler with
        // their own message; only standard logic errors are reworded.
        try {
            command = parseLine(line, file, number);
        } catch (const std::logic_error&) {
            throw ScenarioError(file, number, "a number in an escape is malformed");
        }
        // Blank lines and lines holding only a comment come back without a verb.
        if (command.verb.empty()) continue;
        checkCommand(command, file);
        scenario.commands.push_back(std::move(command));
    }
    return scenario;
}

Scenario readScenarioFile(const std::string& path)
{
    std::string contents;
    if (!readFileContents(path, contents)) throw ScenarioError(path, 0, "cannot open the scenario file");
    return parseScenario(path, contents);
}
