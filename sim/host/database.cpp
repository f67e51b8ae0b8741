// The simulated contact database.
#include "host/database.h"

#include "host/host_names.h"
#include "host/memory.h"
#include "text_convert.h"

#include <cstring>

// Keeps contacts and typed settings in memory behind one mutex, and converts values between the
// stored form and the host's records. A contact's handle is its position in contacts_ plus one,
// and settings sit in one ordered map keyed by handle, module and setting name, with handle 0 for
// the null contact. write and remove change the map under the lock, let it go and only then raise
// their event, so a handler can call back into the database. The free functions at the end work on
// the values they are given and take no lock.
StoredValue StoredValue::byte(uint8_t v) { StoredValue s; s.type = SETTING_BYTE; s.number = v; return s; }
StoredValue StoredValue::word(uint16_t v) { StoredValue s; s.type = SETTING_WORD; s.number = v; return s; }
StoredValue StoredValue::dword(uint32_t v) { StoredValue s; s.type = SETTING_DWORD; s.number = v; return s; }
StoredValue StoredValue::wideText(std::u16string v) { StoredValue s; s.type = SETTING_WIDE; s.wide = std::move(v); return s; }
StoredValue StoredValue::utf8Text(std::string v) { StoredValue s; s.type = SETTING_UTF8; s.text = std::move(v); return s; }
StoredValue StoredValue::ansiText(std::string v) { StoredValue s; s.type = SETTING_ANSI; s.text = std::move(v); return s; }
StoredValue StoredValue::blob(std::string bytes) { StoredValue s; s.type = SETTING_BLOB; s.text = std::move(bytes); return s; }

namespace {

uintptr_t handleIndex(ContactHandle contact) { return reinterpret_cast<uintptr_t>(contact); }

// The record handed to the setting-changed event points into `stored`.
SettingWrite eventRecord(const std::string& module, const std::string& setting, const StoredValue& stored)
{
    SettingWrite record;
    std::memset(&record, 0, sizeof record);
    // The record borrows both names as well as the value's text, so they must all outlive the
    // event call; a handler that wants to keep one has to copy it.
    record.module = module.c_str();
    record.setting = setting.c_str();
    record.value.type = stored.type;
    switch (stored.type) {
    case SETTING_BYTE: record.value.bVal = static_cast<uint8_t>(stored.number); break;
    case SETTING_WORD: record.value.wVal = static_cast<uint16_t>(stored.number); break;
    case SETTING_DWORD: record.value.dVal = stored.number; break;
    case SETTING_WIDE: record.value.pwszVal = const_cast<char16_t*>(stored.wide.c_str()); break;
    case SETTING_UTF8:
    case SETTING_ANSI: record.value.pszVal = const_cast<char*>(stored.text.c_str()); break;
    case SETTING_BLOB:
        record.value.blob.cpbVal = static_cast<uint16_t>(stored.text.size());
        record.value.blob.pbVal = reinterpret_cast<uint8_t*>(const_cast<char*>(stored.text.data()));
        break;
    default: break;
    }
    return record;
}

}  // namespace

void Database::setEventRaiser(EventRaiser raiser)
{
    std::lock_guard<std::mutex> guard(mutex_);
    raiser_ = std::move(raiser);
}

void Database::raise(const char* event, WParam wParam, LParam lParam) const
{
    // The raiser is copied under the lock and called without it: mutex_ is not recursive, so a
    // handler that reads or writes the database would otherwise deadlock. A raiser that is
    // replaced in between may still get this one call.
    EventRaiser raiser;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        raiser = raiser_;
    }
    if (raiser) raiser(event, wParam, lParam);
}

void Database::clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // With the raiser gone no event goes out until setEventRaiser is called again. Handles start
    // again at 1 as well, so one kept from before the clear may later name a different contact.
    raiser_ = nullptr;
    contacts_.clear();
    byName_.clear();
    values_.clear();
    resident_.clear();
}

ContactHandle Database::addContact(const ContactRecord& record, bool raiseEvent)
{
    ContactHandle contact;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        contacts_.push_back(record);
        // emplace leaves an existing entry alone, so of two contacts with the same name
        // findContact keeps returning the first. The size is taken after the push: the first
        // contact gets 1, which leaves 0 for the null contact.
        byName_.emplace(record.name, contacts_.size());
        contact = reinterpret_cast<ContactHandle>(static_cast<uintptr_t>(contacts_.size()));
    }
    if (raiseEvent) raise(hostnames::EV_CONTACT_ADDED, reinterpret_cast<WParam>(contact), 0);
    return contact;
}

ContactHandle Database::findContact(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : reinterpret_cast<ContactHandle>(found->second);
}

std::string Database::contactName(ContactHandle contact) const
{
    // Null has to be answered first, as handle 0 would make the index - 1 below wrap around.
    if (!contact) return "null";
    std::lock_guard<std::mutex> guard(mutex_);
    uintptr_t index = handleIndex(contact);
    return index <= contacts_.size() ? contacts_[index - 1].name : "unknown";
}

std::string Database::contactProtocol(ContactHandle contact) const
{
    const char* text = contactProtocolText(contact);
    return text ? text : "";
}

const char* Database::contactProtocolText(ContactHandle contact) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    uintptr_t index = handleIndex(contact);
    if (!contact || index > contacts_.size() || contacts_[index - 1].protocol.empty()) return nullptr;
    // The pointer outlives the lock because contacts are only appended and a deque's push_back
    // moves no element; clear() ends its life.
    return contacts_[index - 1].protocol.c_str();
}

std::vector<ContactHandle> Database::contacts() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<ContactHandle> out;
    for (size_t i = 1; i <= contacts_.size(); ++i) out.push_back(reinterpret_cast<ContactHandle>(i));
    return out;
}

ContactHandle Database::nextContact(ContactHandle after) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Handles are 1 to the count, in database order; an address that is no
    // contact has no next one.
    const uintptr_t handle = handleIndex(after);
    // With 3 contacts, null leads to 1, 2 leads to 3, and 3 gives null because 4 is past the
    // count. This test also keeps handle + 1 from wrapping to 0 for the largest address.
    if (handle > contacts_.size()) return nullptr;
    return handle + 1 <= contacts_.size() ? reinterpret_cast<ContactHandle>(handle + 1) : nullptr;
}

bool Database::isContact(ContactHandle contact) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Null is 0 and so passes even in an empty database, which is what lets write store settings
    // that belong to no contact.
    return handleIndex(contact) <= contacts_.size();
}

bool Database::write(ContactHandle contact, const std::string& module, const std::string& setting,
                     const StoredValue& value)
{
    // SETTING_DELETED marks a removal in the event, so no value may be stored under it. isContact
    // locks the mutex itself and must therefore run before the guard below is taken.
    if (!isContact(contact) || value.type == SETTING_DELETED) return false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        values_[Key(handleIndex(contact), module, setting)] = value;
    }
    // The record points into the caller's value rather than the copy in the map, so another thread
    // that overwrites or deletes the setting during the event does not pull the text away from the
    // handlers.
    SettingWrite record = eventRecord(module, setting, value);
    raise(hostnames::EV_SETTING_CHANGED, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(&record));
    return true;
}

bool Database::remove(ContactHandle contact, const std::string& module, const std::string& setting)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // An unknown contact needs no check of its own: write stores nothing under such a handle,
        // so there is nothing to erase, and no event is raised.
        if (!values_.erase(Key(handleIndex(contact), module, setting))) return false;
    }
    // A fresh StoredValue has the type SETTING_DELETED, by which handlers tell a deletion from a
    // write.
    StoredValue deleted;
    SettingWrite record = eventRecord(module, setting, deleted);
    raise(hostnames::EV_SETTING_CHANGED, reinterpret_cast<WParam>(contact), reinterpret_cast<LParam>(&record));
    return true;
}

bool Database::read(ContactHandle contact, const std::string& module, const std::string& setting,
                    StoredValue& out) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = values_.find(Key(handleIndex(contact), module, setting));
    if (found == values_.end()) return false;
    // The value is copied out under the lock, so later writes do not affect it; when nothing is
    // found, out keeps what it held.
    out = found->second;
    return true;
}

std::vector<std::pair<std::string, StoredValue>> Database::settings(ContactHandle contact,
                                                                    const std::string& module) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<std::pair<std::string, StoredValue>> out;
    // This walks the whole map, so its cost grows with the settings of all contacts. The keys are
    // ordered by handle, module and then name, which is why the matches come out sorted by name.
    for (const auto& item : values_)
        if (std::get<0>(item.first) == handleIndex(contact) && std::get<1>(item.first) == module)
            out.emplace_back(std::get<2>(item.first), item.second);
    return out;
}

void Database::setResident(const std::string& moduleSlashSetting, bool resident)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (!resident) {
        resident_.erase(moduleSlashSetting);
        return;
    }
    // A resident setting lives in memory only: what the profile holds under
    // that name from an earlier run is not seen any more.
    if (resident_.insert(moduleSlashSetting).second) {
        // Only the first marking erases, so marking a resident setting again keeps a value written
        // since. The key "Mod/Name" matches module "Mod" and setting "Name" for every contact, and
        // no event is raised for the values that go.
        for (auto it = values_.begin(); it != values_.end();) {
            if (std::get<1>(it->first) + "/" + std::get<2>(it->first) == moduleSlashSetting) it = values_.erase(it);
            else ++it;
        }
    }
}

bool Database::isResident(const std::string& moduleSlashSetting) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return resident_.count(moduleSlashSetting) != 0;
}

std::vector<std::string> Database::residentKeys() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return std::vector<std::string>(resident_.begin(), resident_.end());
}

void Database::forgetResidentValues()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The marks in resident_ stay, so a value written after this call is resident too. Unlike
    // remove, this raises no event.
    for (auto it = values_.begin(); it != values_.end();) {
        if (resident_.count(std::get<1>(it->first) + "/" + std::get<2>(it->first))) it = values_.erase(it);
        else ++it;
    }
}

void fillSettingValue(const StoredValue& stored, SettingValue& out)
{
    // Clearing overwrites any pointer the record still holds without freeing it, so a record that
    // is used again must be freed first. It also wipes the type the caller had put there.
    std::memset(&out, 0, sizeof out);
    out.type = stored.type;
    switch (stored.type) {
    case SETTING_BYTE: out.bVal = static_cast<uint8_t>(stored.number); break;
    case SETTING_WORD: out.wVal = static_cast<uint16_t>(stored.number); break;
    case SETTING_DWORD: out.dVal = stored.number; break;
    case SETTING_WIDE: out.pwszVal = simmemory::duplicate(stored.wide); break;
    case SETTING_UTF8:
    case SETTING_ANSI: out.pszVal = simmemory::duplicate(stored.text); break;
    case SETTING_BLOB:
        out.blob.cpbVal = static_cast<uint16_t>(stored.text.size());
        out.blob.pbVal = static_cast<uint8_t*>(simmemory::allocate(stored.text.size()));
        if (out.blob.pbVal) std::memcpy(out.blob.pbVal, stored.text.data(), stored.text.size());
        break;
    default: break;
    }
}

bool storedFromSettingValue(const SettingValue& in, StoredValue& out)
{
    switch (in.type) {
    case SETTING_BYTE: out = StoredValue::byte(in.bVal); return true;
    case SETTING_WORD: out = StoredValue::word(in.wVal); return true;
    case SETTING_DWORD: out = StoredValue::dword(in.dVal); return true;
    case SETTING_WIDE:
        // A null text is refused, while an empty one is stored as a text of length 0.
        if (!in.pwszVal) return false;
        out = StoredValue::wideText(std::u16string(in.pwszVal, simWideLength(in.pwszVal)));
        return true;
    case SETTING_UTF8:
    case SETTING_ANSI:
        if (!in.pszVal) return false;
        out = in.type == SETTING_UTF8 ? StoredValue::utf8Text(in.pszVal) : StoredValue::ansiText(in.pszVal);
        return true;
    case SETTING_BLOB:
        // A null pointer passes only for a blob of length 0.
        if (!in.blob.pbVal && in.blob.cpbVal) return false;
        out = StoredValue::blob(std::string(reinterpret_cast<const char*>(in.blob.pbVal), in.blob.cpbVal));
        return true;
    // SETTING_DELETED ends up here too, so a deletion cannot be written as a value.
    default: return false;
    }
}

std::string describeStoredValue(const StoredValue& value)
{
    switch (value.type) {
    case SETTING_BYTE: return "byte " + std::to_string(value.number);
    case SETTING_WORD: return "word " + std::to_string(value.number);
    case SETTING_DWORD: return "dword " + std::to_string(value.number);
    case SETTING_WIDE: return "wide " + simUtf16ToUtf8(value.wide);
    case SETTING_UTF8: return "utf8 " + value.text;
    // ANSI bytes go through UTF-16 so that the description is UTF-8 whatever the stored form; for
    // a blob only the size is given.
    case SETTING_ANSI: return "ansi " + simUtf16ToUtf8(simAnsiToWide(value.text));
    case SETTING_BLOB: return "blob " + std::to_string(value.text.size()) + " bytes";
    default: return "deleted";
    }
}
