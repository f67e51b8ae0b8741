// The scenario language's parser: words, quoted texts, options, comments,
// and the message a malformed line gives.
#include "scenario.h"
#include "scenario_verbs.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;
using Options = std::map<std::string, std::string>;

// Parses one line as a whole scenario and hands back its single command. The count is checked with
// EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value. When
// nothing was parsed, a default-constructed command is returned rather than commands[0], so the
// caller's comparisons still run and report their own failures.
ScenarioCommand onlyCommand(const std::string& line)
{
    Scenario scenario = parseScenario("one.scenario", line);
    EXPECT_EQ(scenario.commands.size(), 1u) << line;
    return scenario.commands.empty() ? ScenarioCommand() : scenario.commands[0];
}

TEST(SimScenarioParser, LinesBecomeVerbWordsAndOptions)
{
    // Words are compared in order. Options are compared as a map, so their order on the line plays
    // no part.
    struct Case {
        const char* name;
        std::string line;
        std::string verb;
        Words words;
        Options options;
    };
    const Case cases[] = {
        {"plain words", "write alice ICQ Nick wide Ally", "write", {"alice", "ICQ", "Nick", "wide", "Ally"}, {}},
        {"blanks and tabs", "  delete\talice   ICQ \t Nick  ", "delete", {"alice", "ICQ", "Nick"}, {}},
        {"quoted with blanks", "note \"the user connects; contacts come online\"", "note",
         {"the user connects; contacts come online"}, {}},
        {"empty quoted word", "protocol \"\" display=x", "protocol", {""}, {{"display", "x"}}},
        {"escaped quote and backslash", "note \"say \\\"hi\\\" C:\\\\x\"", "note", {"say \"hi\" C:\\x"}, {}},
        {"control escapes", "note \"a\\tb\\nc\\rd\"", "note", {"a\tb\nc\rd"}, {}},
        {"byte escapes", "note \"\\x41\\xe9\\xFF\"", "note", {"A\xE9\xFF"}, {}},
        {"code point escapes", "note \"\\u{1F600}\\u{e9}\\u{41}\\u{10FFFF}\"", "note",
         {"\xF0\x9F\x98\x80\xC3\xA9" "A\xF4\x8F\xBF\xBF"}, {}},
        {"UTF-8 passes through", "note \"Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80\"", "note",
         {"Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80"}, {}},
        {"options anywhere", "protocol status=40072 ICQ type=1000", "protocol", {"ICQ"},
         {{"status", "40072"}, {"type", "1000"}}},
        {"quoted option", "contact bob protocol=ICQ display=\"Bob \\\"B\\\" \\u{263A}\"", "contact", {"bob"},
         {{"protocol", "ICQ"}, {"display", "Bob \"B\" \xE2\x98\xBA"}}},
        {"option value with equals", "protocol ICQ caps=1:0x20,2:0x4", "protocol", {"ICQ"}, {{"caps", "1:0x20,2:0x4"}}},
        {"acknowledgement options", "ack null 40072 result=1 type=0", "ack", {"null", "40072"},
         {{"result", "1"}, {"type", "0"}}},
        {"quoted equals is a word", "note \"a=b\"", "note", {"a=b"}, {}},
        {"leading equals is a word", "note =b", "note", {"=b"}, {}},
        {"comment after the command", "contact bob protocol=ICQ # Bob, on ICQ", "contact", {"bob"},
         {{"protocol", "ICQ"}}},
        {"hash inside quotes", "note \"# not a comment\"", "note", {"# not a comment"}, {}},
        {"hash inside a word", "note C#", "note", {"C#"}, {}},
        {"CRLF", "note x\r\n", "note", {"x"}, {}},
        {"a menu opened", "menu alice", "menu", {"alice"}, {}},
        {"a menu item chosen", "menu alice \"Recent changes...\"", "menu", {"alice", "Recent changes..."}, {}},
        {"a main-menu item chosen", "main-menu \"Recent changes\"", "main-menu", {"Recent changes"}, {}},
        {"what the recent-changes window shows", "recent-changes", "recent-changes", {}, {}},
        {"many contacts", "contacts guest 200 protocol=ICQ display=\"Guest \"", "contacts", {"guest", "200"},
         {{"protocol", "ICQ"}, {"display", "Guest "}}},
        {"a write to each", "write-each guest 200 ICQ Status word 40073 within=2s", "write-each",
         {"guest", "200", "ICQ", "Status", "word", "40073"}, {{"within", "2s"}}},
        {"kinds to show", "show history-event log-line", "show", {"history-event", "log-line"}, {}},
        {"everything to show", "show", "show", {}, {}},
        {"kinds to hide", "hide hook unhook", "hide", {"hook", "unhook"}, {}},
        {"everything to hide", "hide", "hide", {}, {}},
    };
    for (const Case& c : cases) {
        // Adds the row's name to every failure reported in this pass, including those raised
        // inside onlyCommand.
        SCOPED_TRACE(c.name);
        ScenarioCommand command = onlyCommand(c.line);
        EXPECT_EQ(command.verb, c.verb);
        EXPECT_EQ(command.words, c.words);
        EXPECT_EQ(command.options, c.options);
    }
}

TEST(SimScenarioParser, BlankAndCommentLinesAreSkippedButCounted)
{
    Scenario scenario = parseScenario("steps.scenario",
                                      "# a scenario\r\n"
                                      "\r\n"
                                      "protocol ICQ\r\n"
                                      "   # indented comment\n"
                                      "\t\n"
                                      "start\n"
                                      "wait 5s");
    EXPECT_EQ(scenario.file, "steps.scenario");
    // Fatal, because the checks below index commands[0] to commands[2].
    ASSERT_EQ(scenario.commands.size(), 3u);
    EXPECT_EQ(scenario.commands[0].verb, "protocol");
    EXPECT_EQ(scenario.commands[0].line, 3);
    EXPECT_EQ(scenario.commands[1].verb, "start");
    EXPECT_EQ(scenario.commands[1].line, 6);
    EXPECT_EQ(scenario.commands[2].line, 7) << "the last line needs no line end";
    // The "protocol ICQ" line sets no status, so option() must give back the fallback passed as
    // its second argument.
    EXPECT_EQ(scenario.commands[0].option("status", "40071"), "40071");
}

// Pins the exact wording of each message as well as the position in front of it, so rewording a
// parser error means changing the matching row here.
TEST(SimScenarioParser, AMalformedLineIsNamedByFileAndLine)
{
    struct Case {
        const char* name;
        std::string line;
        std::string message;  // after "bad.scenario:3: "
    };
    // Word limits count quoted words even when they are empty: delete with alice, ICQ and two
    // empty texts has four words, one over its limit of three. The code point 100000041 is there
    // for overflow: cut to 32 bits it would become 41, a valid "A", so the range has to be checked
    // before any digits are lost. D800 and DFFF are the two ends of the surrogate range, and
    // 110000 is the first value past the last code point.
    const Case cases[] = {
        {"unknown verb", "wirte alice ICQ Nick wide x", "unknown command 'wirte'"},
        {"too few words", "write alice ICQ Nick wide", "'write' takes 5 words, got 4"},
        {"a write to each without its value", "write-each guest 200 ICQ Status word", "'write-each' takes 6 words, got 5"},
        {"many contacts without a count", "contacts guest protocol=ICQ", "'contacts' takes 2 words, got 1"},
        {"too many words", "load now", "'load' takes 0 words, got 1"},
        {"a menu and two items", "menu alice a b", "'menu' takes 1 to 2 words, got 3"},
        {"a main menu and two items", "main-menu a b", "'main-menu' takes 0 to 1 words, got 2"},
        {"the window takes no words", "recent-changes alice", "'recent-changes' takes 0 words, got 1"},
        {"outside a range", "call Svc alice 1 2", "'call' takes 1 to 3 words, got 4"},
        {"a quoted word counts", "delete alice ICQ \"\"  \"\"", "'delete' takes 3 words, got 4"},
        {"unknown option", "contact bob protocol=ICQ colour=red", "'contact' has no option 'colour'"},
        {"option of a verb without any", "start fast=yes", "'start' has no option 'fast'"},
        {"acknowledgement option not in its list", "ack ICQ 40072 process=40071", "'ack' has no option 'process'"},
        {"a kind to show that does not exist", "show history-event histroy-event",
         "unknown kind of transcript line 'histroy-event'"},
        {"a kind to hide that does not exist", "hide popups", "unknown kind of transcript line 'popups'"},
        {"a quoted kind is a kind too", "show \"popup \"", "unknown kind of transcript line 'popup '"},
        {"the end line cannot be hidden", "hide end", "the 'end' line is always printed"},
        {"nor shown on its own", "show note end", "the 'end' line is always printed"},
        {"show takes no options", "show kind=popup", "'show' has no option 'kind'"},
        {"unclosed quote", "note \"abc", "a quoted text is not closed"},
        {"backslash at the end", "note \"abc\\", "a quoted text is not closed"},
        {"unclosed quoted option", "contact bob display=\"Bob", "a quoted text is not closed"},
        {"quote inside a word", "note abc\"def\"", "a quote must start a word"},
        {"quote inside an option value", "contact bob display=Bo\"b\"", "a quote must start a word"},
        {"unknown escape", "note \"\\q\"", "unknown escape \\q"},
        {"byte escape of one digit", "note \"\\x4\"", "\\x needs two hex digits"},
        {"byte escape with a bad digit", "note \"\\x4g\"", "\\x needs two hex digits"},
        {"byte escape with a sign", "note \"\\x-1\"", "\\x needs two hex digits"},
        {"code point without braces", "note \"\\u1F600\"", "\\u takes a code point in braces, as \\u{1F600}"},
        {"code point not closed", "note \"\\u{1F600\"", "\\u takes a code point in braces, as \\u{1F600}"},
        {"empty code point", "note \"\\u{}\"", "a number in an escape is malformed"},
        {"code point with junk", "note \"\\u{41zz}\"", "a number in an escape is malformed"},
        {"code point above the range", "note \"\\u{110000}\"", "\\u code point out of range"},
        {"code point far above the range", "note \"\\u{100000041}\"", "\\u code point out of range"},
        {"surrogate code point", "note \"\\u{D800}\"", "\\u code point out of range"},
        {"last surrogate code point", "note \"\\u{DFFF}\"", "\\u code point out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "protocol ICQ\r\n# fine so far\r\n" + c.line + "\r\nwirte never reached\r\n";
        try {
            parseScenario("bad.scenario", text);
            // Reached only when the parser accepts the line. By default it records a failure
            // without leaving the loop, so the remaining rows are still tried.
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const ScenarioError& error) {
            // Compares the whole text, so the file name, the line number and the message must all
            // match. An exception of another type is not caught here and ends the test as a
            // failure.
            EXPECT_EQ(std::string(error.what()), "bad.scenario:3: " + c.message);
        }
    }
}

// The one verb table: every row complete, and what the parser lets through is
// what the row says.
TEST(SimScenarioParser, EveryVerbRowIsCompleteAndNamedOnce)
{
    const ScenarioVerbTable table = scenarioVerbTable();
    // Without this an empty table would skip the loop, and the row checks would pass without
    // testing anything.
    ASSERT_GT(table.count, 0u);
    std::set<std::string> names;
    for (size_t i = 0; i < table.count; ++i) {
        const ScenarioVerb& verb = table.rows[i];
        // The trace is built before the null check below, so it has to cope with a missing name
        // itself.
        SCOPED_TRACE(verb.name ? verb.name : "(no name)");
        // Fatal, because the next line builds a std::string from the name, which is undefined for
        // a null pointer.
        ASSERT_NE(verb.name, nullptr);
        EXPECT_NE(std::string(verb.name), "");
        EXPECT_TRUE(names.insert(verb.name).second) << "named twice";
        // Compares addresses: the lookup must return this very row, not an equal copy or an
        // earlier row of the same name.
        EXPECT_EQ(findScenarioVerb(verb.name), &verb);
        EXPECT_NE(verb.action, nullptr) << "a verb the parser takes but the runner cannot carry out";
        EXPECT_GE(verb.minWords, 0);
        EXPECT_LE(verb.minWords, verb.maxWords);
        for (const std::string& option : verb.options) EXPECT_NE(option, "");

        // The fewest and the most words it takes, with every option it knows,
        // parse. A row that checks its words takes a kind of transcript line.
        const std::string word = verb.wordError && !verb.wordError("w").empty() ? "note" : "w";
        // An empty result from wordError means the word is accepted. A row that refuses both "w"
        // and "note" is reported here, before its parses below go wrong for the same reason.
        if (verb.wordError) {
            EXPECT_EQ(verb.wordError(word), "");
        }
        // Grows one line from the bare verb up to maxWords words. At the top of each pass the line
        // holds exactly w words, so the check inside the loop sees the minimum. For a verb taking
        // 0 to 1 words, pass 0 parses the verb alone, then one word is added. When the minimum
        // equals the maximum, that check is never reached and the parse after the loop covers
        // both.
        std::string line = verb.name;
        for (int w = 0; w < verb.maxWords; ++w) {
            if (w == verb.minWords) {
                EXPECT_EQ(parseScenario("t", line).commands.size(), 1u) << line;
            }
            line += " " + word;
        }
        // Gives each option the row lists the value "v", so the parser has to accept all of them
        // together on a line with the most words.
        for (const std::string& option : verb.options) line += " " + option + "=v";
        EXPECT_EQ(parseScenario("t", line).commands.size(), 1u) << line;
        // The extra word follows the options and is one the row accepts, so only the word count
        // can be at fault. It also shows that words after options are still counted.
        EXPECT_THROW(parseScenario("t", line + " " + word), ScenarioError) << "one word too many";
    }
    // A name without a row must give null, not some default row.
    EXPECT_EQ(findScenarioVerb("wirte"), nullptr);
}

TEST(SimScenarioParser, AScenarioFileThatCannotBeReadIsAScenarioError)
{
    struct Case {
        const char* name;
        std::string path;
    };
    // On some platforms a folder can be opened as a file stream and fails only when read, so
    // checking the open alone would not cover the second row. TempDir() ends with a path
    // separator, so the file name can be appended directly.
    const Case cases[] = {
        {"a file that is not there", ::testing::TempDir() + "no-such.scenario"},
        {"a folder", ::testing::TempDir()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readScenarioFile(c.path);
            ADD_FAILURE() << "read a scenario from " << c.path;
        } catch (const ScenarioError& error) {
            EXPECT_EQ(std::string(error.what()), c.path + ":0: cannot open the scenario file");
        }
    }
}

}  // namespace
