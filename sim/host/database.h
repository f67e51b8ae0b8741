// The contact database of the simulated host: contacts, typed settings per
// contact and module, resident settings, and the events raised on every
// write, delete and added contact. Thread-safe; events are raised on the
// writing thread after the database's lock is let go.
#pragma once

#include "host/host_api.h"

#include <cstdint>
#include <functional>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

// One stored value; `text` holds UTF-8/ANSI bytes or the blob, `wide` the
// UTF-16 text of type 252.
struct StoredValue {
    uint8_t type = SETTING_DELETED;
    uint32_t number = 0;
    std::string text;
    std::u16string wide;

    static StoredValue byte(uint8_t v);
    static StoredValue word(uint16_t v);
    static StoredValue dword(uint32_t v);
    static StoredValue wideText(std::u16string v);
    static StoredValue utf8Text(std::string v);
    static StoredValue ansiText(std::string v);
    static StoredValue blob(std::string bytes);
};

struct ContactRecord {
    std::string name;      // the name a scenario or test refers to it by
    std::string protocol;  // empty: no protocol
};

class Database {
public:
    // Called with the event name, contact and record to raise the host's events.
    using EventRaiser = std::function<void(const char* event, WParam, LParam)>;
    void setEventRaiser(EventRaiser raiser);
    void clear();  // no contacts, no settings, no events raised

    // Adds a contact and raises "DB/Contact/Added" when `raiseEvent`.
    ContactHandle addContact(const ContactRecord& record, bool raiseEvent);
    ContactHandle findContact(const std::string& name) const;
    std::string contactName(ContactHandle contact) const;  // "null" for the null contact
    std::string contactProtocol(ContactHandle contact) const;
    // The protocol name as a text that lives as long as the database.
    const char* contactProtocolText(ContactHandle contact) const;
    std::vector<ContactHandle> contacts() const;  // in database order
    // The contact after `after` in database order (the first for null); null
    // after the last. Like findContact, it costs the same with 100 000
    // contacts as with 10, so large scenarios stay fast.
    ContactHandle nextContact(ContactHandle after) const;
    bool isContact(ContactHandle contact) const;  // null counts as one

    // Writes and raises "DB/Contact/SettingChanged". False for an unknown contact.
    bool write(ContactHandle contact, const std::string& module, const std::string& setting, const StoredValue& value);
    // Deletes and raises the event with type 0. False when there was nothing.
    bool remove(ContactHandle contact, const std::string& module, const std::string& setting);
    bool read(ContactHandle contact, const std::string& module, const std::string& setting, StoredValue& out) const;
    // Every setting of a contact and module, sorted by name.
    std::vector<std::pair<std::string, StoredValue>> settings(ContactHandle contact, const std::string& module) const;

    // Marking a setting resident hides the values it had from an earlier run.
    void setResident(const std::string& moduleSlashSetting, bool resident);
    bool isResident(const std::string& moduleSlashSetting) const;
    std::vector<std::string> residentKeys() const;
    // What the next start of the host would see: every resident value is gone.
    void forgetResidentValues();

private:
    using Key = std::tuple<uintptr_t, std::string, std::string>;
    void raise(const char* event, WParam wParam, LParam lParam) const;

    mutable std::mutex mutex_;
    EventRaiser raiser_;
    std::deque<ContactRecord> contacts_;  // handle i + 1; a deque keeps texts in place
    std::unordered_map<std::string, uintptr_t> byName_;  // each name's first handle
    std::map<Key, StoredValue> values_;
    std::set<std::string> resident_;
};

// Fills a host record from a stored value; texts and blobs are new blocks of
// the memory manager, given back through "DB/Contact/FreeVariant".
void fillSettingValue(const StoredValue& stored, SettingValue& out);
// A stored value from a host record, as written through "DB/Contact/WriteSetting".
bool storedFromSettingValue(const SettingValue& in, StoredValue& out);
// The value for a transcript: "byte 1", "wide \"text\"", ...
std::string describeStoredValue(const StoredValue& value);
