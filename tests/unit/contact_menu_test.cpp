// The contact-list menu against the simulated host: the records Load adds,
// what each menu shows for a contact's protocol and flags, what choosing an
// item writes, and the query services other plug-ins ask.
#include "plugin/contact_menu.h"

#include "host/host_names.h"
#include "plugin/contact_menu.h"
#include "support/plugin_fixture.h"
#include "tracking/tracked_types.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The position expected of the root in both its position and popupPosition, and of every type item
// in popupPosition only. A type item's own position is its type index instead.
constexpr int MENU_POSITION = 1000090020;
// The order fixes what each digit of a flag string means in flagsOf, setFlags and the case tables:
// "01000" is File on and the rest off. The first two are the flags the log items switch, the last
// three those of the notification items, so reordering this array changes the meaning of every
// table below.
const char* const kindNames[] = {"History", "File", "Popup", "Sound", "Speak"};

// useLayout stores this choice as a byte, 1 for UNIFIED and 0 for SEPARATE. Some failure messages
// print it as that number.
enum Layout { SEPARATE, UNIFIED };

// A record as the host received it, with copies of its texts.
struct SeenItem {
    // A shallow copy: its name and service pointers still point at the caller's text, which need
    // not outlive the add call. Read the strings below instead, and use these pointers for null
    // checks only.
    MenuItemRecord record;
    std::string name, service;
    bool serviceExisted;  // when the item was added
    // What host.addMenuItem returned, filled in after the other members because they are taken
    // before the host sees the item.
    intptr_t handle;
};

// Keeps no copies of the texts, since a modify call from the menu is expected to carry null for
// both name and service.
struct SeenModify {
    intptr_t handle;
    MenuItemRecord record;
};

class ContactMenu : public PluginFixture {
protected:
    // In call order, so the root is at index 0 and the type items follow. It stays empty unless
    // watchAddedItems ran before the plug-in was loaded.
    std::vector<SeenItem> added;
    std::vector<SeenModify> modified;

    // Gives each row of a case table a fresh host within one test. The plug-in is shut down first
    // if it is still loaded, then its threads are joined, and only then is the host reset, so no
    // thread is still working against a host being cleared. Callers set up companions, protocols,
    // contacts, layout and watchers again afterwards.
    void restart()
    {
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.joinThreads();
        host.reset();
        added.clear();
        modified.clear();
    }

    // Written under the null contact, so it holds for the whole plug-in and not for one contact.
    // Every test calls it before loadPlugin or startPlugin, because the items are added during
    // Load and their number and services depend on the layout.
    void useLayout(Layout layout) { write(nullptr, "Kestrine", "UnifiedContextMenus", StoredValue::byte(layout == UNIFIED)); }

    // Every add call passes through here before it reaches the host's list.
    void watchAddedItems()
    {
        // Answers the add service in the test's own lambda, then hands the record on to
        // host.addMenuItem. The plug-in therefore still gets a real handle, and the items still
        // appear in host.menuItems().
        host.services.create(hostnames::CLIST_ADD_CONTACT_MENU_ITEM, [this](WParam, LParam l) -> intptr_t {
            auto* record = reinterpret_cast<MenuItemRecord*>(l);
            // The root comes with a null service, and a std::string must not be built from null,
            // so null texts become "". Whether the service exists is asked here, before the item
            // is added, which lets a test prove that a service is created ahead of the item that
            // names it.
            SeenItem item{*record, record->name ? record->name : "", record->service ? record->service : "",
                          record->service && host.services.exists(record->service), 0};
            item.handle = host.addMenuItem(*record);
            added.push_back(item);
            return item.handle;
        });
    }

    // Install it once the plug-in has started, so that only the modify calls provoked by the test
    // are recorded.
    void watchModifyCalls()
    {
        host.services.create(hostnames::CLIST_MODIFY_MENU_ITEM, [this](WParam w, LParam l) -> intptr_t {
            auto* record = reinterpret_cast<MenuItemRecord*>(l);
            // Recorded before the host handles the call, so a modify that the host refuses still
            // counts. The item's handle arrives in the first parameter and its record in the
            // second.
            modified.push_back({static_cast<intptr_t>(w), *record});
            return host.modifyMenuItem(static_cast<intptr_t>(w), *record) ? 0 : 1;
        });
    }

    // The service suffixes of the type's items that the contact's menu shows.
    std::vector<std::string> shownFor(ContactHandle contact, int type)
    {
        // Must come before the items are read: which ones are hidden depends on the contact whose
        // menu was opened last.
        host.openContactMenu(contact);
        // The slash belongs to the prefix, so a type whose name merely begins with the same
        // letters does not match. "NickHistory/DisableLog" is returned as "DisableLog", and the
        // results keep the order of the host's list.
        std::string prefix = std::string(trackedTypes[type].name) + "/";
        std::vector<std::string> shown;
        for (const SimMenuItem& item : host.menuItems())
            if (item.service.compare(0, prefix.size(), prefix) == 0 && !(item.flags & MENU_FLAG_HIDDEN))
                shown.push_back(item.service.substr(prefix.size()));
        return shown;
    }

    // The five stored flags of a type, "1", "0" or "-" (not stored) each.
    std::string flagsOf(ContactHandle contact, int type)
    {
        std::string out;
        for (const char* kind : kindNames) {
            StoredValue value;
            bool found = stored(contact, std::string(trackedTypes[type].name) + "_" + kind + "_Enabled", value);
            // Any stored number other than zero reads as '1'. The '-' keeps a flag that was never
            // written apart from one written as 0, which is how the tests notice writes to the
            // wrong contact, type or pair.
            out += !found ? '-' : value.number ? '1' : '0';
        }
        return out;
    }

    // Needs at least five characters in the order of kindNames. A '-' skips the write and does not
    // erase a value already stored; '1' stores 1 and any other character stores 0. So "00010"
    // writes all five flags, with only Sound on.
    void setFlags(ContactHandle contact, int type, const std::string& flags)
    {
        for (int kind = 0; kind < 5; ++kind)
            if (flags[kind] != '-')
                write(contact, "Kestrine", std::string(trackedTypes[type].name) + "_" + kindNames[kind] + "_Enabled",
                      StoredValue::byte(flags[kind] == '1'));
    }

    // Calls a service the way a menu item or another plug-in would, with the contact as first
    // parameter and 0 as second, and passes the result back unchanged.
    intptr_t call(const std::string& service, ContactHandle contact)
    {
        return host.services.call(service, reinterpret_cast<WParam>(contact), 0);
    }
};

// Loads the plug-in without opening a menu, so the records are seen as Load made them. The root
// has to come first because every later item names the root's handle as its popupParent.
TEST_F(ContactMenu, LoadAddsTheRootThenEveryTypeItemUnderIt)
{
    struct Case {
        const char* name;
        Layout layout;
        // Whether the companion that supplies icons is present. It changes the icon expected of
        // each type item but not the number of items.
        bool historyEvents;
        size_t itemsPerType;
    };
    const Case cases[] = {
        {"separate, history events present", SEPARATE, true, 4},
        {"unified, history events present", UNIFIED, true, 2},
        {"separate, no history events", SEPARATE, false, 4},
        {"unified, no history events", UNIFIED, false, 2},
    };
    for (const Case& c : cases) {
        restart();
        CompanionSet companions;
        companions.historyEvents = c.historyEvents;
        useCompanions(companions);
        useLayout(c.layout);
        watchAddedItems();
        loadPlugin();
        // An ASSERT, because added[0] and the division by itemsPerType below rely on this count.
        ASSERT_EQ(added.size(), 1 + TRACKED_TYPE_COUNT * c.itemsPerType) << c.name;

        const SeenItem& root = added[0];
        EXPECT_EQ(root.record.cbSize, static_cast<int>(sizeof(MenuItemRecord))) << c.name;
        EXPECT_EQ(root.name, "Kestrine") << c.name;
        EXPECT_EQ(root.record.flags, 0xC0u) << c.name;
        EXPECT_EQ(root.record.position, MENU_POSITION) << c.name;
        EXPECT_EQ(root.record.icon, nullptr) << c.name;
        EXPECT_EQ(root.record.service, nullptr) << c.name;
        EXPECT_EQ(root.record.popupParent, -1) << c.name;
        EXPECT_EQ(root.record.popupPosition, MENU_POSITION) << c.name;
        EXPECT_EQ(root.record.hotKey, 0u) << c.name;
        EXPECT_EQ(root.record.contactOwner, nullptr) << c.name;
        // The handle the plug-in reports must be the one the add call gave back, since the items
        // below are hung under it.
        EXPECT_EQ(contactMenuRoot(), root.handle) << c.name;

        for (size_t n = 1; n < added.size(); ++n) {
            const SeenItem& item = added[n];
            // Items come in runs of itemsPerType after the root. With 4 per type, n = 1 to 4 give
            // type 0 and n = 5 gives (5 - 1) / 4 = 1.
            int type = static_cast<int>((n - 1) / c.itemsPerType);
            const TrackedType& t = trackedTypes[type];
            std::string where = std::string(c.name) + ": " + item.service;
            // rfind with a start position of 0 can match only at the very beginning, so this is a
            // "starts with" check.
            EXPECT_EQ(item.service.rfind(std::string(t.name) + "/", 0), 0u) << where;
            EXPECT_TRUE(item.serviceExisted) << where << " was added before its service";
            EXPECT_NE(item.name.find(std::string(" ") + t.description + " changes"), std::string::npos) << where;
            EXPECT_EQ(item.record.cbSize, static_cast<int>(sizeof(MenuItemRecord))) << where;
            EXPECT_EQ(item.record.flags, 0x140u) << where;
            EXPECT_EQ(item.record.position, type) << where;
            // The expected icon is asked from the same service with the type's event type, so the
            // test holds no icon values of its own. Without history events there is nobody to ask
            // and the icon must be null.
            void* icon = c.historyEvents
                             ? reinterpret_cast<void*>(host.services.call(hostnames::HE_GET_ICON, t.eventType, 0))
                             : nullptr;
            EXPECT_EQ(item.record.icon, icon) << where;
            EXPECT_EQ(item.record.popupParent, root.handle) << where;
            EXPECT_EQ(item.record.popupPosition, MENU_POSITION) << where;
            EXPECT_EQ(item.record.hotKey, 0u) << where;
            EXPECT_EQ(item.record.contactOwner, nullptr) << where;
        }
    }
}

// A separate type has four switching services and a unified one has two; both add the same three
// queries after them. The n-th text belongs to the n-th switching service, so
// "NickHistory/Disable" goes with "Ignore Nickname changes".
TEST_F(ContactMenu, EachLayoutMakesItsItemsAndThreeQueriesPerType)
{
    struct Case {
        const char* name;
        Layout layout;
        std::vector<std::string> services;  // of Nickname, in creation order
        std::vector<std::string> texts;     // of its items, in adding order
    };
    const Case cases[] = {
        {"separate", SEPARATE,
         {"NickHistory/DisableLog", "NickHistory/DisableNotification", "NickHistory/EnableLog",
          "NickHistory/EnableNotification", "NickHistory/Enabled", "NickHistory/LogEnabled",
          "NickHistory/NotificationEnabled"},
         {"Don't log Nickname changes", "Don't notify Nickname changes", "Log Nickname changes", "Notify Nickname changes"}},
        {"unified", UNIFIED,
         {"NickHistory/Disable", "NickHistory/Enable", "NickHistory/Enabled", "NickHistory/LogEnabled",
          "NickHistory/NotificationEnabled"},
         {"Ignore Nickname changes", "Log Nickname changes"}},
    };
    for (const Case& c : cases) {
        restart();
        useLayout(c.layout);
        watchAddedItems();
        loadPlugin();
        std::vector<std::string> services, texts;
        for (const TranscriptEntry& entry : host.transcript.entriesOfKind("service-created")) {
            const std::string& name = *entry.field("name");
            if (name.rfind("NickHistory/", 0) == 0) {
                services.push_back(name);
                // Each service is created with its type's index as the extra value, the switches
                // and the queries alike.
                EXPECT_EQ(*entry.field("extra"), std::to_string(TYPE_NICKNAME)) << c.name << ": " << name;
            }
        }
        for (const SeenItem& item : added)
            if (item.service.rfind("NickHistory/", 0) == 0) texts.push_back(item.name);
        // Comparing whole vectors checks the order and the number of services as well as their
        // names.
        EXPECT_EQ(services, c.services) << c.name;
        EXPECT_EQ(texts, c.texts) << c.name;
        // The crossed names of the two X-Status types.
        EXPECT_TRUE(host.services.exists("XSMHistory/Enabled")) << c.name;
        EXPECT_TRUE(host.services.exists("XStatusHistory/NotificationEnabled")) << c.name;
    }
}

// The format is translated and the type's description is then put in as it stands: the first case
// also translates "Nickname" to "Spitzname", yet the item must read "Journal: Nickname". A
// translated format may use only the one text supplied. "%s ignore %s" would read a second
// argument that is not there, so the untranslated format is used instead.
TEST_F(ContactMenu, ItemTextsTranslateOnlyTheirFormat)
{
    struct Case {
        const char* name;
        Layout layout;
        const char* language;
        const char* service;
        const char* text;
    };
    const Case cases[] = {
        {"unified log item", UNIFIED, "[Log %s changes]\nJournal: %s\n[Nickname]\nSpitzname\n", "NickHistory/Enable",
         "Journal: Nickname"},
        {"separate log item shares the text", SEPARATE, "[Log %s changes]\nJournal: %s\n", "NickHistory/EnableLog",
         "Journal: Nickname"},
        {"separate notify item", SEPARATE, "[Notify %s changes]\nMelde %s\n", "NickHistory/EnableNotification",
         "Melde Nickname"},
        {"a format reading a second text is refused", UNIFIED, "[Ignore %s changes]\n%s ignore %s\n",
         "NickHistory/Disable", "Ignore Nickname changes"},
        {"a format reading a number is refused", SEPARATE, "[Don't log %s changes]\n%d %s\n", "NickHistory/DisableLog",
         "Don't log Nickname changes"},
    };
    for (const Case& c : cases) {
        restart();
        host.translation.loadText(c.language);
        useLayout(c.layout);
        loadPlugin();
        // Stays in place if no item has the service, so a missing item shows up as such in the
        // failure and not as an empty text.
        std::string text = "(no item)";
        for (const SimMenuItem& item : host.menuItems())
            if (item.service == c.service) text = item.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

// Within a pair the Enable item is modified before the Disable item, unlike the adding order,
// where the Disable items come first. The handler is called directly, so exactly one menu build is
// recorded.
TEST_F(ContactMenu, PreBuildSendsOneFlagsOnlyModifyPerItemInPairOrder)
{
    struct Case {
        const char* name;
        Layout layout;
        std::vector<std::string> order;  // service suffixes of one type's modify calls
    };
    const Case cases[] = {
        {"separate", SEPARATE, {"EnableLog", "DisableLog", "EnableNotification", "DisableNotification"}},
        {"unified", UNIFIED, {"Enable", "Disable"}},
    };
    for (const Case& c : cases) {
        restart();
        addFullProtocol();
        ContactHandle alice = addContact("alice", "ICQ");
        useLayout(c.layout);
        startPlugin();
        watchModifyCalls();
        EXPECT_EQ(onPreBuildContactMenu(reinterpret_cast<WParam>(alice), 0), 0) << c.name;

        std::vector<SimMenuItem> items = host.menuItems();
        // Then the calm rules' "Always notify", the last item under the root.
        ASSERT_EQ(modified.size(), TRACKED_TYPE_COUNT * c.order.size() + 1) << c.name;
        // Dropping the extra last call leaves only whole groups of order.size() calls, which the
        // division and remainder below rely on. In the separate layout n = 5 is type 5 / 4 = 1 and
        // suffix 5 % 4 = 1, "DisableLog".
        modified.pop_back();
        for (size_t n = 0; n < modified.size(); ++n) {
            const SeenModify& call = modified[n];
            const TrackedType& t = trackedTypes[n / c.order.size()];
            std::string expected = std::string(t.name) + "/" + c.order[n % c.order.size()];
            std::string service = "(unknown handle)";
            for (const SimMenuItem& item : items)
                if (item.handle == call.handle) service = item.service;
            EXPECT_EQ(service, expected) << c.name << ", call " << n;
            EXPECT_NE(call.handle, contactMenuRoot()) << c.name;
            const MenuItemRecord& r = call.record;
            EXPECT_EQ(r.cbSize, static_cast<int>(sizeof(MenuItemRecord))) << expected;
            // Two values are allowed: the apply flags alone show the item, and with the hidden bit
            // added they hide it. Which one is right for a contact is tested in
            // ShowsOnlyTheItemThatWouldChangeTheState.
            EXPECT_TRUE(r.flags == MENU_APPLY_FLAGS || r.flags == (MENU_APPLY_FLAGS | MENU_FLAG_HIDDEN))
                << expected << " flags " << r.flags;
            EXPECT_EQ(r.name, nullptr) << expected;
            EXPECT_EQ(r.position, 0) << expected;
            EXPECT_EQ(r.icon, nullptr) << expected;
            EXPECT_EQ(r.service, nullptr) << expected;
            EXPECT_EQ(r.popupParent, 0) << expected;
            EXPECT_EQ(r.popupPosition, 0) << expected;
            EXPECT_EQ(r.hotKey, 0u) << expected;
            EXPECT_EQ(r.contactOwner, nullptr) << expected;
        }
    }
}

// The log pair depends on History and File, the notification pair on Popup, Sound and Speak, and
// the unified pair on all five. One flag on is enough to offer the Disable item, and a flag that
// is not stored counts as on. So "00010" shows DisableNotification and EnableLog when separate,
// but only Disable when unified. A type that does not apply to the contact's protocol shows
// neither item, whatever is stored.
TEST_F(ContactMenu, ShowsOnlyTheItemThatWouldChangeTheState)
{
    using Shown = std::vector<std::string>;
    struct Case {
        const char* name;
        Layout layout;
        bool listeningService;  // the protocol offers "/SetListeningTo"
        // Settings stored under the null contact, named by type, underscore, protocol and
        // "Enabled". "NickHistory_ICQEnabled" set to 0 takes the Nickname items away from ICQ
        // contacts only.
        std::vector<std::pair<std::string, int>> protocolFlags;
        int type;
        std::string flags;  // stored for the contact, "-" leaves a flag unstored
        Shown shown;
    };
    const Case cases[] = {
        {"separate, nothing stored", SEPARATE, true, {}, TYPE_NICKNAME, "-----", {"DisableLog", "DisableNotification"}},
        {"unified, nothing stored", UNIFIED, true, {}, TYPE_NICKNAME, "-----", {"Disable"}},
        {"separate, logs off", SEPARATE, true, {}, TYPE_NICKNAME, "00111", {"DisableNotification", "EnableLog"}},
        {"separate, only File on", SEPARATE, true, {}, TYPE_NICKNAME, "01000", {"DisableLog", "EnableNotification"}},
        {"separate, only History on", SEPARATE, true, {}, TYPE_NICKNAME, "10000", {"DisableLog", "EnableNotification"}},
        {"separate, only Popup on", SEPARATE, true, {}, TYPE_NICKNAME, "00100", {"DisableNotification", "EnableLog"}},
        {"separate, only Sound on", SEPARATE, true, {}, TYPE_NICKNAME, "00010", {"DisableNotification", "EnableLog"}},
        {"unified, only Sound on", UNIFIED, true, {}, TYPE_NICKNAME, "00010", {"Disable"}},
        {"unified, all five off", UNIFIED, true, {}, TYPE_NICKNAME, "00000", {"Enable"}},
        {"separate, all five off", SEPARATE, true, {}, TYPE_NICKNAME, "00000", {"EnableLog", "EnableNotification"}},
        {"separate, no /SetListeningTo", SEPARATE, false, {}, TYPE_LISTENING, "11111", {}},
        {"unified, no /SetListeningTo", UNIFIED, false, {}, TYPE_LISTENING, "00000", {}},
        {"with /SetListeningTo", UNIFIED, true, {}, TYPE_LISTENING, "-----", {"Disable"}},
        {"separate, type off for the protocol", SEPARATE, true, {{"NickHistory_ICQEnabled", 0}}, TYPE_NICKNAME, "-----", {}},
        {"unified, type off for the protocol", UNIFIED, true, {{"NickHistory_ICQEnabled", 0}}, TYPE_NICKNAME, "00000", {}},
        {"off for another protocol only", UNIFIED, true, {{"NickHistory_JABBEREnabled", 0}}, TYPE_NICKNAME, "-----",
         {"Disable"}},
        {"another type off for the protocol", SEPARATE, true, {{"ClientHistory_ICQEnabled", 0}}, TYPE_NICKNAME, "-----",
         {"DisableLog", "DisableNotification"}},
    };
    for (const Case& c : cases) {
        restart();
        SimProtocol icq;
        icq.name = "ICQ";
        icq.status = STATUS_ONLINE;
        if (c.listeningService) icq.services.insert("/SetListeningTo");
        host.addProtocol(icq);
        // Makes JABBER a protocol the host knows, so the case that turns Nickname off there tests
        // a real second protocol.
        addProtocol("JABBER", STATUS_ONLINE);
        ContactHandle alice = addContact("alice", "ICQ");
        for (const auto& flag : c.protocolFlags) write(nullptr, "Kestrine", flag.first, StoredValue::byte(flag.second));
        setFlags(alice, c.type, c.flags);
        useLayout(c.layout);
        startPlugin();
        Shown shown = shownFor(alice, c.type);
        // The expected lists are alphabetical, so sorting leaves the order of the host's items out
        // of this test.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

// Follows one contact through all four items, reading the stored flags after each choice.
// DisableLog turns "11111" into "00111", DisableNotification then gives "00000", and the two
// Enable items bring back three flags and then two.
TEST_F(ContactMenu, SeparateLayoutFlipsOnlyThePairChosen)
{
    addFullProtocol();
    ContactHandle alice = addContact("alice", "ICQ");
    setFlags(alice, TYPE_NICKNAME, "11111");
    useLayout(SEPARATE);
    startPlugin();
    EXPECT_EQ(shownFor(alice, TYPE_NICKNAME), (std::vector<std::string>{"DisableLog", "DisableNotification"}));

    EXPECT_EQ(call("NickHistory/DisableLog", alice), 0);
    EXPECT_EQ(flagsOf(alice, TYPE_NICKNAME), "00111");
    EXPECT_EQ(shownFor(alice, TYPE_NICKNAME), (std::vector<std::string>{"DisableNotification", "EnableLog"}));

    EXPECT_EQ(call("NickHistory/DisableNotification", alice), 0);
    EXPECT_EQ(flagsOf(alice, TYPE_NICKNAME), "00000");
    EXPECT_EQ(shownFor(alice, TYPE_NICKNAME), (std::vector<std::string>{"EnableLog", "EnableNotification"}));

    EXPECT_EQ(call("NickHistory/EnableNotification", alice), 0);
    EXPECT_EQ(flagsOf(alice, TYPE_NICKNAME), "00111");
    EXPECT_EQ(call("NickHistory/EnableLog", alice), 0);
    EXPECT_EQ(flagsOf(alice, TYPE_NICKNAME), "11111");
    EXPECT_EQ(flagsOf(alice, TYPE_CLIENT), "-----") << "other types are left alone";
}

TEST_F(ContactMenu, UnifiedItemsSwitchAllFiveTogether)
{
    addFullProtocol();
    ContactHandle alice = addContact("alice", "ICQ");
    ContactHandle bob = addContact("bob", "ICQ");
    // One flag on out of five is enough for the ignore item to be shown. Choosing it and then the
    // log item ends at "11111", not back at "00010": the items write all five flags and remember
    // no earlier mix.
    setFlags(alice, TYPE_STATUS_MESSAGE, "00010");
    useLayout(UNIFIED);
    startPlugin();
    ASSERT_EQ(shownFor(alice, TYPE_STATUS_MESSAGE), std::vector<std::string>{"Disable"});

    // Choose what the menu shows: the ignore item, then the log item.
    EXPECT_EQ(call("SMH/Disable", alice), 0);
    EXPECT_EQ(flagsOf(alice, TYPE_STATUS_MESSAGE), "00000");
    ASSERT_EQ(shownFor(alice, TYPE_STATUS_MESSAGE), std::vector<std::string>{"Enable"});
    EXPECT_EQ(call("SMH/Enable", alice), 0);
    EXPECT_EQ(flagsOf(alice, TYPE_STATUS_MESSAGE), "11111");
    EXPECT_EQ(shownFor(alice, TYPE_STATUS_MESSAGE), std::vector<std::string>{"Disable"});
    EXPECT_EQ(flagsOf(bob, TYPE_STATUS_MESSAGE), "-----") << "only the contact chosen is written";
    EXPECT_EQ(flagsOf(alice, TYPE_STATUS), "-----") << "only the type chosen is written";
}

// For a type not tracked on metacontacts, a subcontact is also judged by its metacontact's flags.
// The metacontact keeps "11111", so Disable is still shown after the subcontact's own flags went
// to "00000". For TYPE_STATUS only the contact's own flags count and the item disappears.
TEST_F(ContactMenu, SubcontactKeepsItsDisableItemThroughItsMetacontact)
{
    struct Case {
        const char* name;
        Layout layout;
        int type;
        const char* disable;
        // "00---" in the separate case shows that DisableLog writes only History and File and
        // leaves the notification flags unstored.
        std::string written;  // the subcontact's flags afterwards
        bool stillShown;
    };
    const Case cases[] = {
        {"unified", UNIFIED, TYPE_NICKNAME, "Disable", "00000", true},
        {"separate", SEPARATE, TYPE_NICKNAME, "DisableLog", "00---", true},
        {"a type tracked on metacontacts has no fallback", UNIFIED, TYPE_STATUS, "Disable", "00000", false},
    };
    for (const Case& c : cases) {
        restart();
        CompanionSet companions;
        companions.metacontacts = true;
        useCompanions(companions);
        addFullProtocol();
        ContactHandle sub = addContact("alice-icq", "ICQ");
        ContactHandle meta = addContact("alice", "MetaContacts");
        host.addMetacontact(meta, {sub}, sub);
        setFlags(meta, c.type, "11111");
        useLayout(c.layout);
        startPlugin();
        std::vector<std::string> before = shownFor(sub, c.type);
        // The item must be on show before it is chosen; otherwise finding it afterwards would not
        // prove that it stayed.
        ASSERT_NE(std::find(before.begin(), before.end(), c.disable), before.end()) << c.name;

        EXPECT_EQ(call(std::string(trackedTypes[c.type].name) + "/" + c.disable, sub), 0) << c.name;
        EXPECT_EQ(flagsOf(sub, c.type), c.written) << c.name;
        EXPECT_EQ(flagsOf(meta, c.type), "11111") << c.name << ": the metacontact is not written";
        std::vector<std::string> after = shownFor(sub, c.type);
        EXPECT_EQ(std::find(after.begin(), after.end(), c.disable) != after.end(), c.stillShown) << c.name;
    }
}

// Enabled is 1 if any of the five flags is on, LogEnabled looks at History and File, and
// NotificationEnabled at the other three. "00001" therefore answers 1, 0, 1. A type turned off for
// the protocol answers 0 to all three even with "11111" stored. The answers must be the same in
// both layouts.
TEST_F(ContactMenu, QueriesAnswerPerRange)
{
    struct Case {
        const char* name;
        std::string flags;
        bool typeOffForProtocol;
        int enabled, logEnabled, notificationEnabled;
    };
    const Case cases[] = {
        {"nothing stored", "-----", false, 1, 1, 1},
        {"only File on", "01000", false, 1, 1, 0},
        {"only Popup on", "00100", false, 1, 0, 1},
        {"only Speak on", "00001", false, 1, 0, 1},
        {"all off", "00000", false, 0, 0, 0},
        {"type off for the protocol", "11111", true, 0, 0, 0},
    };
    for (Layout layout : {SEPARATE, UNIFIED}) {
        for (const Case& c : cases) {
            restart();
            addFullProtocol();
            ContactHandle alice = addContact("alice", "ICQ");
            setFlags(alice, TYPE_NICKNAME, c.flags);
            if (c.typeOffForProtocol) write(nullptr, "Kestrine", "NickHistory_ICQEnabled", StoredValue::byte(0));
            useLayout(layout);
            startPlugin();
            EXPECT_EQ(call("NickHistory/Enabled", alice), c.enabled) << c.name << ", layout " << layout;
            EXPECT_EQ(call("NickHistory/LogEnabled", alice), c.logEnabled) << c.name << ", layout " << layout;
            EXPECT_EQ(call("NickHistory/NotificationEnabled", alice), c.notificationEnabled)
                << c.name << ", layout " << layout;
        }
    }
}

TEST_F(ContactMenu, TheNullContactIsNeitherSwitchedNorReportedOn)
{
    struct Case {
        Layout layout;
        std::vector<std::string> switches;
    };
    const Case cases[] = {
        {SEPARATE, {"DisableLog", "DisableNotification", "EnableLog", "EnableNotification"}},
        {UNIFIED, {"Disable", "Enable"}},
    };
    for (const Case& c : cases) {
        restart();
        addFullProtocol();
        // Even with flags stored under the null contact, a query for it says no.
        setFlags(nullptr, TYPE_NICKNAME, "11111");
        useLayout(c.layout);
        startPlugin();
        // Clears the writes made by the setup and by starting the plug-in, so any "db-write" entry
        // found below was caused by one of the switches.
        host.transcript.clear();
        for (const std::string& service : c.switches)
            EXPECT_EQ(call("NickHistory/" + service, nullptr), 0) << service;
        EXPECT_TRUE(host.transcript.entriesOfKind("db-write").empty()) << "layout " << c.layout;
        for (const char* query : {"NickHistory/Enabled", "NickHistory/LogEnabled", "NickHistory/NotificationEnabled"})
            EXPECT_EQ(call(query, nullptr), 0) << query << ", layout " << c.layout;
    }
}

}  // namespace
