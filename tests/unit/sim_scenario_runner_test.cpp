// The scenario runner with the plug-in linked in: the transcript a scenario
// prints, in both forms, and the commands it refuses to carry out.
#include "host/settings_keys.h"
#include "scenario_runner.h"
#include "support/host_fixture.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs whole scenario texts through the parser and the runner with the plug-in linked in, then
// checks two results of each run. One is the text printed to a string stream, the other is the
// host's transcript, which keeps its entries after the run and also holds lines that were hidden
// from the output. Tests that expect success call run; tests that expect a refusal call failure,
// which turns the runner's exception into a message. The helper functions split the output into
// lines and cut off the time at the front, so that lists of lines can be compared without it.
// Since a later run replaces the transcript of an earlier one, entries must be checked before the
// next run.
class SimScenarioRunner : public HostFixture {
protected:
    // Catches nothing, so a ScenarioError leaves the helper and fails the test that called it. The
    // return value is the printed output only; what was recorded is read from the host afterwards.
    std::string run(const std::string& text, bool json = false)
    {
        RunnerOptions options;
        options.json = json;
        std::ostringstream out;
        // The name given to the parser is the one that comes back in error messages, as in
        // "run.scenario:2: ...". The tests of refused commands depend on this exact name.
        runScenario(parseScenario("run.scenario", text), options, out);
        return out.str();
    }

    // The runner's message, or "" when the scenario ran through.
    std::string failure(const std::string& text, std::string* printed = nullptr)
    {
        // Default options, so the output is in the readable form, which the callers need when they
        // cut off times or search for " end ".
        RunnerOptions options;
        std::ostringstream out;
        std::string message;
        try {
            runScenario(parseScenario("run.scenario", text), options, out);
        } catch (const ScenarioError& error) {
            // Only ScenarioError is turned into a message. An exception of another type still
            // reaches the test framework, so it cannot pass for an ordinary refusal.
            message = error.what();
        }
        // Copied after the try block so that it is filled on both ways out: a run that stopped
        // halfway still hands back the lines it printed before the error.
        if (printed) *printed = out.str();
        return message;
    }
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line feed, and a line feed at the very end gives no extra empty line. The
    // number of elements is therefore the number of printed lines, which the tests compare with
    // the number of entries.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The readable form starts each line with "%6u.%03u  " seconds.
const size_t stampWidth = 12;

// Six digits, a point, three digits and two spaces make the 12 characters, so "     5.000  note
// text=x" gives "     5.000  ". A shorter line is returned as it is.
std::string stampOf(const std::string& line) { return line.substr(0, stampWidth); }
// The length is tested first because substr throws when it is asked to start beyond the end; a
// line with nothing after its time gives an empty string.
std::string withoutStamp(const std::string& line) { return line.size() > stampWidth ? line.substr(stampWidth) : ""; }

// Keeps one element for each line, even for an empty result, so an index found in the shortened
// list also fits the original one.
std::vector<std::string> withoutStamps(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back(withoutStamp(line));
    return out;
}

// The index of the first line that starts so; lines.size() when none does.
size_t indexStarting(const std::vector<std::string>& lines, const std::string& start)
{
    // rfind with position 0 can only match at the front of the line, so this is a test for a
    // prefix and not a search through the whole line.
    size_t i = 0;
    while (i < lines.size() && lines[i].rfind(start, 0) != 0) ++i;
    // May equal lines.size(), so a caller has to check the result before it uses it as an index.
    return i;
}

// Every expected line appears, in this order; what the plug-in adds may come between.
void expectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    // This position only moves forward over the whole list of expected lines. That is what checks
    // the order: a line that was printed too early has been passed already and is not found again.
    size_t at = 0;
    for (const std::string& want : expected) {
        while (at < lines.size() && lines[at] != want) ++at;
        if (at == lines.size()) {
            // Stops at the first line not found, because the search has used up the printed lines
            // by then and each later one would be reported as well. The failure is recorded
            // without an exception, so the calling test goes on.
            ADD_FAILURE() << "missing, or out of order: " << want;
            return;
        }
        // Steps past the line just matched, so a line expected twice must also be printed twice.
        ++at;
    }
}

// Ends with a line feed so that a test can append further commands, and has no shutdown of its
// own, so the runner's own shutdown can be tested with it. The note carries a quote and a
// character outside the basic plane to take both through parsing and printing.
const char smallScenario[] =
    "protocol ICQ status=40072\n"
    "contact alice protocol=ICQ display=\"Alice\"\n"
    "start\n"
    "note \"say \\\"hi\\\" \\u{1F600}\"\n"
    "wait 5s\n";

// The note as printed: the quotes are escaped again, while U+1F600 comes out as its four UTF-8
// bytes, F0 9F 98 80, and not as an escape.
const char noteLine[] = "note text=\"say \\\"hi\\\" \xF0\x9F\x98\x80\"";

// Hooked at Load and unhooked at shutdown in this order, whatever else is hooked later.
const char* const loadEvents[] = {
    "Miranda/System/ModulesLoaded", "CList/PreBuildContactMenu", "DB/Contact/SettingChanged",
    "DB/Contact/Added",             "Proto/Ack",                 "Miranda/System/PShutdown",
};

// The number of live blocks is a parameter because it is counted for the whole process. The caller
// takes it before the run, and the same number must stand in the last line, so memory the run does
// not give back shows up as a difference.
std::vector<std::string> expectedSmallTranscript(size_t liveBlocks)
{
    std::vector<std::string> lines;
    // The same table gives the hook lines here and the unhook lines below, so an event added to it
    // is expected at both ends of the run and in the same order.
    for (const char* event : loadEvents) lines.push_back(std::string("hook event=") + event);
    lines.push_back("loaded result=0");
    lines.push_back("event name=Miranda/System/ModulesLoaded");
    // These lines are expected after ModulesLoaded and before the note, so the keys must have been
    // made resident by the time the start command returns.
    for (const char* key : {CREATION_TICK_KEY, "ICQ_OnOfflineTickCount", "ICQ_LastStatus"})
        lines.push_back(std::string("resident key=Kestrine/") + key + " on=yes");
    lines.push_back(noteLine);
    lines.push_back("event name=Miranda/System/PShutdown");
    for (const char* event : loadEvents) lines.push_back(std::string("unhook event=") + event);
    lines.push_back("unloaded result=0");
    lines.push_back("end live-blocks=" + std::to_string(liveBlocks));
    return lines;
}

TEST_F(SimScenarioRunner, ASmallScenarioPrintsItsTranscriptAndShutsDownAtTheEnd)
{
    struct Case {
        const char* name;
        std::string ending;
    };
    // Both endings are held to one expected transcript: a scenario that leaves out the shutdown
    // must end just like one that asks for it.
    const Case cases[] = {{"shut down by the scenario", "shutdown\n"}, {"shut down by the runner", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew in each round, immediately before the run, so that a difference can only come
        // from this run.
        const size_t blocks = simmemory::liveBlocks();
        const std::vector<std::string> lines = linesOf(run(smallScenario + c.ending));
        ASSERT_FALSE(lines.empty());
        // Compared only up to "0x", which leaves the version free to change without touching the
        // test. It also fixes the plug-in-info line as the first one, at time zero.
        EXPECT_EQ(lines.front().rfind("     0.000  plugin-info size=56 name=\"Kestrine (Unicode)\" version=0x", 0), 0u)
            << lines.front();
        const std::vector<std::string> bare = withoutStamps(lines);
        expectInOrder(bare, expectedSmallTranscript(blocks));
        // expectInOrder allows lines after the last one it matches, so the end of the transcript
        // needs a check of its own.
        EXPECT_EQ(bare.back(), "end live-blocks=" + std::to_string(blocks)) << "the last line";

        const size_t note = indexStarting(bare, "note ");
        // Without this check a missing note would make the next line read past the end of the
        // list.
        ASSERT_LT(note, lines.size());
        // Still at zero after the start command, so loading the plug-in takes no time on the
        // virtual clock.
        EXPECT_EQ(stampOf(lines[note]), "     0.000  ");
        const size_t shutdown = indexStarting(bare, "event name=Miranda/System/PShutdown");
        ASSERT_LT(shutdown, lines.size());
        // Only the scenario's "wait 5s" moved the clock: 0 + 5 seconds is the time of the shutdown
        // event, whichever side asked for it.
        EXPECT_EQ(stampOf(lines[shutdown]), "     5.000  ") << "after the wait";
        EXPECT_TRUE(host.shutDown());
    }
}

TEST_F(SimScenarioRunner, JsonFormPrintsTheSameEntriesOneObjectPerLine)
{
    const size_t blocks = simmemory::liveBlocks();
    const std::vector<std::string> readable = linesOf(run(smallScenario));
    const std::vector<std::string> json = linesOf(run(smallScenario, true));
    // Has to hold before the loop, which uses one index for both lists and takes the time from the
    // readable line of the same number.
    ASSERT_EQ(json.size(), readable.size()) << "the same entries in either form";
    std::vector<std::string> bodies;  // each object without its time
    for (size_t i = 0; i < json.size(); ++i) {
        const std::string& line = json[i];
        SCOPED_TRACE(line);
        // The prefix is five characters long, which is why the number is cut out from position 5
        // below.
        ASSERT_EQ(line.rfind("{\"t\":", 0), 0u);
        ASSERT_EQ(line.back(), '}');
        const size_t comma = line.find(',');
        ASSERT_NE(comma, std::string::npos);
        // For a line that starts {"t":5000, the comma is at position 9, so four characters from
        // position 5 on give "5000".
        const std::string ms = line.substr(5, comma - 5);
        const std::string seconds = stampOf(readable[i]);
        // stoull skips leading spaces and stops at the first character that is no digit. "
        // 5.000  " therefore gives 5, and from position 7, just behind the point, 0: 5 * 1000 + 0
        // = 5000. The three digits after the point count as milliseconds only because they are
        // padded, so ".045" is 45.
        EXPECT_EQ(ms, std::to_string(std::stoull(seconds) * 1000 + std::stoull(seconds.substr(7))))
            << "milliseconds of " << seconds;
        // Starts behind the comma and so keeps the closing brace, which is why the expected texts
        // below end with one but do not begin with one.
        bodies.push_back(line.substr(comma + 1));
    }
    // The values are strings even where they are numbers, as in "result":"0"; only the time is
    // written as a bare number.
    expectInOrder(bodies, {
                              "\"kind\":\"hook\",\"event\":\"Miranda/System/ModulesLoaded\"}",
                              "\"kind\":\"loaded\",\"result\":\"0\"}",
                              std::string("\"kind\":\"resident\",\"key\":\"Kestrine/") + CREATION_TICK_KEY +
                                  "\",\"on\":\"yes\"}",
                              "\"kind\":\"note\",\"text\":\"say \\\"hi\\\" \xF0\x9F\x98\x80\"}",
                              "\"kind\":\"unhook\",\"event\":\"Proto/Ack\"}",
                              "\"kind\":\"unloaded\",\"result\":\"0\"}",
                          });
    EXPECT_EQ(bodies.back(), "\"kind\":\"end\",\"live-blocks\":\"" + std::to_string(blocks) + "\"}");
}

// A scenario with three notes around a nickname change, and "show" or "hide"
// lines put in at four places: at the top, after start, before the last note
// and at the end.
struct ShowCase {
    // Goes into the trace of a failed check and not into the scenario.
    const char* name;
    // This piece and the three after it are joined in as they are, so each is either empty or a
    // run of whole lines that ends with a line feed.
    const char* top;
    const char* afterStart;
    const char* beforeLastNote;
    const char* atTheEnd;
};

std::string showScenario(const ShowCase& c)
{
    // The pieces sit around the one thing that happens, the nickname change. The wait comes before
    // the third place, so the change has been recorded by the time a command put there takes
    // effect, and only commands at the first two places can decide whether it is printed.
    return std::string("companions history-events\n"
                       "protocol ICQ status=40072\n"
                       "contact alice protocol=ICQ display=\"Alice\"\n") +
           c.top + "note before\nstart\n" + c.afterStart +
           "note started\n"
           "write alice ICQ Nick wide \"Ally\"\n"
           "wait 5s\n" +
           c.beforeLastNote + "note after\n" + c.atTheEnd;
}

// The old value is <empty> although the contact is displayed as "Alice": the scenario gives it no
// Nick setting before this write.
const char nickChange[] = "history-event contact=alice event-type=9001 template=0 flags=4 count=4 var.old=<empty> var.new=Ally";
// The plug-in's own copy of the new nickname. It stands here because it is the one line left over
// in the case that shows every kind and then hides notes and history events.
const char nickCopy[] = "db-write contact=alice module=Kestrine setting=ICQ_Nick_Current value=\"wide Ally\"";

TEST_F(SimScenarioRunner, ShowAndHideChooseTheLinesPrintedFromTheirLineOn)
{
    const size_t blocks = simmemory::liveBlocks();
    const std::string end = "end live-blocks=" + std::to_string(blocks);
    struct Case {
        ShowCase where;
        std::vector<std::string> printed;  // every line, without its time
    };
    // A show anywhere in a scenario means that nothing is printed before it: in the third case
    // "note before" and "note started" are missing although no command has hidden them. The fifth
    // case has a hide before its show, and there too the earlier lines are missing. The end line
    // comes out in every case, even after a hide without kinds.
    const Case cases[] = {
        {{"only the kinds shown", "show note\n", "", "", ""},
         {"note text=before", "note text=started", "note text=after", end}},
        {{"a second show adds its kinds", "show note\n", "show history-event\n", "", ""},
         {"note text=before", "note text=started", nickChange, "note text=after", end}},
        {{"every kind after a show without kinds", "", "", "show\n", "hide\n"}, {"note text=after", end}},
        {{"a hidden kind shown again", "", "show\nhide note history-event\n", "show note\n", "hide\n"},
         {nickCopy, "note text=after", end}},
        {{"a hide without kinds: nothing more but the end", "", "", "hide\nshow note\n", "hide note\n"},
         {"note text=after", end}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where.name);
        // Compares the whole list, not just an order, so one line too many fails as much as one
        // that is missing.
        EXPECT_EQ(withoutStamps(linesOf(run(showScenario(c.where)))), c.printed);
        // None of the cases prints a hook line, yet the host has recorded them: show and hide act
        // on the output, not on the transcript.
        EXPECT_FALSE(host.transcript.entriesOfKind("hook").empty()) << "a hidden line still happened";
    }
}

TEST_F(SimScenarioRunner, WithoutShowEverythingIsPrintedAndHideTakesKindsAway)
{
    const ShowCase plain = {"no show, no hide", "", "", "", ""};
    const std::vector<std::string> all = withoutStamps(linesOf(run(showScenario(plain))));
    // Each recorded entry gives exactly one printed line when nothing is hidden. This also makes
    // the list a sound base for the two comparisons below.
    ASSERT_EQ(all.size(), host.transcript.entries().size()) << "every line, as scenarios always printed";

    const ShowCase hidden = {"start-up and shutdown hidden", "hide hook unhook service-created menu-item-added\n", "",
                             "", ""};
    std::vector<std::string> expected;
    for (const std::string& line : all) {
        // The kind is the first word of a line, "hook" in "hook event=Proto/Ack". A line without a
        // space would be its own kind, because substr then takes everything.
        const std::string kind = line.substr(0, line.find(' '));
        if (kind != "hook" && kind != "unhook" && kind != "service-created" && kind != "menu-item-added")
            expected.push_back(line);
    }
    // Makes sure that the hide had something to remove; otherwise the comparison below would pass
    // even if the command did nothing.
    ASSERT_LT(expected.size(), all.size());
    EXPECT_EQ(withoutStamps(linesOf(run(showScenario(hidden)))), expected);

    // With a hide and no show the run begins with everything printed, unlike the scenarios above
    // that contain a show.
    const ShowCase stopped = {"nothing after a hide", "", "hide\n", "", ""};
    const std::vector<std::string> printed = withoutStamps(linesOf(run(showScenario(stopped))));
    const size_t started = indexStarting(all, "note text=started");
    ASSERT_LT(started, all.size());
    // The hide stands just before "note started", so the range ends there and leaves that note
    // out.
    std::vector<std::string> upToTheHide(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(started));
    // The end line follows even though everything is hidden, so the last line of the full run is
    // put back.
    upToTheHide.push_back(all.back());
    EXPECT_EQ(printed, upToTheHide) << "the start-up, then only the end";
}

TEST_F(SimScenarioRunner, ShowChoosesTheSameLinesInTheJsonForm)
{
    const ShowCase notes = {"notes only", "show note\n", "", "", ""};
    const std::vector<std::string> json = linesOf(run(showScenario(notes), true));
    // Three notes and the end line. The check is fatal because the lines below use fixed indexes.
    ASSERT_EQ(json.size(), 4u);
    // The commas on both sides tie the match to the whole kind field, so a kind that only begins
    // with "note" would not be accepted.
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(json[i].find(",\"kind\":\"note\","), std::string::npos) << json[i];
    EXPECT_NE(json[3].find(",\"kind\":\"end\","), std::string::npos) << json[3];
}

TEST_F(SimScenarioRunner, EveryKindTheHostRecordsCanBeShownAndHidden)
{
    // The printed text is dropped, since the entries themselves are what counts here. The scenario
    // reaches for as many kinds as it can: it changes the companions halfway, uses both menus, and
    // asks for a log file under two names.
    run("companions history-events popups speech-say speech-sayw fingerprint dbeditor updater\n"
        "protocol ICQ status=40072 caps=1:0x80 services=GetCaps,GetStatus,GetName,SetListeningTo,GetXStatus\n"
        "contact alice protocol=ICQ display=\"Alice\"\n"
        "write alice ICQ Nick wide \"Alice\"\n"
        "write alice Kestrine ICQ_Nick_Current wide \"Alice\"\n"
        "write null Kestrine NickHistory_FileTrackChanges byte 1\n"
        "write null Kestrine NickHistory_SpeakTrackChanges byte 1\n"
        "start\n"
        "wait 31s\n"
        "write alice ICQ Nick wide \"Ally\"\n"
        "wait 5s\n"
        "click 1 left\n"
        "companions history-events variables-ex\n"
        "write alice ICQ Nick wide \"Al\"\n"
        "wait 5s\n"
        "delete alice ICQ Nick\n"
        "menu alice \"Recent changes...\"\n"
        "main-menu \"Recent changes\"\n"
        "recent-changes\n"
        "options\n"
        "call NickHistory/Enabled alice\n"
        "settings alice Kestrine\n"
        "logfile \"C:\\\\Profile\\\\Log\\\\kestrine.log\"\n"
        "logfile \"C:\\\\Profile\\\\Log\\\\none.log\"\n"
        "note done\n");
    std::set<std::string> kinds;
    for (const TranscriptEntry& entry : host.transcript.entries()) kinds.insert(entry.kind);
    // A kind that the host records but this function does not know fails here by name, so a new
    // kind of entry has to be made known there too.
    for (const std::string& kind : kinds) EXPECT_TRUE(isTranscriptKind(kind)) << kind;
    // A lower limit, so that a scenario that records little cannot pass the loop above without
    // testing much.
    EXPECT_GE(kinds.size(), 25u) << "a scenario that reaches most of the host";
    // The name of a companion, close to the kind "popup" but not one. It shows that the function
    // does not simply accept every word.
    EXPECT_FALSE(isTranscriptKind("popups"));
}

TEST_F(SimScenarioRunner, NumbersAreDecimalOrHexInTheValuesWidth)
{
    struct Case {
        const char* type;
        const char* text;
        const char* stored;  // empty: refused
    };
    // A byte takes -128 to 255, and a negative number is stored as its two's complement: -1
    // becomes 255 and -128 becomes 128, while 256 and -129 are refused. A leading zero does not
    // mean octal, so "010" is 10 and "08" is allowed. The whole text must be a number, which rules
    // out "12ab" and a bare "0x".
    const Case cases[] = {
        {"byte", "255", "byte 255"},         {"byte", "-1", "byte 255"},
        {"byte", "-128", "byte 128"},        {"byte", "0xff", "byte 255"},
        {"byte", "256", ""},                 {"byte", "-129", ""},
        {"word", "0xFFFF", "word 65535"},    {"word", "65536", ""},
        {"dword", "4294967295", "dword 4294967295"}, {"dword", "-1", "dword 4294967295"},
        {"dword", "0x100000000", ""},        {"dword", "010", "dword 10"},
        {"dword", "08", "dword 8"},          {"dword", "12ab", ""},
        {"dword", "0x", ""},                 {"blob", "00ff10", "blob 3 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        const std::string message =
            failure(std::string("write null Test N ") + c.type + " " + c.text + "\nsettings null Test\n");
        if (*c.stored) {
            EXPECT_EQ(message, "");
            // Exactly one setting, so the write made no second one, and the type is checked along
            // with the value. For a blob only the length is seen here, not the bytes.
            EXPECT_EQ(fieldsOf("setting", "value"), std::vector<std::string>{c.stored});
        } else {
            EXPECT_EQ(message, std::string("run.scenario:1: '") + c.text + "' is not a number in range");
        }
    }
}

TEST_F(SimScenarioRunner, DurationsLetTheVirtualClockRun)
{
    struct Case {
        const char* text;
        uint64_t ms;
    };
    // A number without a unit is milliseconds, "ms" is not mistaken for minutes, and 3m is 3 * 60
    // * 1000 = 180000. Zero is a valid wait.
    const Case cases[] = {{"250", 250}, {"250ms", 250}, {"2s", 2000}, {"3m", 180000}, {"0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        run(std::string("wait ") + c.text + "\nnote here\n");
        // Finds this round's note only because each run begins with an empty transcript and the
        // clock at zero; otherwise the second round would see the first one's time.
        const TranscriptEntry* note = firstOf("note");
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->timeMs, c.ms);
    }
}

// Many contacts at once, and one write to each of them spread over a time.
TEST_F(SimScenarioRunner, WriteEachSpreadsItsWritesOverTheTimeGiven)
{
    // Four writes within two seconds are 2000 / 4 = 500 ms apart. The wait afterwards is long
    // enough for the last popup, which comes 2500 ms after the command has ended.
    run("companions history-events popups\n"
        "protocol ICQ status=40072\n"
        "contacts g 4 protocol=ICQ display=\"Guest \"\n"
        "start\n"
        "write-each g 4 ICQ Status word 40073 within=2s\n"
        "note written\n"
        "wait 5s\n");
    // The contacts are numbered from 1, and the number is added to the display text, whose
    // trailing space is therefore needed.
    EXPECT_EQ(fieldsOf("popup", "title"), (std::vector<std::string>{"Guest 1", "Guest 2", "Guest 3", "Guest 4"}));
    std::vector<uint64_t> times;
    for (const TranscriptEntry& popup : host.transcript.entriesOfKind("popup")) times.push_back(popup.timeMs);
    // The popups keep the 500 ms between the writes. Writes made all at once would give four equal
    // times.
    EXPECT_EQ(times, (std::vector<uint64_t>{3000, 3500, 4000, 4500})) << "each examined its delay after its write";
    ASSERT_NE(firstOf("note"), nullptr);
    EXPECT_EQ(firstOf("note")->timeMs, 2000u) << "the command took the time it was given";
}

// Menu items are chosen by their names, a contact menu's only while shown;
// what the chosen service answered is printed.
TEST_F(SimScenarioRunner, MenuItemsAreChosenByTheirNames)
{
    // The show comes after start, so the start-up is not printed. The window's state is asked for
    // three times: before anything opened it, after the main menu opened it for all contacts, and
    // after the contact's menu turned it to alice.
    std::string out = run("protocol ICQ status=40072\n"
        "contact alice protocol=ICQ\n"
        "write null Kestrine UnifiedContextMenus byte 1\n"
        "start\n"
        "show menu-item-chosen recent-changes\n"
        "recent-changes\n"
        "main-menu \"Recent changes\"\n"
        "recent-changes\n"
        "menu alice \"Ignore Nickname changes\"\n"
        "menu alice \"Recent changes...\"\n"
        "recent-changes\n");
    EXPECT_EQ(withoutStamps(linesOf(out)),
              (std::vector<std::string>{
                  "recent-changes window=closed",
                  "menu-item-chosen menu=main name=\"Recent changes\" service=Kestrine/RecentChanges result=0",
                  "recent-changes window=open contact=all shown=0 kept=0 title=\"Recent changes\" "
                  "count=\"0 of 0 changes shown\"",
                  "menu-item-chosen menu=contact contact=alice name=\"Ignore Nickname changes\" "
                  "service=NickHistory/Disable result=0",
                  "menu-item-chosen menu=contact contact=alice name=\"Recent changes...\" "
                  "service=Kestrine/RecentChanges result=0",
                  "recent-changes window=open contact=alice shown=0 kept=0 title=\"Recent changes: alice\" "
                  "count=\"0 of 0 changes shown\"",
                  "end live-blocks=0",
              }));
    StoredValue flag;
    // The setting is read from the database because "result=0" in the transcript does not tell
    // which contact the service worked on. A setting that is missing altogether fails here and not
    // as a zero below.
    ASSERT_TRUE(host.database.read(host.database.findContact("alice"), "Kestrine", "NickHistory_History_Enabled", flag));
    EXPECT_EQ(flag.number, 0u) << "the chosen item's service ran for the contact";
}

TEST_F(SimScenarioRunner, ASecondRunReadsOnlyTheLogLinesItWrote)
{
    // The file is named whole: the plug-in linked into these tests keeps the
    // profile folder that an earlier test may have given it.
    struct Case {
        const char* name;
        // Escaped twice: four backslashes here are two in the scenario's text, which its parser
        // reads as one.
        std::string file;  // in the scenario's quoting
    };
    // The second path lies outside the profile, so a fresh profile folder alone is not enough to
    // pass both cases.
    const Case cases[] = {
        {"a log file in the profile", "C:\\\\Profile\\\\Log\\\\kestrine.log"},
        {"a log file on another drive", "D:\\\\Logs\\\\nick.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built once and run twice, so both runs write to and read from the same path. The name is
        // given as a setting before start.
        const std::string scenario = "companions history-events\n"
                                     "protocol ICQ status=40072\n"
                                     "contact alice protocol=ICQ display=\"Alice\"\n"
                                     "write null Kestrine NickHistory_FileTrackChanges byte 1\n"
                                     "write null Kestrine NickHistory_FileName wide \"" + c.file + "\"\n"
                                     "start\n"
                                     "write alice ICQ Nick wide \"Ally\"\n"
                                     "wait 5s\n"
                                     "logfile \"" + c.file + "\"\n";
        run(scenario);
        // Fatal, because if the first run wrote nothing, the second count could not show whether
        // an old line had stayed behind.
        ASSERT_EQ(fieldsOf("log-line", "text").size(), 1u) << "the first run's line";
        run(scenario);
        // The plug-in appends to its log, so a file left over from the first run would give two
        // lines here.
        EXPECT_EQ(fieldsOf("log-line", "text").size(), 1u) << "the second run sees its own line only";
    }
}

// A popup companion that goes closes the popups still open at that line, while
// the plug-in's procedures can reach it to free their data; one that stays
// keeps them open until shutdown.
TEST_F(SimScenarioRunner, OpenPopupsCloseWhenThePopupCompanionGoes)
{
    struct Case {
        const char* name;
        const char* companions;
        std::vector<std::string> printed;
    };
    // The order within the pair matters: the popup is reported closed first, its data freed after
    // that.
    const std::vector<std::string> closed = {"popup-closed number=1", "popup-data-freed number=1"};
    // The note marks the moment just after the companions command. In the first two cases the pair
    // stands before it, as the popups went with their companion; in the third it stands after it,
    // so the popup lived on until the runner shut the plug-in down.
    const Case cases[] = {
        {"no companions", "none", {closed[0], closed[1], "note text=replaced", "end live-blocks=0"}},
        {"companions without popups", "history-events speech-say", {closed[0], closed[1], "note text=replaced", "end live-blocks=0"}},
        {"popups of the other record", "popups-narrow", {"note text=replaced", closed[0], closed[1], "end live-blocks=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The show stands directly before the change of companions, so that the output is only
        // what happens from that change on.
        const std::string printed = run(std::string("companions history-events popups\n"
                                                    "protocol ICQ status=40072\n"
                                                    "contact bob protocol=ICQ\n"
                                                    "start\n"
                                                    "write bob ICQ Status word 40073\n"
                                                    "wait 5s\n"
                                                    "show popup-closed popup-data-freed note\n"
                                                    "companions ") +
                                        c.companions + "\nnote replaced\n");
        // Looks at the recorded entries, as the popup itself came before the show and was not
        // printed. Without an open popup the cases would have nothing to close.
        ASSERT_EQ(fieldsOf("popup", "number"), std::vector<std::string>{"1"}) << "the popup to close";
        EXPECT_EQ(withoutStamps(linesOf(printed)), c.printed);
    }
}

// A service that takes an address is still called with null there, which
// services take for "none", and with values where it takes values.
TEST_F(SimScenarioRunner, ACallPassesNullWhereAServiceTakesAnAddress)
{
    // No start command, so these calls are answered without the plug-in loaded. The address is
    // left out in one call and written as null in another, and the third passes a contact and a
    // number.
    run("companions history-events\n"
        "protocol ICQ status=40072\n"
        "contact alice protocol=ICQ\n"
        "show call\n"
        "call DB/Contact/GetSetting alice\n"
        "call HistoryEvents/Register null 0\n"
        "call HistoryEvents/IsEnabledTemplate alice 1\n"
        "call ICQ/GetStatus\n");
    EXPECT_EQ(fieldsOf("call", "service"), (std::vector<std::string>{"DB/Contact/GetSetting", "HistoryEvents/Register",
                                                                     "HistoryEvents/IsEnabledTemplate", "ICQ/GetStatus"}));
    // In the same order as the services above. The last value is the status from the protocol
    // line, which shows that the call's real answer is printed.
    EXPECT_EQ(fieldsOf("call", "result"), (std::vector<std::string>{"1", "1", "1", "40072"}));
}

// A path that names no file to read prints "missing" and the run goes on,
// whatever the path names instead.
TEST_F(SimScenarioRunner, ALogFileThatCannotBeReadIsMissing)
{
    struct Case {
        const char* name;
        std::string file;  // in the scenario's quoting
        // The transcript escapes backslashes just as a scenario does, so this is the file field
        // again with quotes around it.
        std::string printed;  // the file field as the transcript prints it
    };
    // Apart from the first, these paths do exist but give no file that can be read: folders, a
    // device and a file whose read fails. Checking only whether the path exists would not be
    // enough.
    const Case cases[] = {
        {"a file that is not there", "C:\\\\Profile\\\\Log\\\\none.log", "\"C:\\\\Profile\\\\Log\\\\none.log\""},
        {"the folder the log is in", "C:\\\\Profile\\\\Log", "\"C:\\\\Profile\\\\Log\""},
        {"a drive's own folder", "C:\\\\", "\"C:\\\\\""},
        {"a device, which is no file", "\\\\dev\\\\null", "\"\\\\dev\\\\null\""},
        // A regular file to the file system whose read fails: this process's memory from address 0.
        {"a file that cannot be read", "\\\\proc\\\\self\\\\mem", "\"\\\\proc\\\\self\\\\mem\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string printed;
        // An empty message is part of the test, as a missing log file must not count as an error.
        // The nickname change before it makes the plug-in write a log, which gives the second case
        // a folder to name.
        EXPECT_EQ(failure("companions history-events\n"
                          "protocol ICQ status=40072\n"
                          "contact alice protocol=ICQ\n"
                          "write null Kestrine NickHistory_FileTrackChanges byte 1\n"
                          "start\n"
                          "write alice ICQ Nick wide \"Ally\"\n"
                          "wait 5s\n"
                          "show log-file log-line note\n"
                          "logfile \"" + c.file + "\"\n"
                          "note after\n",
                          &printed),
                  "");
        // log-line is among the kinds shown, so a read that succeeded by mistake would add lines
        // and fail the comparison.
        EXPECT_EQ(withoutStamps(linesOf(printed)),
                  (std::vector<std::string>{"log-file file=" + c.printed + " result=missing", "note text=after",
                                            "end live-blocks=0"}));
    }
}

TEST_F(SimScenarioRunner, CommandsThatCannotBeCarriedOutStopTheRunAtTheirLine)
{
    struct Case {
        const char* name;
        // Has no line feed at its end, because the test adds one together with the note that must
        // not be reached.
        std::string scenario;
        // Compared in full, so it fixes the line number as well. Lines count from 1, and the
        // number is that of the refused command, not of an earlier one it conflicts with.
        std::string message;
    };
    // Some cases differ only in which check they reach: "abc" fails as a blob for its odd length,
    // while "0g" and "-1" have an even length and fail for a character that is no hex digit.
    // Likewise "contacts g 3" makes g1 to g3 and so meets the existing g2, and a write to three of
    // two contacts stops at g3.
    const Case cases[] = {
        {"unknown contact", "write carol ICQ Nick wide x", "run.scenario:1: no contact is called 'carol'"},
        {"unknown contact after start", "start\nmenu carol", "run.scenario:2: no contact is called 'carol'"},
        {"unknown subcontact", "contact a protocol=ICQ\nmeta m subs=a,b", "run.scenario:2: no contact is called 'b'"},
        {"bad duration", "wait 5h", "run.scenario:1: '5h' is not a number in range"},
        {"bad clock, though applied first", "note first\nclock soon", "run.scenario:2: 'soon' is not a number in range"},
        {"start twice", "start\nstart", "run.scenario:2: 'start' must come before the plug-in is loaded"},
        {"start after load", "load\nstart", "run.scenario:2: 'start' must come before the plug-in is loaded"},
        {"clock after start", "start\nclock 5", "run.scenario:2: 'clock' must come before the plug-in is loaded"},
        {"modules-loaded first", "modules-loaded", "run.scenario:1: 'modules-loaded' needs the plug-in loaded first"},
        {"after shutdown", "start\nshutdown\nmodules-loaded", "run.scenario:3: 'modules-loaded' comes after shutdown"},
        {"modules-loaded after start", "start\nmodules-loaded", "run.scenario:2: the modules-loaded event was raised already"},
        {"modules-loaded twice", "load\nmodules-loaded\nmodules-loaded",
         "run.scenario:3: the modules-loaded event was raised already"},
        {"contact twice", "contact a protocol=ICQ\ncontact a", "run.scenario:2: a contact is already called 'a'"},
        {"many contacts over one", "contact g2 protocol=ICQ\ncontacts g 3 protocol=ICQ",
         "run.scenario:2: a contact is already called 'g2'"},
        {"a write to each beyond the contacts", "contacts g 2 protocol=ICQ\nwrite-each g 3 ICQ Nick wide x",
         "run.scenario:2: no contact is called 'g3'"},
        {"a menu item the menu does not show", "contact a protocol=ICQ\nstart\nmenu a \"Log Nickname changes\"",
         "run.scenario:3: the menu of 'a' shows no item 'Log Nickname changes'"},
        {"a main-menu item the menu does not have", "start\nmain-menu Quit",
         "run.scenario:2: the main menu shows no item 'Quit'"},
        {"a main-menu item before start", "main-menu Quit", "run.scenario:1: 'main-menu' needs the plug-in loaded first"},
        {"a contact called null", "add-contact null", "run.scenario:1: 'null' names the plug-in-wide settings, not a contact"},
        {"unknown value type", "write null M S text x",
         "run.scenario:1: unknown value type 'text' (byte, word, dword, wide, utf8, ansi, blob)"},
        {"odd blob", "write null M S blob abc", "run.scenario:1: a blob is written as pairs of hex digits"},
        {"a blob with a digit that is not hex", "write null M S blob 0g", "run.scenario:1: a blob is written as pairs of hex digits"},
        {"a blob with a sign", "write null M S blob -1", "run.scenario:1: a blob is written as pairs of hex digits"},
        {"unknown protocol", "ack MSN 40072", "run.scenario:1: no protocol is called 'MSN'"},
        {"unknown companion", "companions popups telepathy", "run.scenario:1: unknown companion 'telepathy'"},
        {"missing language file", "language no-such-pack.txt",
         "run.scenario:1: cannot read the language file 'no-such-pack.txt'"},
        {"an address where the number goes", "contact a protocol=ICQ\ncall DB/Contact/GetSetting a 5",
         "run.scenario:2: 'DB/Contact/GetSetting' takes an address, not a number"},
        {"an address where the contact goes", "companions history-events\ncontact a protocol=ICQ\ncall HistoryEvents/Register a",
         "run.scenario:3: 'HistoryEvents/Register' takes an address, not a contact"},
        {"a protocol's own service that takes an address", "protocol ICQ\ncall ICQ/GetName null 64",
         "run.scenario:2: 'ICQ/GetName' takes an address, not a number"},
        {"the plug-in's service that takes a record", "start\ncall Kestrine/RecentChanges/Shown null 1",
         "run.scenario:2: 'Kestrine/RecentChanges/Shown' takes an address, not a number"},
        {"a folder as the language file", "language .", "run.scenario:1: cannot read the language file '.'"},
        {"a device as the language file", "language /dev/null", "run.scenario:1: cannot read the language file '/dev/null'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string printed;
        EXPECT_EQ(failure(c.scenario + "\nnote never\n", &printed), c.message);
        EXPECT_EQ(printed.find("note text=never"), std::string::npos) << "the run stopped there";
        // The time in front of each line ends in spaces, so " end " would match the end line. A
        // run that stopped on an error must not print it, since it marks a run that went through.
        EXPECT_EQ(printed.find(" end "), std::string::npos);
        // Either the error came before the plug-in was loaded, or the runner shut it down on the
        // way out. The host is shared by all the cases, so a plug-in still running would disturb
        // the next one.
        EXPECT_TRUE(!host.loaded() || host.shutDown()) << "a failed run leaves no plug-in running";
    }
    std::string printed;
    failure("note first\nclock soon\n", &printed);
    EXPECT_EQ(printed, "") << "the clock is read before anything runs";
}

}  // namespace
