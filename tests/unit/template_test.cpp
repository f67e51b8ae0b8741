// Template expansion: the built-in right-to-left replacement of references
// and backslash-n, and the two routes through the variables companion,
// whose records are decoded here the way the companion reads them.
#include "host/bindings.h"
#include "outputs/template.h"
#include "platform/platform.h"
#include "support/host_fixture.h"
#include "text_convert.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The records as the companion and the host read them.
struct FormatStringExView {
    int cbSize;
    int flags;
    const char16_t* format;
    const char16_t* extraText;
    ContactHandle contact;
    int zero1;
    int zero2;
    // Names and values alternate in one flat array: a name at an even index, its value, which may
    // be null, right after it.
    const char16_t* const* variables;
    // Counts pointers, not pairs, so two variables are announced as 4.
    int entryCount;
};
// Nine members of four bytes each make 36, a layout that needs four-byte pointers.
HOST_RECORD_SIZE(FormatStringExView, 36);

struct FormatStringView {
    int cbSize;
    int flags;
    const char16_t* format;
    const char16_t* extraText;
    ContactHandle contact;
    int zero1;
    int zero2;
};
// The extended record without its variable list and count: seven members of four bytes each.
HOST_RECORD_SIZE(FormatStringView, 28);

struct TimestampView {
    const char16_t* format;
    char16_t* out;
    // Room at out in char16_t units, not bytes.
    int size;
};

// 19 units plus the terminator, which sizeof includes when the fake service copies the array.
const char16_t DATE_TEXT[] = u"05.01.2026 09:00:00";

std::string utf8(const std::u16string& text) { return simUtf16ToUtf8(text); }

class Template : public HostFixture {
protected:
    // expand() passes this handle on, so a test that assigns another one redirects the name
    // lookup.
    ContactHandle contact = nullptr;
    HostBlockCount blocksAtStart;
    // What the fake timestamp service was last asked.
    WParam askedTime = 0;
    std::u16string askedFormat;
    int askedSize = 0;

    void SetUp() override
    {
        HostFixture::SetUp();
        bindHost(host.link());
        // The emoji is four bytes in UTF-8 but two units in UTF-16, so a length taken in bytes or
        // code points would not match NAME.
        contact = addContact("Zoë \xF0\x9F\x98\x80 Example", "ICQ");
        host.services.create("DB/Time/TimestampToStringT", [this](WParam w, LParam l) -> intptr_t {
            auto* record = reinterpret_cast<TimestampView*>(l);
            askedTime = w;
            // A string built from a null pointer is undefined behaviour, so a missing format is
            // recorded as a visible marker instead.
            askedFormat = record->format ? record->format : u"(null)";
            askedSize = record->size;
            // Copies 20 units, terminator included, without looking at record->size;
            // DateFormatsTheCurrentTime checks that 128 are on offer.
            std::memcpy(record->out, DATE_TEXT, sizeof DATE_TEXT);
            return 0;
        });
        // Taken last, so that blocks allocated while the fixture sets itself up are not held
        // against the test.
        blocksAtStart = HostBlockCount();
    }

    void TearDown() override
    {
        blocksAtStart.expectAllReturned();
        HostFixture::TearDown();
    }

    // A negative count stands for the whole list, so this helper cannot hand a negative count to
    // expandTemplate(); the test of counts calls that function directly.
    std::u16string expand(const char16_t* templateText, const std::vector<const char16_t*>& variables, int count = -1)
    {
        TextBuffer out{};
        expandTemplate(out, contact, templateText, variables.data(), count < 0 ? static_cast<int>(variables.size()) : count);
        EXPECT_NE(out.text, nullptr);
        std::u16string text = out.text ? out.text : u"(null)";
        // The string was measured up to the terminator, so equality shows both that the terminator
        // sits at out.length and that no earlier zero cuts the text.
        EXPECT_EQ(text.size(), out.length);
        textBufferRelease(out);
        return text;
    }
};

// The contact's name as UTF-16, 14 units long because the emoji takes two.
const std::u16string NAME = u"Zoë \U0001F600 Example";

TEST_F(Template, BuiltInExpansion)
{
    struct Case {
        const char* name;
        const char16_t* templateText;
        // Alternating names and values, as in the record's variables; expand() derives the count
        // from the size, so {u"new", u"x"} gives 2.
        std::vector<const char16_t*> variables;
        std::u16string expected;
    };
    const std::vector<const char16_t*> status = {u"old", u"offline", u"new", u"online"};
    // The direction of the scan decides several rows. In "%a%b%" the last two percents enclose b,
    // giving "%a2"; a scan from the left would have found a first and left "1b%". Text already
    // inserted or passed is not looked at again, which is why a value of "%old%" or a backslash
    // meeting an inserted n stays as it is.
    const Case cases[] = {
        {"contact and variable", u"%contact% is now %new%", status, NAME + u" is now online"},
        {"adjacent references", u"%old%%new%", status, u"offlineonline"},
        {"date", u"[%date%] %new%", status, std::u16string(u"[") + DATE_TEXT + u"] online"},
        {"one character", u"%", status, u"%"},
        {"two characters, percent", u"%x", status, u"%x"},
        {"two characters, backslash-n", u"\\n", status, u"\\n"},
        {"empty list changes nothing", u"%contact% %date% a\\nb", {}, u"%contact% %date% a\\nb"},
        {"unknown reference stays", u"<%foo%>", status, u"<%foo%>"},
        {"empty name is no reference", u"a%%b", {u"", u"X"}, u"a%%b"},
        {"an unknown reference's opening closes nothing", u"%new%foo%", status, u"%new%foo%"},
        {"doubled percent beside a reference", u"50%% %new%", {u"new", u"x"}, u"50%% x"},
        {"middle percent opens the right reference", u"%a%b%", {u"a", u"1", u"b", u"2"}, u"%a2"},
        {"leading backslash-n is kept", u"\\nline", status, u"\\nline"},
        {"backslash-n becomes a line break", u"line1\\nline2", status, u"line1\r\nline2"},
        {"backslash-n before a name", u"a\\nb%", status, u"a\r\nb%"},
        {"contact and date win over variables", u"%contact%|%date%", {u"contact", u"c", u"date", u"d"},
         NAME + u"|" + DATE_TEXT},
        {"names are case-sensitive", u"%Old%", status, u"%Old%"},
        {"digits are no name characters", u"%new2% %new%", {u"new2", u"X", u"new", u"online"}, u"%new2% online"},
        {"hyphen and underscore are", u"%MirVer_new% %a-b%", {u"MirVer_new", u"Miranda", u"a-b", u"ab"},
         u"Miranda ab"},
        {"null value removes the reference", u"[%msg%]", {u"msg", nullptr}, u"[]"},
        {"null name is skipped", u"%new%", {nullptr, u"x", u"new", u"online"}, u"online"},
        {"first variable of a name wins", u"%new%", {u"new", u"first", u"new", u"second"}, u"first"},
        {"inserted reference stays literal", u"is %new%", {u"new", u"%old%", u"old", u"offline"}, u"is %old%"},
        {"inserted backslash-n stays literal", u"%new%", {u"new", u"a\\nb"}, u"a\\nb"},
        {"backslash does not join an inserted n", u"x\\%new%", {u"new", u"now"}, u"x\\now"},
        {"backslash does not join across a removal", u"x\\%msg%n", {u"msg", nullptr}, u"x\\n"},
        {"surrogate pairs pass", u"\U0001F600%new%\U0001F601", {u"new", u"\U0001F602"},
         u"\U0001F600\U0001F602\U0001F601"},
        {"empty template", u"", status, u""},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
    // tells which one failed.
    for (const Case& c : cases) EXPECT_EQ(expand(c.templateText, c.variables), c.expected) << c.name << ": " << utf8(c.expected);
}

TEST_F(Template, EntriesBeyondTheCountAreNeverRead)
{
    // All four entries exist whatever count is passed, so reading too far shows up as "offline" in
    // the result instead of as a stray memory access. With a count of 3, the name "old" is inside
    // the count but its value is not.
    const std::vector<const char16_t*> variables = {u"new", u"online", u"old", u"offline"};
    struct Case {
        const char* name;
        int count;
        std::u16string expected;
    };
    const Case cases[] = {
        {"all", 4, u"offline online"},
        {"odd count drops the lone name", 3, u"%old% online"},
        {"first pair only", 2, u"%old% online"},
        {"lone name only: still expands contact", 1, u"%old% %new% " + NAME},
        {"negative count", -2, u"%old% %new% %contact%"},
    };
    for (const Case& c : cases) {
        // The two low counts get a template with %contact%, which tells them apart: a count of 1
        // holds no pair yet still turns on the built-in references, while -2 leaves the whole
        // template as it is.
        const char16_t* templateText = c.count == 4 || c.count == 3 || c.count == 2 ? u"%old% %new%" : u"%old% %new% %contact%";
        TextBuffer out{};
        expandTemplate(out, contact, templateText, variables.data(), c.count);
        // Stops the test before a string is built from a null pointer.
        ASSERT_NE(out.text, nullptr) << c.name;
        EXPECT_EQ(std::u16string(out.text), c.expected) << c.name;
        textBufferRelease(out);
    }
}

TEST_F(Template, MissingInputsExpandToText)
{
    TextBuffer out{};
    expandTemplate(out, contact, nullptr, nullptr, 0);
    ASSERT_NE(out.text, nullptr);
    EXPECT_EQ(out.length, 0u);
    // Even without a template the buffer holds storage with a terminator, so a caller can read
    // out.text as an empty string.
    EXPECT_EQ(out.text[0], 0);
    // No list despite a count: the built-in references still work.
    expandTemplate(out, contact, u"%contact% %new%", nullptr, 4);
    EXPECT_EQ(std::u16string(out.text), NAME + u" %new%");
    textBufferRelease(out);
}

TEST_F(Template, DisplayNameIsAskedWideForTheContact)
{
    ContactHandle nameless = host.database.addContact({"nameless", "ICQ"}, false);
    std::vector<std::pair<WParam, LParam>> asked;
    // Replaces the host's own answer for this test. A result of 0 means no name, and the reference
    // then expands to nothing rather than staying in the text.
    host.services.create("CList/GetContactDisplayName", [&](WParam w, LParam l) -> intptr_t {
        asked.emplace_back(w, l);
        return reinterpret_cast<ContactHandle>(w) == nameless ? 0 : reinterpret_cast<intptr_t>(u"Bob");
    });
    // The pair is not used by the template, but it has to be there: with an empty list %contact%
    // would be left unexpanded.
    EXPECT_EQ(expand(u"<%contact%>", {u"new", u"x"}), u"<Bob>");
    contact = nameless;
    EXPECT_EQ(expand(u"<%contact%>", {u"new", u"x"}), u"<>");
    // One request for each expansion; the ASSERT also protects the indexing below.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].second, 2);
    EXPECT_EQ(reinterpret_cast<ContactHandle>(asked[1].first), nameless);
}

TEST_F(Template, DateFormatsTheCurrentTime)
{
    // The clock is read on both sides of the call, so the test holds even if the second changes
    // during the expansion.
    int64_t before = platformUnixTime();
    EXPECT_EQ(expand(u"%date%", {u"new", u"x"}), DATE_TEXT);
    int64_t after = platformUnixTime();
    EXPECT_GE(static_cast<int64_t>(askedTime), before);
    EXPECT_LE(static_cast<int64_t>(askedTime), after);
    EXPECT_EQ(askedFormat, u"d s");
    EXPECT_EQ(askedSize, 128);
}

// A date that fills the whole buffer the service was given, without a
// terminator, is cut before its last unit, where the terminator goes.
TEST_F(Template, ADateFillingItsBufferIsCutBeforeItsLastUnit)
{
    host.services.create("DB/Time/TimestampToStringT", [](WParam, LParam l) -> intptr_t {
        auto* record = reinterpret_cast<TimestampView*>(l);
        // Writes all 128 units and no terminator, so the end of the text has to come from the
        // caller.
        for (int i = 0; i < record->size; ++i) record->out[i] = u'9';
        return 0;
    });
    // Of the 128 nines 127 remain, as the last unit gives way to the terminator.
    EXPECT_EQ(expand(u"<%date%>", {u"new", u"x"}), u"<" + std::u16string(127, u'9') + u">");
}

TEST_F(Template, LongValuesGrowTheBufferAndStayIntact)
{
    std::u16string longNew, longOld;
    // Cycles through n and the two halves of a surrogate pair. 700 is 233 rounds of three plus
    // one, so the text ends on n and not on half a pair.
    for (int i = 0; i < 700; ++i) longNew += u"n\U0001F600"[i % 3];
    for (int i = 0; i < 300; ++i) longOld += static_cast<char16_t>(u'A' + i % 26);
    const std::u16string result = expand(u"%contact%: %new% (was %old%)\\n%new%", {u"new", longNew.c_str(), u"old", longOld.c_str()});
    // 1725 units in all: 14 for the name, 2 for the colon and space, 700, 6, 300, 1, 2 for the
    // line break and 700 again. The second %new% shows that a value can be inserted more than
    // once.
    EXPECT_EQ(result, NAME + u": " + longNew + u" (was " + longOld + u")\r\n" + longNew);
}

// The variables companion, faked: each service checks the record it gets
// and answers with a block of the host's memory, or with nothing.
class TemplateCompanion : public Template {
protected:
    // Says which of the two format services exist and what each answers. An installed service that
    // answers nothing is a different case from one that is absent.
    struct Route {
        bool ex = false, plain = false;
        const char16_t* exResult = nullptr;     // null: answers nothing
        const char16_t* plainResult = nullptr;
    };
    int exCalls = 0, plainCalls = 0, frees = 0;
    // Blocks given out since the last reset, against which the freeing service checks the pointer
    // it receives.
    std::vector<const void*> handedOut;
    std::u16string plainSaw;
    // Compared with the record by address, not by content, so a test must pass this very pointer
    // to expand(); the same goes for expectedVariables.
    const char16_t* expectedTemplate = nullptr;
    const char16_t* const* expectedVariables = nullptr;
    int expectedCount = 0;

    void install(const Route& route)
    {
        if (route.ex) {
            // The route is captured by value because the service outlives the argument, which may
            // be a temporary.
            host.services.create("Vars/FormatStringEx", [this, route](WParam w, LParam l) -> intptr_t {
                ++exCalls;
                auto* record = reinterpret_cast<const FormatStringExView*>(w);
                EXPECT_EQ(l, 0);
                EXPECT_EQ(record->cbSize, static_cast<int>(sizeof(FormatStringExView)));
                EXPECT_EQ(record->flags, 1);
                EXPECT_EQ(record->format, expectedTemplate);  // the template itself, untouched
                EXPECT_EQ(record->extraText, nullptr);
                EXPECT_EQ(record->contact, contact);
                EXPECT_EQ(record->zero1, 0);
                EXPECT_EQ(record->zero2, 0);
                EXPECT_EQ(record->variables, expectedVariables);
                EXPECT_EQ(record->entryCount, expectedCount);
                return handOut(route.exResult);
            });
        }
        if (route.plain) {
            host.services.create("Vars/FormatString", [this, route](WParam w, LParam l) -> intptr_t {
                ++plainCalls;
                auto* record = reinterpret_cast<const FormatStringView*>(w);
                EXPECT_EQ(l, 0);
                EXPECT_EQ(record->cbSize, static_cast<int>(sizeof(FormatStringView)));
                EXPECT_EQ(record->flags, 1);
                // Copied during the call, since the test compares it only after expand() has
                // returned and the record is gone.
                plainSaw = record->format ? record->format : u"(null)";
                EXPECT_EQ(record->extraText, nullptr);
                EXPECT_EQ(record->contact, contact);
                EXPECT_EQ(record->zero1, 0);
                EXPECT_EQ(record->zero2, 0);
                return handOut(route.plainResult);
            });
        }
        if (route.ex || route.plain) {
            host.services.create("Vars/FreeMemory", [this](WParam w, LParam) -> intptr_t {
                ++frees;
                EXPECT_EQ(handedOut.size(), 1u);
                // The emptiness check comes first because back() on an empty vector is undefined.
                EXPECT_TRUE(!handedOut.empty() && handedOut.back() == reinterpret_cast<const void*>(w));
                // Really gives the block back, so that the count of live blocks can return to its
                // starting value.
                simmemory::release(reinterpret_cast<void*>(w));
                return 0;
            });
        }
    }

    intptr_t handOut(const char16_t* result)
    {
        // Null hands out no block, so nothing may be freed afterwards. An empty string does get a
        // block: it counts as an answer and must be freed like the others.
        if (!result) return 0;
        char16_t* block = simmemory::duplicate(std::u16string(result));
        handedOut.push_back(block);
        return reinterpret_cast<intptr_t>(block);
    }
};

TEST_F(TemplateCompanion, RoutesThroughTheCompanionFirst)
{
    struct Case {
        const char* name;
        Route route;
        std::u16string expected;
        int exCalls, plainCalls, frees;
    };
    // Holds a contact reference, a variable, a line break and an unknown name, so text that
    // skipped the built-in expansion cannot be mistaken for text that went through it.
    const char16_t* const templateText = u"%contact%: %new%\\n%unknown%";
    const std::u16string builtIn = NAME + u": online\r\n%unknown%";
    const Case cases[] = {
        {"extended answer wins", {true, true, u"EX \U0001F600", u"PLAIN"}, u"EX \U0001F600", 1, 0, 1},
        {"extended answer may be empty", {true, false, u"", nullptr}, u"", 1, 0, 1},
        {"no extended answer: plain one", {true, true, nullptr, u"PLAIN"}, u"PLAIN", 1, 1, 1},
        {"no answer at all: built-in once", {true, true, nullptr, nullptr}, builtIn, 1, 1, 0},
        {"no extended answer, no plain service", {true, false, nullptr, nullptr}, builtIn, 1, 0, 0},
        {"plain service only", {false, true, nullptr, u"PLAIN"}, u"PLAIN", 0, 1, 1},
        {"plain service only, no answer", {false, true, nullptr, nullptr}, builtIn, 0, 1, 0},
    };
    const std::vector<const char16_t*> variables = {u"old", u"offline", u"new", u"online"};
    for (const Case& c : cases) {
        // install() only adds services, so without these removals a row with the plain service
        // alone would still find the extended one of an earlier row.
        host.services.remove("Vars/FormatStringEx");
        host.services.remove("Vars/FormatString");
        host.services.remove("Vars/FreeMemory");
        exCalls = plainCalls = frees = 0;
        handedOut.clear();
        plainSaw.clear();
        expectedTemplate = templateText;
        expectedVariables = variables.data();
        expectedCount = 4;
        install(c.route);

        EXPECT_EQ(expand(templateText, variables), c.expected) << c.name;
        EXPECT_EQ(exCalls, c.exCalls) << c.name;
        EXPECT_EQ(plainCalls, c.plainCalls) << c.name;
        EXPECT_EQ(frees, c.frees) << c.name;
        // The plain service gets the text after the built-in expansion.
        if (c.plainCalls) {
            EXPECT_EQ(plainSaw, builtIn) << c.name;
        }
        // Checked for each row, so a leaked block is reported under the name of the case that
        // leaked it and not just at teardown.
        EXPECT_EQ(simmemory::liveBlocks(), blocksAtStart.live) << c.name;
    }
}

TEST_F(TemplateCompanion, ExtendedServiceIsToldOnlyOfWholePairs)
{
    install({true, false, u"done", nullptr});
    const std::vector<const char16_t*> variables = {u"new", u"online", u"old"};
    expectedTemplate = u"%new% %old%";
    expectedVariables = variables.data();
    // Three entries hold one whole pair, so the service must be told 2; the lone "old" is left
    // out.
    expectedCount = 2;
    EXPECT_EQ(expand(expectedTemplate, variables, 3), u"done");
    EXPECT_EQ(exCalls, 1);
}

}  // namespace
