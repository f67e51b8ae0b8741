// The simulated contact database, reached through the host's services by name
// as the plug-in reaches it: typed values, text forms, the blocks handed out,
// the events raised, enumeration, resident settings and concurrent use.
#include "support/host_fixture.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// One readable form for stored values and host records alike, so a failure
// shows both sides: `wide "Gr\u00fc\u00df"`, `blob 00 ff`.
std::string shown(uint8_t type, uint32_t number, const std::string& bytes, const std::u16string& wide)
{
    char piece[16];
    std::string out;
    switch (type) {
    case SETTING_DELETED: return "deleted";
    case SETTING_BYTE: return "byte " + std::to_string(number);
    case SETTING_WORD: return "word " + std::to_string(number);
    case SETTING_DWORD: return "dword " + std::to_string(number);
    case SETTING_WIDE:
        out = "wide \"";
        for (char16_t unit : wide) {
            if (unit >= 0x20 && unit < 0x7F) out += static_cast<char>(unit);
            else std::snprintf(piece, sizeof piece, "\\u%04x", static_cast<unsigned>(unit)), out += piece;
        }
        return out + "\"";
    case SETTING_UTF8:
    case SETTING_ANSI:
        out = type == SETTING_UTF8 ? "utf8 \"" : "ansi \"";
        // The bytes are taken as unsigned so that 0xE9 prints as \xe9; a negative char would widen
        // to \xffffffe9. UTF-8 is shown byte by byte too, which lets a wrong encoding show in a
        // failure.
        for (unsigned char c : bytes) {
            if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
            else std::snprintf(piece, sizeof piece, "\\x%02x", c), out += piece;
        }
        return out + "\"";
    case SETTING_BLOB:
        out = "blob";
        // Each byte brings its own leading space, so an empty blob prints as the bare word blob.
        for (unsigned char c : bytes) std::snprintf(piece, sizeof piece, " %02x", c), out += piece;
        return out;
    default: return "type " + std::to_string(type);
    }
}

// Blobs, UTF-8 and ANSI share the text member, and only wide text has its own, so both are passed
// on and the type picks one.
std::string shown(const StoredValue& v) { return shown(v.type, v.number, v.text, v.wide); }

// Reads only the field that the type selects. A null pointer prints as (null), so a record without
// its text fails a comparison instead of crashing the test. A blob is taken by its length, which
// keeps zero bytes inside it.
std::string shown(const SettingValue& v)
{
    switch (v.type) {
    case SETTING_BYTE: return shown(v.type, v.bVal, "", u"");
    case SETTING_WORD: return shown(v.type, v.wVal, "", u"");
    case SETTING_DWORD: return shown(v.type, v.dVal, "", u"");
    case SETTING_WIDE: return shown(v.type, 0, "", v.pwszVal ? v.pwszVal : u"(null)");
    case SETTING_UTF8:
    case SETTING_ANSI: return shown(v.type, 0, v.pszVal ? v.pszVal : "(null)", u"");
    case SETTING_BLOB:
        return shown(v.type, 0, v.blob.pbVal ? std::string(reinterpret_cast<const char*>(v.blob.pbVal), v.blob.cpbVal) : "(null)", u"");
    default: return shown(v.type, 0, "", u"");
    }
}

// A host record pointing into `stored`, as a plug-in fills one to write.
SettingValue recordOf(StoredValue& stored)
{
    SettingValue v{};
    v.type = stored.type;
    switch (stored.type) {
    case SETTING_BYTE: v.bVal = static_cast<uint8_t>(stored.number); break;
    case SETTING_WORD: v.wVal = static_cast<uint16_t>(stored.number); break;
    case SETTING_DWORD: v.dVal = stored.number; break;
    // Points into the string's own buffer, so the record is good only while the stored value lives
    // and is not changed. For an empty text this is the address of the terminator, hence an empty
    // string and not a null pointer.
    case SETTING_WIDE: v.pwszVal = &stored.wide[0]; break;
    case SETTING_UTF8:
    case SETTING_ANSI: v.pszVal = &stored.text[0]; break;
    case SETTING_BLOB:
        v.blob.cpbVal = static_cast<uint16_t>(stored.text.size());
        v.blob.pbVal = reinterpret_cast<uint8_t*>(&stored.text[0]);
        break;
    default: break;
    }
    return v;
}

// What a setting-changed hook saw, copied while the record was valid.
struct Change {
    std::thread::id thread;
    ContactHandle contact;
    std::string module;
    std::string setting;
    std::string value;
    std::string stored;  // what a read from inside the hook found
};
// Guards changes, since hooks run on whichever thread writes. The tests read the vector without
// it, but only after the write has returned or the writing thread has been joined.
std::mutex changesMutex;
std::vector<Change> changes;
// Atomic because several writers raise it at once in the concurrent test.
std::atomic<int> changeCount{0};
// Has no lock: the one test that hooks onContactAdded adds its contacts from a single thread.
std::vector<ContactHandle> added;

// Copies all it needs out of the record, then reads the same setting back from inside the hook.
// The stored field starts as deleted and keeps that when the read finds nothing, which is what a
// deletion should show.
int HOSTAPI onSettingChanged(WParam w, LParam l)
{
    const auto* record = reinterpret_cast<const SettingWrite*>(l);
    Change change{std::this_thread::get_id(), reinterpret_cast<ContactHandle>(w), record->module, record->setting,
                  shown(record->value), "deleted"};
    // Hooks read the database back; that only works once the value is in and the lock let go.
    StoredValue now;
    if (SimHost::instance().database.read(change.contact, change.module, change.setting, now)) change.stored = shown(now);
    // Taken only after the database read, so this lock is never held while calling into the host.
    std::lock_guard<std::mutex> guard(changesMutex);
    changes.push_back(change);
    return 0;
}

// The comma expression counts the call and still returns 0, as the other hooks do.
int HOSTAPI countSettingChanged(WParam, LParam) { return ++changeCount, 0; }

int HOSTAPI onContactAdded(WParam w, LParam)
{
    added.push_back(reinterpret_cast<ContactHandle>(w));
    return 0;
}

// Wraps the database services in small helpers and checks after each test that the number of live
// memory blocks is back where it began. A test that calls a read service directly must therefore
// free the record itself.
class SimDatabase : public HostFixture {
protected:
    size_t blocksBefore = 0;

    void SetUp() override
    {
        HostFixture::SetUp();
        changes.clear();
        changeCount = 0;
        added.clear();
        // Taken once the host is set up, so the host's own blocks are part of the baseline and
        // only what the test leaves behind counts.
        blocksBefore = simmemory::liveBlocks();
    }

    void TearDown() override
    {
        // Compared before the base class tears the host down, so that nothing released there can
        // disturb the count.
        EXPECT_EQ(simmemory::liveBlocks(), blocksBefore) << "every block handed out was given back";
        HostFixture::TearDown();
    }

    // Takes the value as a copy because recordOf needs a modifiable object to point into; the copy
    // lives until the service has returned. The answer is 0 when the value was stored and
    // something else when it was refused.
    intptr_t write(ContactHandle contact, const char* module, const char* setting, StoredValue value)
    {
        SettingWrite record{module, setting, recordOf(value)};
        return host.services.call("DB/Contact/WriteSetting", reinterpret_cast<WParam>(contact),
                                  reinterpret_cast<LParam>(&record));
    }

    // Answers 0 when a setting was deleted and something else when there was none.
    intptr_t remove(ContactHandle contact, const char* module, const char* setting)
    {
        SettingName name{module, setting};
        return host.services.call("DB/Contact/DeleteSetting", reinterpret_cast<WParam>(contact),
                                  reinterpret_cast<LParam>(&name));
    }

    // Reads through a service and gives the blocks back; "missing" when refused.
    std::string read(const char* service, ContactHandle contact, const char* module, const char* setting,
                     uint8_t wanted = 0)
    {
        SettingValue value{};
        // GetSettingStr takes the wanted text form from the type field, so it must be set before
        // the call; the service then overwrites it with the type it gives back.
        value.type = wanted;
        SettingRead request{module, setting, &value};
        if (host.services.call(service, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(&request)) != 0)
            return "missing";
        // The text has to be copied out before FreeVariant, which gives back the block it is read
        // from.
        std::string out = shown(value);
        EXPECT_EQ(host.services.call("DB/Contact/FreeVariant", 0, reinterpret_cast<LParam>(&value)), 0);
        return out;
    }

    std::string get(ContactHandle contact, const char* module, const char* setting)
    {
        return read("DB/Contact/GetSetting", contact, module, setting);
    }
};

// Numbers with their top bit set, a surrogate pair, bytes above 0x7F and empty values. The first
// blob gives its length because the literal would otherwise end at its leading zero byte. The
// empty wide text must stay last: EveryTypeReadsBackAsWritten expects it to be the value left over
// after its loop.
const StoredValue everyType[] = {
    StoredValue::byte(0xAB),
    StoredValue::word(0xBEEF),
    StoredValue::dword(0xDEADBEEF),
    StoredValue::wideText(u"Gr\u00FC\u00DF \U0001F600"),
    StoredValue::utf8Text("Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80"),
    StoredValue::ansiText("Caf\xE9 \x80"),
    StoredValue::blob(std::string("\x00\x01\xFF\x00", 4)),
    StoredValue::blob(""),
    StoredValue::wideText(u""),
};

TEST_F(SimDatabase, EveryTypeReadsBackAsWritten)
{
    ContactHandle alice = addContact("alice", "ICQ");
    // The null handle stands for settings that belong to no contact, and these must behave just
    // like a contact's.
    for (ContactHandle contact : {alice, ContactHandle{nullptr}}) {
        for (const StoredValue& value : everyType) {
            SCOPED_TRACE(shown(value) + " for " + host.nameOf(contact));
            ASSERT_EQ(write(contact, "Test", "Value", value), 0);
            EXPECT_EQ(get(contact, "Test", "Value"), shown(value));
            // Asked for in the type it already has, so GetSettingStr has nothing to convert.
            EXPECT_EQ(read("DB/Contact/GetSettingStr", contact, "Test", "Value", value.type), shown(value));
        }
    }
    EXPECT_EQ(write(alice, "Test", "Other", StoredValue::byte(1)), 0);
    EXPECT_EQ(get(alice, "Test", "Value"), shown(StoredValue::wideText(u""))) << "settings are apart";
    // Module and setting names are matched by case, so test is not Test and value is not Value.
    EXPECT_EQ(get(alice, "test", "Value"), "missing");
    EXPECT_EQ(get(alice, "Test", "value"), "missing");
    EXPECT_EQ(get(addContact("bob", "ICQ"), "Test", "Value"), "missing") << "contacts are apart";
}

TEST_F(SimDatabase, TextsComeInTheFormAskedForAndOtherValuesAsStored)
{
    ContactHandle alice = addContact("alice", "ICQ");
    struct Case {
        const char* name;
        StoredValue stored;
        uint8_t wanted;
        StoredValue expected;
    };
    // What ANSI cannot hold becomes a question mark. From wide text this goes by unit: the emoji's
    // two surrogates and the one Chinese character give three marks. From UTF-8 the emoji's four
    // bytes give only one. The literal with the three marks is split because two question marks
    // and an exclamation mark in a row form a trigraph.
    const Case cases[] = {
        {"wide to UTF-8", StoredValue::wideText(u"\u00E9\u20AC\U0001F600"), SETTING_UTF8,
         StoredValue::utf8Text("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")},
        {"wide to ANSI", StoredValue::wideText(u"\u00E9\u20AC\U0001F600\u4E2D!"), SETTING_ANSI,
         StoredValue::ansiText("\xE9\x80?" "?!")},
        {"UTF-8 to wide", StoredValue::utf8Text("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), SETTING_WIDE,
         StoredValue::wideText(u"\u00E9\u20AC\U0001F600")},
        {"UTF-8 to ANSI", StoredValue::utf8Text("\xE2\x80\x9Cq\xE2\x80\x9D \xF0\x9F\x98\x80"), SETTING_ANSI,
         StoredValue::ansiText("\x93q\x94 ?")},
        {"ANSI to wide", StoredValue::ansiText("\x80\x93\xE9\x9F"), SETTING_WIDE,
         StoredValue::wideText(u"\u20AC\u201C\u00E9\u0178")},
        {"ANSI to UTF-8", StoredValue::ansiText("\x80\xE9"), SETTING_UTF8, StoredValue::utf8Text("\xE2\x82\xAC\xC3\xA9")},
        {"dword asked as text", StoredValue::dword(40072), SETTING_WIDE, StoredValue::dword(40072)},
        {"byte asked as text", StoredValue::byte(7), SETTING_ANSI, StoredValue::byte(7)},
        {"blob asked as text", StoredValue::blob("\x01\x02"), SETTING_UTF8, StoredValue::blob("\x01\x02")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(write(alice, "Test", "Value", c.stored), 0);
        EXPECT_EQ(read("DB/Contact/GetSettingStr", alice, "Test", "Value", c.wanted), shown(c.expected));
        // Reading in another form must not rewrite the setting; a converted value stored back
        // would show here.
        EXPECT_EQ(get(alice, "Test", "Value"), shown(c.stored)) << "GetSetting gives the stored form";
    }
}

TEST_F(SimDatabase, FreeVariantGivesBackEveryBlockOnce)
{
    ContactHandle alice = addContact("alice", "ICQ");
    // Compared again at the end, so neither the first nor the second free of a record may raise
    // this count.
    const size_t foreign = simmemory::foreignFrees();
    for (const StoredValue& stored : everyType) {
        SCOPED_TRACE(shown(stored));
        write(alice, "Test", "Value", stored);
        // All three text forms are asked of each value, numbers and blobs included, so converted
        // texts and values handed out as stored go through the same freeing.
        for (uint8_t wanted : {SETTING_WIDE, SETTING_UTF8, SETTING_ANSI}) {
            SettingValue value{};
            value.type = wanted;
            SettingRead request{"Test", "Value", &value};
            ASSERT_EQ(host.services.call("DB/Contact/GetSettingStr", reinterpret_cast<WParam>(alice),
                                         reinterpret_cast<LParam>(&request)),
                      0);
            EXPECT_EQ(host.services.call("DB/Contact/FreeVariant", 0, reinterpret_cast<LParam>(&value)), 0);
            // Checked after each free and not only in TearDown, so that a leak is reported with
            // the value that caused it.
            EXPECT_EQ(simmemory::liveBlocks(), blocksBefore);
            EXPECT_EQ(host.services.call("DB/Contact/FreeVariant", 0, reinterpret_cast<LParam>(&value)), 0)
                << "a freed record can be freed again";
        }
    }
    EXPECT_EQ(simmemory::foreignFrees(), foreign);
    // Without a record there is nothing to free, and the service answers with something other than
    // 0.
    EXPECT_NE(host.services.call("DB/Contact/FreeVariant", 0, 0), 0);
}

TEST_F(SimDatabase, ReadsOfWhatIsNotThereHandOutNothing)
{
    ContactHandle alice = addContact("alice", "ICQ");
    // Only one contact exists here, so 99 is no contact's handle.
    ContactHandle unknown = reinterpret_cast<ContactHandle>(uintptr_t{99});
    for (const char* service : {"DB/Contact/GetSetting", "DB/Contact/GetSettingStr"}) {
        SCOPED_TRACE(service);
        EXPECT_EQ(read(service, alice, "Test", "Missing", SETTING_WIDE), "missing");
        EXPECT_EQ(read(service, unknown, "Test", "Missing", SETTING_WIDE), "missing");
        EXPECT_NE(host.services.call(service, reinterpret_cast<WParam>(alice), 0), 0) << "no request";
    }
}

TEST_F(SimDatabase, EveryWriteAndDeleteRaisesSettingChangedWithTheValue)
{
    ContactHandle alice = addContact("alice", "ICQ");
    // Hooked after the contact is added, and changes is cleared in each round, so the size of 1
    // counts this write alone.
    host.services.hook("DB/Contact/SettingChanged", onSettingChanged);
    for (const StoredValue& value : everyType) {
        SCOPED_TRACE(shown(value));
        changes.clear();
        ASSERT_EQ(write(alice, "ICQ", "Nick", value), 0);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].contact, alice);
        EXPECT_EQ(changes[0].module, "ICQ");
        EXPECT_EQ(changes[0].setting, "Nick");
        EXPECT_EQ(changes[0].value, shown(value));
        EXPECT_EQ(changes[0].stored, shown(value)) << "raised after the value is stored";
    }

    changes.clear();
    ASSERT_EQ(remove(alice, "ICQ", "Nick"), 0);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].module, "ICQ");
    EXPECT_EQ(changes[0].setting, "Nick");
    EXPECT_EQ(changes[0].value, "deleted") << "a deletion carries type 0";
    EXPECT_EQ(changes[0].stored, "deleted");
    EXPECT_EQ(get(alice, "ICQ", "Nick"), "missing");

    changes.clear();
    EXPECT_NE(remove(alice, "ICQ", "Nick"), 0) << "nothing left to delete";
    // Goes to the database object and not through the service. Because changes was cleared before
    // the refused delete, the single entry also proves that the delete raised nothing.
    EXPECT_TRUE(host.database.write(nullptr, "Kestrine", "Flag", StoredValue::byte(1)));
    ASSERT_EQ(changes.size(), 1u) << "a refused delete raises nothing; a direct write raises too";
    EXPECT_EQ(changes[0].contact, nullptr);
    EXPECT_EQ(changes[0].value, "byte 1");
}

TEST_F(SimDatabase, SettingChangedRunsOnTheWritingThread)
{
    ContactHandle alice = addContact("alice", "ICQ");
    host.services.hook("DB/Contact/SettingChanged", onSettingChanged);
    std::thread::id writer;
    std::thread thread([&] {
        writer = std::this_thread::get_id();
        write(alice, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
        remove(alice, "ICQ", "Status");
    });
    // Joining first makes both the writer's id and the changes it logged visible to this thread.
    thread.join();
    ASSERT_EQ(changes.size(), 2u);
    for (const Change& change : changes) EXPECT_EQ(change.thread, writer);
}

TEST_F(SimDatabase, WritesForAnUnknownContactAreRefused)
{
    ContactHandle alice = addContact("alice", "ICQ");
    host.services.hook("DB/Contact/SettingChanged", onSettingChanged);
    // Alice is the only contact, so the handle value next to hers belongs to nobody.
    ContactHandle unknown = reinterpret_cast<ContactHandle>(reinterpret_cast<uintptr_t>(alice) + 1);
    EXPECT_NE(write(unknown, "ICQ", "Nick", StoredValue::wideText(u"x")), 0);
    EXPECT_FALSE(host.database.write(unknown, "ICQ", "Nick", StoredValue::byte(1)));
    EXPECT_EQ(get(unknown, "ICQ", "Nick"), "missing");
    EXPECT_TRUE(changes.empty());

    SettingValue broken{};
    broken.type = SETTING_WIDE;  // and no text
    SettingWrite record{"ICQ", "Nick", broken};
    EXPECT_NE(host.services.call("DB/Contact/WriteSetting", reinterpret_cast<WParam>(alice),
                                 reinterpret_cast<LParam>(&record)),
              0);
    // Deleted is a type that hooks see, not one that can be written: removing a setting has its
    // own service. The record still belongs to a known contact, so only the type can be the reason
    // for the refusal.
    record.value.type = SETTING_DELETED;
    EXPECT_NE(host.services.call("DB/Contact/WriteSetting", reinterpret_cast<WParam>(alice),
                                 reinterpret_cast<LParam>(&record)),
              0);
    EXPECT_TRUE(changes.empty());
}

TEST_F(SimDatabase, AddedContactsRaiseTheirEventAndEnumerateInOrder)
{
    EXPECT_EQ(host.services.call("DB/Contact/FindFirst", 0, 0), 0) << "an empty database";
    host.services.hook("DB/Contact/Added", onContactAdded);
    // The second argument says whether the added event is raised. Alice is added silently, so the
    // hook hears of bob and carol only, while the enumeration finds all three.
    ContactHandle alice = host.database.addContact({"alice", "ICQ"}, false);
    ContactHandle bob = host.database.addContact({"bob", "JABBER"}, true);
    ContactHandle carol = host.database.addContact({"carol", ""}, true);
    EXPECT_EQ(added, (std::vector<ContactHandle>{bob, carol}));

    std::vector<ContactHandle> found;
    // The limit of 10 ends the loop if FindNext should ever run in a circle; the test then fails
    // instead of hanging.
    for (intptr_t c = host.services.call("DB/Contact/FindFirst", 0, 0); c && found.size() < 10;
         c = host.services.call("DB/Contact/FindNext", static_cast<WParam>(c), 0))
        found.push_back(reinterpret_cast<ContactHandle>(c));
    EXPECT_EQ(found, (std::vector<ContactHandle>{alice, bob, carol}));
    EXPECT_EQ(host.database.findContact("bob"), bob);
    EXPECT_EQ(host.database.contactProtocol(bob), "JABBER");
    EXPECT_EQ(host.database.contactProtocolText(carol), nullptr) << "no protocol";
    EXPECT_EQ(host.services.call("DB/Contact/FindNext", reinterpret_cast<WParam>(uintptr_t{99}), 0), 0);
    EXPECT_EQ(host.database.findContact("dave"), nullptr);
    host.database.addContact({"bob", "ICQ"}, false);
    EXPECT_EQ(host.database.findContact("bob"), bob) << "a name given twice names its first contact";

    host.database.clear();
    EXPECT_EQ(host.database.findContact("bob"), nullptr) << "a cleared database knows no names";
    EXPECT_EQ(host.services.call("DB/Contact/FindFirst", 0, 0), 0);
    // A handle from before the clearing leads nowhere, so an enumeration that was under way ends
    // with 0.
    EXPECT_EQ(host.services.call("DB/Contact/FindNext", reinterpret_cast<WParam>(alice), 0), 0);
}

TEST_F(SimDatabase, ResidentValuesAreForgottenAndTheRestKept)
{
    ContactHandle alice = addContact("alice", "ICQ");
    // A resident key is the module and the setting joined by a slash. The WParam 1 marks the key
    // and 0 takes the mark away again, as the next call does for Gone.
    for (const char* key : {"Kestrine/Tick", "Kestrine/Gone", "Kestrine/Status"})
        EXPECT_EQ(host.services.call("DB/SetSettingResident", 1, reinterpret_cast<LParam>(key)), 0);
    EXPECT_EQ(host.services.call("DB/SetSettingResident", 0, reinterpret_cast<LParam>("Kestrine/Gone")), 0);
    // Tick was marked first but is listed last, so the keys come sorted by name and not in the
    // order of marking.
    EXPECT_EQ(host.database.residentKeys(), (std::vector<std::string>{"Kestrine/Status", "Kestrine/Tick"}));

    for (ContactHandle contact : {alice, ContactHandle{nullptr}}) {
        write(contact, "Kestrine", "Tick", StoredValue::dword(5));
        write(contact, "Kestrine", "Gone", StoredValue::dword(6));
        // Begins with the resident name Tick but is another key, so a match by prefix would
        // wrongly forget it.
        write(contact, "Kestrine", "TickCount", StoredValue::dword(7));
        write(contact, "ICQ", "Tick", StoredValue::dword(8));
    }
    write(nullptr, "Kestrine", "Status", StoredValue::word(STATUS_ONLINE));
    // Takes away the values of resident keys for contacts and for the null handle alike; the
    // checks below go through both.
    host.database.forgetResidentValues();

    for (ContactHandle contact : {alice, ContactHandle{nullptr}}) {
        SCOPED_TRACE(host.nameOf(contact));
        EXPECT_EQ(get(contact, "Kestrine", "Tick"), "missing");
        EXPECT_EQ(get(contact, "Kestrine", "Gone"), "dword 6") << "no longer resident";
        EXPECT_EQ(get(contact, "Kestrine", "TickCount"), "dword 7");
        EXPECT_EQ(get(contact, "ICQ", "Tick"), "dword 8") << "the key names its module";
    }
    EXPECT_EQ(get(nullptr, "Kestrine", "Status"), "missing");
}

TEST_F(SimDatabase, ConcurrentWritersReadersAndNewContactsStayConsistent)
{
    constexpr int writers = 4;
    constexpr int rounds = 200;
    std::vector<ContactHandle> contacts;
    // Each writer has a contact of its own. Nobody else writes there, so what it reads back must
    // be exactly what it has just written, however the threads interleave.
    for (int i = 0; i < writers; ++i) contacts.push_back(addContact("c" + std::to_string(i), "ICQ"));
    host.services.hook("DB/Contact/SettingChanged", countSettingChanged);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            for (int r = 0; r < rounds; ++r) {
                // The settings go round from S0 to S7. A value such as 200013 names writer 2 in
                // round 13, and as rounds stay below 100000 no two writers share a value.
                const std::string setting = "S" + std::to_string(r % 8);
                const uint32_t value = static_cast<uint32_t>(w * 100000 + r);
                write(contacts[w], "Test", setting.c_str(), StoredValue::dword(value));
                if (get(contacts[w], "Test", setting.c_str()) != "dword " + std::to_string(value)) ++mismatches;
                // All writers fight over this one setting, so its value cannot be foretold; it is
                // here to be replaced while the readers fetch it. The digit is made by adding w to
                // the character 0, which needs fewer than ten writers.
                write(nullptr, "Shared", "Last", StoredValue::wideText(u"from " + std::u16string(1, u'0' + w)));
            }
        });
    }
    for (int reader = 0; reader < 2; ++reader) {
        threads.emplace_back([&] {
            for (int r = 0; r < rounds; ++r) {
                // The text is ignored, as it depends on timing. What counts is that each read gets
                // a whole block and frees it, which TearDown's block count confirms.
                read("DB/Contact/GetSettingStr", nullptr, "Shared", "Last", SETTING_UTF8);
                // Walks the contacts while another thread adds more. Late contacts have no S0, so
                // missing is a normal answer here.
                for (intptr_t c = host.services.call("DB/Contact/FindFirst", 0, 0); c;
                     c = host.services.call("DB/Contact/FindNext", static_cast<WParam>(c), 0))
                    read("DB/Contact/GetSettingStr", reinterpret_cast<ContactHandle>(c), "Test", "S0", SETTING_ANSI);
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 50; ++i) host.database.addContact({"late" + std::to_string(i), "ICQ"}, true);
    });
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(mismatches.load(), 0);
    // Each round writes twice, once for the contact and once to the shared setting: 4 * 200 * 2
    // makes 1600 events. Contacts added late write no setting and add nothing to this.
    EXPECT_EQ(changeCount.load(), writers * rounds * 2);
    EXPECT_EQ(host.database.contacts().size(), static_cast<size_t>(writers + 50));
    // The last round is 199, and 199 % 8 is 7, so S7 holds each writer's final value, for example
    // 300199 for writer 3. Changing the number of rounds may move the final value to another
    // setting.
    for (int w = 0; w < writers; ++w)
        EXPECT_EQ(get(contacts[w], "Test", "S7"), "dword " + std::to_string(w * 100000 + rounds - 1));
}

}  // namespace
