// The simulated host's service and event registry, and its language tables.
#include "host/services.h"
#include "host/translation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(SimServices, CallsReachOnlyServicesThatExist)
{
    ServiceRegistry services;
    EXPECT_FALSE(services.exists("Test/Echo"));
    EXPECT_EQ(services.call("Test/Echo", 1, 2), HOST_SERVICE_NOT_FOUND);

    // The two arguments weigh differently, so their order is tested too: 4 and 2 give 42, while
    // swapped they would give 24.
    services.create("Test/Echo", [](WParam w, LParam l) { return static_cast<intptr_t>(w * 10 + l); });
    EXPECT_TRUE(services.exists("Test/Echo"));
    EXPECT_FALSE(services.exists("Test/echo")) << "names are case-sensitive";
    EXPECT_EQ(services.call("Test/Echo", 4, 2), 42);

    services.create("Test/Echo", [](WParam, LParam) -> intptr_t { return 7; });
    EXPECT_EQ(services.call("Test/Echo", 4, 2), 7) << "a second create replaces the first";

    services.remove("Test/Echo");
    EXPECT_FALSE(services.exists("Test/Echo"));
    EXPECT_EQ(services.call("Test/Echo", 4, 2), HOST_SERVICE_NOT_FOUND);
    // Four calls were made: two reached a service and two, before the first create and after the
    // remove, found none. The exists() checks are not counted.
    EXPECT_EQ(services.callCount(), 4u) << "calls to missing services count too";
}

// Hooks are plain functions, as the plug-in's are: what they do is set here.
std::vector<int> ran;
// What each hook returns, by its number; nonzero stops the notification.
int results[3];
// Filled by hookAll(). A hook that unhooks itself looks up its own handle here, so hookAll() must
// run before unhookSelf is set for it.
HookHandle handles[3];
// Points at the running fixture's registry, since a plain function cannot capture it. SetUp() sets
// it anew, and it is valid only while that fixture lives.
ServiceRegistry* registry = nullptr;
bool unhookSelf[3];

// Each N makes a separate plain function with its own slot in the arrays above. It records its run
// first and then, if asked, unhooks itself while the notification is still under way; the event
// name returned by unhook must not be empty.
template <int N>
int HOSTAPI hook(WParam, LParam)
{
    ran.push_back(N);
    if (unhookSelf[N]) {
        EXPECT_FALSE(registry->unhook(handles[N]).empty());
    }
    return results[N];
}

// The registry is a member and so is new for each test, but the hooks' records and settings are
// globals that outlive it. SetUp() resets them, or one test's results and unhook flags would leak
// into the next.
class SimHooks : public ::testing::Test {
protected:
    ServiceRegistry services;

    void SetUp() override
    {
        ran.clear();
        registry = &services;
        for (int i = 0; i < 3; ++i) {
            results[i] = 0;
            unhookSelf[i] = false;
        }
    }

    // Hooks the three functions in the order 0, 1, 2, which the tests expect to see again in ran.
    void hookAll(const std::string& event)
    {
        handles[0] = services.hook(event, hook<0>);
        handles[1] = services.hook(event, hook<1>);
        handles[2] = services.hook(event, hook<2>);
    }
};

TEST_F(SimHooks, RunInHookingOrderUntilOneReturnsNonzero)
{
    struct Case {
        const char* name;
        int results[3];
        std::vector<int> ran;
        int notified;
    };
    // With results 0, 5 and 9, hook 0 lets the notification go on, hook 1 stops it, hook 2 never
    // runs, and notify returns 5. A negative result stops it as well.
    const Case cases[] = {
        {"all zero", {0, 0, 0}, {0, 1, 2}, 0},
        {"second stops", {0, 5, 9}, {0, 1}, 5},
        {"first stops with a negative", {-1, 0, 0}, {0}, -1},
        {"last one's result", {0, 0, 3}, {0, 1, 2}, 3},
    };
    hookAll("Test/Event");
    // A hook on a different event. If notify ran it as well, ran would hold an extra 2 in the "all
    // zero" row.
    services.hook("Test/Other", hook<2>);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        for (int i = 0; i < 3; ++i) results[i] = c.results[i];
        EXPECT_EQ(services.notify("Test/Event", 0, 0), c.notified);
        EXPECT_EQ(ran, c.ran);
    }
    EXPECT_EQ(services.hookCount("Test/Event"), 3);
    ran.clear();
    // An event nobody hooked gives 0, the same answer as when every hook returns 0.
    EXPECT_EQ(services.notify("Test/Nobody", 0, 0), 0);
    EXPECT_TRUE(ran.empty());
}

TEST_F(SimHooks, UnhookByHandleTellsTheEvent)
{
    hookAll("Test/Event");
    // Uses the same function as handles[0], so the two hooks can be told apart only by their
    // handles.
    HookHandle other = services.hook("Test/Other", hook<0>);
    EXPECT_NE(handles[0], handles[1]);
    EXPECT_NE(handles[2], other);

    EXPECT_EQ(services.unhook(handles[1]), "Test/Event");
    EXPECT_EQ(services.unhook(other), "Test/Other");
    EXPECT_EQ(services.unhook(handles[1]), "") << "already unhooked";
    EXPECT_EQ(services.unhook(nullptr), "");
    // An address that belongs to no hook must be answered with an empty name, so a handle has to
    // be recognised before anything is read through it.
    EXPECT_EQ(services.unhook(reinterpret_cast<HookHandle>(uintptr_t{0xBAD})), "");

    services.notify("Test/Event", 0, 0);
    services.notify("Test/Other", 0, 0);
    // Hooks 0 and 2 are left on the first event. Had the hook on Test/Other survived, the list
    // would end with another 0.
    EXPECT_EQ(ran, (std::vector<int>{0, 2}));
    EXPECT_EQ(services.hookCount("Test/Event"), 2);
    EXPECT_EQ(services.hookCount("Test/Other"), 0);
}

// Tries the first, middle and last hook in turn, because removing an entry from a list while
// walking it could skip or repeat a neighbour, depending on where it stands.
TEST_F(SimHooks, AHookUnhookingItselfDoesNotDisturbTheNotification)
{
    for (int self = 0; self < 3; ++self) {
        SCOPED_TRACE(self);
        // Two hooks remain from the previous round; without this, hookAll() would add three more
        // to them.
        services.clear();
        ran.clear();
        hookAll("Test/Event");
        unhookSelf[self] = true;
        EXPECT_EQ(services.notify("Test/Event", 0, 0), 0);
        EXPECT_EQ(ran, (std::vector<int>{0, 1, 2})) << "every hook ran once";
        // Cleared before the second notification, so that a hook wrongly left in place would show
        // up as an extra number in ran. For self = 1 the first list is 0, 1, 2 and the second is
        // 0, 2.
        unhookSelf[self] = false;

        ran.clear();
        services.notify("Test/Event", 0, 0);
        std::vector<int> rest;
        for (int i = 0; i < 3; ++i)
            if (i != self) rest.push_back(i);
        EXPECT_EQ(ran, rest);
    }
}

// A language pack: a header, comments, and entries with non-ASCII texts.
const std::string packHeader =
    "Miranda Language Pack Version 1\n"
    "; Language: Deutsch\n"
    "\n";
// Four entries in UTF-8, each an English text in brackets followed by its translation, with
// comments between entries and inside one. The last literal is split because the "c" of "cheln"
// would otherwise be read as part of the hex escape.
const std::string packEntries =
    "[Hello]\n"
    "Hallo\n"
    "; a comment between two entries\n"
    "[Status]\n"
    "; a comment before the translation\n"
    "Zustand\n"
    "[Caf\xC3\xA9 \xE2\x82\xAC]\n"
    "Kaffee \xE2\x82\xAC\n"
    "[Smile \xF0\x9F\x98\x80]\n"
    "L\xC3\xA4" "cheln \xF0\x9F\x98\x80\n";
const std::string pack = packHeader + packEntries;

// Puts a carriage return before every line feed. The input must have plain LF ends, since an
// existing CRLF would come out with two carriage returns.
std::string withCrlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// EXPECT_EQ on character pointers compares addresses, so an untranslated text must come back as
// the caller's own pointer, not as a copy. Null comes back as null for both widths.
TEST(SimTranslation, WithoutATableEveryTextIsItself)
{
    Translation translation;
    const char* narrow = "Hello";
    const char16_t* wide = u"Hello";
    EXPECT_EQ(translation.translate(narrow), narrow);
    EXPECT_EQ(translation.translate(wide), wide);
    EXPECT_EQ(translation.translate(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(translation.translate(static_cast<const char16_t*>(nullptr)), nullptr);
    EXPECT_EQ(translation.size(), 0u);
}

TEST(SimTranslation, LanguagePackFormIsReadWithAnyLineEnd)
{
    struct Form {
        const char* name;
        std::string text;
    };
    // In the last form "[Hello]" directly follows the byte order mark. If the mark were kept, that
    // line would no longer begin with a bracket and the first entry could be lost; behind a header
    // line the same mistake would go unnoticed.
    const Form forms[] = {
        {"LF", pack},
        {"CRLF", withCrlf(pack)},
        {"BOM and CRLF", "\xEF\xBB\xBF" + withCrlf(pack)},
        {"BOM right before the first entry", "\xEF\xBB\xBF" + withCrlf(packEntries)},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        Translation translation;
        translation.loadText(form.text);
        // Only the entries count: neither the header nor the comments add to the size.
        EXPECT_EQ(translation.size(), 4u);
        EXPECT_STREQ(translation.translate("Hello"), "Hallo");
        EXPECT_EQ(std::u16string(translation.translate(u"Hello")), u"Hallo");
        EXPECT_STREQ(translation.translate("Status"), "Zustand") << "comments are skipped";
        const char* header = "Miranda Language Pack Version 1";
        EXPECT_EQ(translation.translate(header), header);
        const char* comment = "; a comment before the translation";
        EXPECT_EQ(translation.translate(comment), comment);
    }
}

TEST(SimTranslation, NarrowTextsAreCp1252AndWideTextsKeepEveryCharacter)
{
    Translation translation;
    translation.loadText(withCrlf(pack));
    struct Case {
        const char* name;
        const char16_t* english;
        std::u16string translated;
    };
    const Case wide[] = {
        {"latin and euro", u"Caf\u00E9 \u20AC", u"Kaffee \u20AC"},
        {"non-BMP in both", u"Smile \U0001F600", u"L\u00E4cheln \U0001F600"},
        {"absent", u"Smile", u"Smile"},
    };
    for (const Case& c : wide) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::u16string(translation.translate(c.english)), c.translated);
    }
    // The pack holds this key in UTF-8, but the narrow lookup takes cp1252, where the accented e
    // is the byte E9 and the euro sign is 80. The translation comes back in cp1252 too, with the
    // euro sign again as 80.
    EXPECT_STREQ(translation.translate("Caf\xE9 \x80"), "Kaffee \x80") << "cp1252 in, cp1252 out";
    EXPECT_STREQ(translation.translate("Caf\xC3\xA9 \xE2\x82\xAC"), "Caf\xC3\xA9 \xE2\x82\xAC")
        << "a narrow text is not UTF-8";
}

TEST(SimTranslation, HandedOutTextsOutliveTheirEntry)
{
    Translation translation;
    translation.loadText("[Hello]\nHallo\n[Bye]\nTsch\xC3\xBC\xC3\x9F\n");
    // Both pointers are kept across everything that follows: replacing the entries, growing the
    // table and clearing it.
    const char* narrow = translation.translate("Hello");
    const char16_t* wide = translation.translate(u"Bye");

    translation.loadText("[Hello]\r\nServus\r\n[Bye]\r\nPfiat di\r\n");
    EXPECT_STREQ(translation.translate("Hello"), "Servus");
    EXPECT_EQ(translation.size(), 2u) << "replaced, not added";
    std::string many;
    // Two thousand more entries make the table grow well past its first size, so a container that
    // moves its texts when growing would leave the kept pointers dangling.
    for (int i = 0; i < 2000; ++i) many += "[Text " + std::to_string(i) + "]\nTranslated " + std::to_string(i) + "\n";
    translation.loadText(many);
    translation.clear();
    EXPECT_STREQ(translation.translate("Hello"), "Hello");

    // The old texts must still be readable and unchanged: "Hallo", not "Servus". Replaced and
    // cleared translations therefore have to stay in memory after their entries are gone.
    EXPECT_STREQ(narrow, "Hallo");
    EXPECT_EQ(std::u16string(wide), u"Tsch\u00FC\u00DF");
}

TEST(SimTranslation, LoadsAFileOrTellsItCannot)
{
    Translation translation;
    EXPECT_FALSE(translation.loadFile(::testing::TempDir() + "no-such-language-pack.txt"));
    EXPECT_FALSE(translation.loadFile(::testing::TempDir())) << "a folder is no language file";
    const std::string path = ::testing::TempDir() + "sim_services_test_pack.txt";
    {
        // Binary mode keeps the CRLF ends as written, where text mode on Windows would add another
        // carriage return. The enclosing block closes the stream, so the whole text is on disk
        // before loadFile() opens it.
        std::ofstream file(path, std::ios::binary);
        file << "\xEF\xBB\xBF" << withCrlf(pack);
    }
    EXPECT_TRUE(translation.loadFile(path));
    EXPECT_EQ(std::u16string(translation.translate(u"Smile \U0001F600")), u"L\u00E4cheln \U0001F600");
    // The checks above are not fatal, so the file is removed even when one of them fails.
    std::remove(path.c_str());
}

}  // namespace
