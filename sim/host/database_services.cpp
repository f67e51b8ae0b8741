// The host's database services, on top of the simulated database.
#include "host/host_clock.h"
#include "host/host_names.h"
#include "host/memory.h"
#include "host/sim_host.h"
#include "host/utc_calendar.h"
#include "text_convert.h"

#include <cstring>
#include <ctime>

namespace {

// Offers the database to plug-ins as named services whose integer parameters are cast back to
// contact handles and record pointers. Reads copy the stored value into the caller's record, with
// new memory blocks for texts and blobs, and freeVariant gives those blocks back. Writes and
// deletes are noted through host.record before they reach the database, and so before the event
// they cause. Services that report an outcome return 0 for success and 1 for a bad record or a
// refusal, while the two that walk the contacts return a handle.
ContactHandle contactOf(WParam wParam) { return reinterpret_cast<ContactHandle>(wParam); }

// Texts are handed over in the form asked for; numbers and blobs as stored.
StoredValue convertedForRead(const StoredValue& stored, uint8_t wanted)
{
    bool storedIsText = stored.type == SETTING_WIDE || stored.type == SETTING_UTF8 || stored.type == SETTING_ANSI;
    bool wantedIsText = wanted == SETTING_WIDE || wanted == SETTING_UTF8 || wanted == SETTING_ANSI;
    // A stored byte asked for as wide text comes back as a byte, so the caller has to look at the
    // type it gets and not assume the one it wanted.
    if (!storedIsText || !wantedIsText || stored.type == wanted) return stored;
    // UTF-16 is the form in the middle: ANSI asked for as UTF-8 is first widened here and then
    // encoded below.
    std::u16string wide = stored.type == SETTING_WIDE  ? stored.wide
                          : stored.type == SETTING_UTF8 ? simUtf8ToUtf16(stored.text)
                                                        : simAnsiToWide(stored.text);
    if (wanted == SETTING_WIDE) return StoredValue::wideText(wide);
    if (wanted == SETTING_UTF8) return StoredValue::utf8Text(simUtf16ToUtf8(wide));
    return StoredValue::ansiText(simWideToAnsi(wide));
}

intptr_t readSetting(SimHost& host, WParam wParam, LParam lParam, bool asString)
{
    auto* read = reinterpret_cast<SettingRead*>(lParam);
    if (!read || !read->module || !read->setting || !read->value) return 1;
    StoredValue stored;
    if (!host.database.read(contactOf(wParam), read->module, read->setting, stored)) return 1;
    // For a string read, value->type holds the form the caller wants. convertedForRead gets it
    // before fillSettingValue clears the record and puts the type of the result there.
    fillSettingValue(asString ? convertedForRead(stored, read->value->type) : stored, *read->value);
    return 0;
}

intptr_t freeVariant(LParam lParam)
{
    auto* value = reinterpret_cast<SettingValue*>(lParam);
    if (!value) return 1;
    switch (value->type) {
    case SETTING_WIDE: simmemory::release(value->pwszVal); break;
    case SETTING_UTF8:
    case SETTING_ANSI: simmemory::release(value->pszVal); break;
    case SETTING_BLOB: simmemory::release(value->blob.pbVal); break;
    default: break;
    }
    // Once zeroed, the record holds no text or blob type and no pointer, so freeing it a second
    // time releases nothing.
    std::memset(value, 0, sizeof *value);
    return 0;
}

intptr_t writeSetting(SimHost& host, WParam wParam, LParam lParam)
{
    auto* write = reinterpret_cast<SettingWrite*>(lParam);
    StoredValue value;
    if (!write || !write->module || !write->setting || !storedFromSettingValue(write->value, value)) return 1;
    // The entry is made before the database checks the contact, so a write refused for an unknown
    // contact is recorded as well.
    host.record("db-write", {{"contact", host.nameOf(contactOf(wParam))},
                             {"module", write->module},
                             {"setting", write->setting},
                             {"value", describeStoredValue(value)}});
    return host.database.write(contactOf(wParam), write->module, write->setting, value) ? 0 : 1;
}

intptr_t deleteSetting(SimHost& host, WParam wParam, LParam lParam)
{
    auto* name = reinterpret_cast<SettingName*>(lParam);
    if (!name || !name->module || !name->setting) return 1;
    // A deletion that finds nothing is recorded too, although the service then returns 1.
    host.record("db-delete",
                {{"contact", host.nameOf(contactOf(wParam))}, {"module", name->module}, {"setting", name->setting}});
    return host.database.remove(contactOf(wParam), name->module, name->setting) ? 0 : 1;
}

intptr_t setResident(SimHost& host, WParam wParam, LParam lParam)
{
    // The key is a single text of the form "module/setting", which is how the database compares
    // it.
    const char* key = reinterpret_cast<const char*>(lParam);
    if (!key) return 1;
    host.record("resident", {{"key", key}, {"on", wParam ? "yes" : "no"}});
    host.database.setResident(key, wParam != 0);
    return 0;
}

intptr_t findContact(SimHost& host, ContactHandle after)
{
    return reinterpret_cast<intptr_t>(host.database.nextContact(after));
}

// "DB/Time/TimestampToStringT": the record holds a wide format, the
// destination and its size. "d" is the date, "s" the time and "t" the time
// without seconds, in UTC.
intptr_t timestampToString(WParam wParam, LParam lParam)
{
    auto* record = reinterpret_cast<TimestampRecord*>(lParam);
    if (!record || !record->out || record->size <= 0) return 1;
    std::time_t when = static_cast<std::time_t>(wParam);
    std::tm parts{};
    utcCalendar(when, parts);
    std::string text;
    char piece[32];
    // A null format gives the date, a space and the time. For 1767603600 the format "d t" gives
    // "05.01.2026 09:00".
    for (const char16_t* f = record->format ? record->format : u"d s"; *f; ++f) {
        if (*f == u'd') {
            std::strftime(piece, sizeof piece, "%d.%m.%Y", &parts);
            text += piece;
        } else if (*f == u's') {
            std::strftime(piece, sizeof piece, "%H:%M:%S", &parts);
            text += piece;
        } else if (*f == u't') {
            std::strftime(piece, sizeof piece, "%H:%M", &parts);
            text += piece;
        } else {
            // Other characters are copied as they are. Those outside ASCII become a question mark,
            // because a single narrow char could not hold them as valid UTF-8 for the conversion
            // below.
            text += static_cast<char>(*f < 0x80 ? *f : '?');
        }
    }
    std::u16string wide = simUtf8ToUtf16(text);
    // The size counts UTF-16 units including the terminator: with size 6, "05.01.2026" is cut to
    // "05.01" and the terminator takes the sixth unit.
    size_t n = std::min(wide.size(), static_cast<size_t>(record->size - 1));
    std::memcpy(record->out, wide.data(), n * sizeof(char16_t));
    record->out[n] = 0;
    return 0;
}

}  // namespace

void installDatabaseServices(SimHost& host)
{
    ServiceRegistry& s = host.services;
    SimHost* h = &host;
    s.create(hostnames::DB_GET_SETTING, [h](WParam w, LParam l) { return readSetting(*h, w, l, false); });
    s.create(hostnames::DB_GET_SETTING_STR, [h](WParam w, LParam l) { return readSetting(*h, w, l, true); });
    s.create(hostnames::DB_FREE_VARIANT, [](WParam, LParam l) { return freeVariant(l); });
    s.create(hostnames::DB_WRITE_SETTING, [h](WParam w, LParam l) { return writeSetting(*h, w, l); });
    s.create(hostnames::DB_DELETE_SETTING, [h](WParam w, LParam l) { return deleteSetting(*h, w, l); });
    s.create(hostnames::DB_SET_RESIDENT, [h](WParam w, LParam l) { return setResident(*h, w, l); });
    // Starting from null yields the first contact; the caller then passes each result to the
    // find-next service until it gets 0.
    s.create(hostnames::DB_FIND_FIRST, [h](WParam, LParam) { return findContact(*h, nullptr); });
    s.create(hostnames::DB_FIND_NEXT, [h](WParam w, LParam) { return findContact(*h, contactOf(w)); });
    s.create(hostnames::DB_GET_PROFILE_PATH, [h](WParam w, LParam l) -> intptr_t {
        char* out = reinterpret_cast<char*>(l);
        if (!out || w == 0) return 1;
        // w is the size of the buffer in bytes; snprintf cuts a longer path to fit and still
        // terminates it, which is why a size of 0 is refused above.
        std::snprintf(out, w, "%s", h->profilePath().c_str());
        return 0;
    });
    s.create(hostnames::DB_TIMESTAMP_TO_STRING, timestampToString);
}
