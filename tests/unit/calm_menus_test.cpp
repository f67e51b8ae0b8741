// "Always notify": the check item under the contact menu's root in both
// layouts, the flag it flips, and what the flag does: no quiet set,
// flapping window or burst holds the contact's notifications back.
#include "calm/calm_menus.h"
#include "support/calm_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace calmfixture;

class CalmMenus : public CalmRulesTest {
protected:
    // The contact menu's "Always notify" line when it opens for `who`.
    std::string alwaysNotifyItem(const std::string& who)
    {
        host.transcript.clear();
        host.openContactMenu(contact(who));
        for (const TranscriptEntry& e : host.transcript.entriesOfKind("menu-item"))
            if (*e.field("name") == "Always notify")
                return *e.field("visible") + (e.field("checked") ? " ticked" : " not ticked");
        return "missing";
    }
};

TEST_F(CalmMenus, AlwaysNotifyIsACheckItemOfEachContactInBothLayouts)
{
    for (uint8_t unified : {0, 1}) {
        SCOPED_TRACE(unified ? "unified" : "separate");
        begin({{"UnifiedContextMenus", StoredValue::byte(unified)}});
        EXPECT_EQ(alwaysNotifyItem("ann"), "yes not ticked");
        ASSERT_TRUE(host.chooseMenuItem(contact("ann"), "Always notify", false));
        EXPECT_EQ(alwaysNotifyItem("ann"), "yes ticked");
        EXPECT_EQ(alwaysNotifyItem("bob"), "yes not ticked") << "a flag of each contact";
        StoredValue flag;
        ASSERT_TRUE(stored(contact("ann"), "CalmAlwaysNotify", flag));
        EXPECT_EQ(flag.number, 1u);
        ASSERT_TRUE(host.chooseMenuItem(contact("ann"), "Always notify", false));
        EXPECT_EQ(alwaysNotifyItem("ann"), "yes not ticked");
        EXPECT_FALSE(stored(contact("ann"), "CalmAlwaysNotify", flag)) << "cleared, the flag is gone";
        EXPECT_EQ(host.services.call(kestrinenames::CALM_ALWAYS_NOTIFY, 0, 0), 0) << "the null contact has no flag";
        EXPECT_FALSE(stored(nullptr, "CalmAlwaysNotify", flag));
    }
}

// A contact whose changes the user always wants to hear of: every rule that
// holds the others' notifications lets its through at once.
TEST_F(CalmMenus, AnAlwaysNotifiedContactGetsThroughEveryRule)
{
    const uint32_t dnd = QuietBitOf(DND);
    struct Case {
        const char* name;
        Settings settings;
        std::vector<Step> steps;
        int own;
        size_t annPopups, bobPopups;
    };
    const Case cases[] = {
        {"do-not-disturb holds every output",
         {{"CalmQuietPopupStatuses", dword(dnd)}, {"CalmQuietSoundStatuses", dword(dnd)},
          {"CalmQuietSpeechStatuses", dword(dnd)}},
         {{0, "ann", AWAY}, {0, "bob", AWAY}}, DND, 1, 0},
        {"a flapping window", {{"StatusHistory_CalmMinutes", word(5)}},
         {{0, "ann", AWAY}, {1000, "ann", STATUS_ONLINE}, {0, "bob", AWAY}, {1000, "bob", STATUS_ONLINE}}, STATUS_ONLINE,
         2, 1},
        {"a burst", {{"CalmBurstCount", word(1)}, {"CalmBurstSeconds", word(30)}},
         {{0, "bob", AWAY}, {0, "bob", STATUS_ONLINE}, {0, "ann", AWAY}, {0, "ann", STATUS_ONLINE}}, STATUS_ONLINE, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.settings);
        ASSERT_TRUE(host.chooseMenuItem(contact("ann"), "Always notify", false));
        own(c.own);
        run(c.steps, 0);
        size_t ann = 0, bob = 0;
        for (const std::string& title : fieldsOf("popup", "title")) {
            ann += title == "ann";
            bob += title == "bob";
        }
        EXPECT_EQ(ann, c.annPopups);
        EXPECT_EQ(bob, c.bobPopups) << "the others are held as ever";
        EXPECT_EQ(fieldsOf("sound-played", "name").size(), ann + bob);
    }
}

}  // namespace
