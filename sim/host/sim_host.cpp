// The simulated host: link table, configuration, and the plug-in's life.
#include "host/sim_host.h"

#include "host/host_clock.h"
#include "host/host_names.h"
#include "host/kept_texts.h"
#include "host/memory.h"
#include "text_convert.h"

#include <algorithm>
#include <cstdio>

namespace {

// Plays the host for a plug-in: it hands over a table of plain functions, drives loading, start
// and shutdown, and records what happens in a transcript. The table's functions reach the single
// SimHost through instance() and pass on to the service registry. A run begins with reset, which
// wipes the state and installs the host's services again; protocols and companions are added after
// it, then come load, modulesLoaded and shutdown. One mutex guards the host's tables and is
// released before plug-in code runs, because that code calls back into the host.
std::string hex(uintptr_t value)
{
    // Room enough: "0x", at most 16 digits and the terminator take 19 characters.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

HookHandle HOSTAPI linkHookEvent(const char* event, EventHookFn hook)
{
    SimHost& host = SimHost::instance();
    // Refused before anything is recorded, so a null argument leaves no trace in the transcript.
    if (!event || !hook) return nullptr;
    host.record("hook", {{"event", event}});
    return host.services.hook(event, hook);
}

int HOSTAPI linkUnhookEvent(HookHandle hook)
{
    SimHost& host = SimHost::instance();
    std::string event = host.services.unhook(hook);
    host.record("unhook", {{"event", event.empty() ? "(unknown handle)" : event}});
    // An empty event name is the registry's sign for an unknown handle; the plug-in sees it as 1,
    // success as 0.
    return event.empty() ? 1 : 0;
}

intptr_t HOSTAPI linkCallService(const char* service, WParam wParam, LParam lParam)
{
    // A null name gets the same answer as an unknown service, but does not reach the registry's
    // call count or watcher.
    if (!service) return HOST_SERVICE_NOT_FOUND;
    return SimHost::instance().services.call(service, wParam, lParam);
}

int HOSTAPI linkServiceExists(const char* service)
{
    return service && SimHost::instance().services.exists(service) ? 1 : 0;
}

ServiceHandle HOSTAPI linkCreateServiceParam(const char* service, ServiceParamFn fn, LParam extra)
{
    SimHost& host = SimHost::instance();
    if (!service || !fn) return nullptr;
    host.record("service-created", {{"name", service}, {"extra", std::to_string(extra)}});
    // The registry stores functions of two arguments, so `extra` is bound into the closure and
    // handed over as the third at each call.
    return host.services.create(service, [fn, extra](WParam w, LParam l) { return fn(w, l, extra); });
}

}  // namespace

SimHost& SimHost::instance()
{
    static SimHost host;
    return host;
}

SimHost::SimHost()
{
    // Filled once: reset leaves the table alone, and load gives the plug-in a pointer to it.
    link_.hookEvent = linkHookEvent;
    link_.unhookEvent = linkUnhookEvent;
    link_.callService = linkCallService;
    link_.serviceExists = linkServiceExists;
    link_.createServiceParam = linkCreateServiceParam;
}

void SimHost::reset(uint32_t startTick)
{
    joinThreads();
    simmemory::allowAllAllocations();
    hostclock::start(startTick);
    services.clear();
    database.clear();
    transcript.clear();
    transcript.setSink(nullptr);
    transcript.setClock([] { return hostclock::elapsedMs(); });
    translation.clear();
    exports_ = PluginExports();
    mainThread_.store(std::thread::id());
    forgetPopups();
    loaded_ = shutDown_ = modulesLoadedRaised_ = false;
    companions_ = CompanionSet();
    profilePath_ = DEFAULT_PROFILE_PATH;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        protocols_.clear();
        metaOf_.clear();
        subsOf_.clear();
        mostOnline_.clear();
        displayNames_.clear();
        menuItems_.clear();
        nextMenuHandle_ = 1;
        optionsPages_.clear();
        optionsDialog_ = 0;
        optionsOpenings_ = 0;
        disabledTemplates_.clear();
        failedServices_.clear();
    }
    databaseWatcher = nullptr;
    database.setEventRaiser([this](const char* event, WParam w, LParam l) {
        if (databaseWatcher) databaseWatcher(event, w, l);
        services.notify(event, w, l);
    });
    installDatabaseServices(*this);
    installProtocolServices(*this);
    installContactListServices(*this);
    installSystemServices(*this);
}

void SimHost::restart()
{
    if (loaded_ && !shutDown_) shutdown();
    joinThreads();
    services.clear();
    database.forgetResidentValues();
    exports_ = PluginExports();
    mainThread_.store(std::thread::id());
    forgetPopups();
    loaded_ = shutDown_ = modulesLoadedRaised_ = false;
    std::vector<SimProtocol> again;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (auto& p : protocols_) {
            p->status = STATUS_OFFLINE;  // a protocol connects only after the host has started
            again.push_back(*p);
        }
        menuItems_.clear();
        nextMenuHandle_ = 1;
        optionsPages_.clear();
        optionsDialog_ = 0;
        failedServices_.clear();
    }
    record("restart");
    installDatabaseServices(*this);
    installProtocolServices(*this);
    installContactListServices(*this);
    installSystemServices(*this);
    for (const SimProtocol& protocol : again) installProtocolOwnServices(*this, protocol);
    installCompanions(*this, companions_);
}

void SimHost::addProtocol(const SimProtocol& protocol)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Each protocol is held by pointer, so what protocol() has handed out stays valid while
        // the list grows, until the next reset.
        protocols_.push_back(std::make_unique<SimProtocol>(protocol));
    }
    // Outside the lock, which is only needed for the list.
    installProtocolOwnServices(*this, protocol);
}

SimProtocol* SimHost::protocol(const std::string& name)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto& p : protocols_)
        if (p->name == name) return p.get();
    return nullptr;
}

int SimHost::ownStatus(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& p : protocols_)
        if (p->name == name) return p->status;
    // An unknown protocol counts as offline.
    return STATUS_OFFLINE;
}

void SimHost::setOwnStatus(const std::string& name, int status)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto& p : protocols_)
        if (p->name == name) p->status = status;
}

std::vector<SimProtocol> SimHost::protocols() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<SimProtocol> out;
    for (const auto& p : protocols_) out.push_back(*p);
    return out;
}

const char* SimHost::protocolDisplayName(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The text belongs to the stored protocol and is not copied. An empty display name falls back
    // to the protocol's own name; an unknown protocol gives null.
    for (const auto& p : protocols_)
        if (p->name == name) return p->displayName.empty() ? p->name.c_str() : p->displayName.c_str();
    return nullptr;
}

void SimHost::setCompanions(const CompanionSet& companions)
{
    // A popup companion that goes closes its popups first, while the plug-in's
    // procedures can still reach its services to find and free their data.
    if (!companions.popupsWide && !companions.popupsNarrow) closeOpenPopups(*this);
    companions_ = companions;
    installCompanions(*this, companions);
}

void SimHost::addMetacontact(ContactHandle meta, const std::vector<ContactHandle>& subs, ContactHandle mostOnline)
{
    std::lock_guard<std::mutex> guard(mutex_);
    subsOf_[meta] = subs;
    // Both directions are stored, so that metaOf and subcontactCount each need a single lookup.
    for (ContactHandle sub : subs) metaOf_[sub] = meta;
    mostOnline_[meta] = mostOnline;
}

ContactHandle SimHost::metaOf(ContactHandle contact) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = metaOf_.find(contact);
    // Null for a contact that is no subcontact, which includes the metacontact itself.
    return found == metaOf_.end() ? nullptr : found->second;
}

ContactHandle SimHost::mostOnlineOf(ContactHandle meta) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = mostOnline_.find(meta);
    return found == mostOnline_.end() ? nullptr : found->second;
}

int SimHost::subcontactCount(ContactHandle contact) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = subsOf_.find(contact);
    // 0 also tells an ordinary contact from a metacontact with subcontacts.
    return found == subsOf_.end() ? 0 : static_cast<int>(found->second.size());
}

void SimHost::setDisplayName(ContactHandle contact, const std::string& utf8Name)
{
    std::lock_guard<std::mutex> guard(mutex_);
    displayNames_[contact] = {simUtf8ToUtf16(utf8Name), utf8Name.empty() ? nullptr : keptText(utf8Name, true),
                              utf8Name.empty() ? nullptr : keptText(utf8Name, false)};
}

std::string SimHost::displayName(ContactHandle contact) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = displayNames_.find(contact);
    return found == displayNames_.end() ? std::string() : simUtf16ToUtf8(found->second.name);
}

const void* SimHost::displayNameText(ContactHandle contact, bool wide) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = displayNames_.find(contact);
    if (found == displayNames_.end()) return nullptr;
    return wide ? found->second.keptWide : found->second.keptAnsi;
}

void SimHost::setHistoryTemplateEnabled(int eventType, int templateNumber, bool enabled)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Only disabled templates are listed, so one never mentioned counts as enabled and a reset
    // enables them all.
    if (enabled) disabledTemplates_.erase({eventType, templateNumber});
    else disabledTemplates_.insert({eventType, templateNumber});
}

bool SimHost::isHistoryTemplateEnabled(int eventType, int templateNumber) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return disabledTemplates_.count({eventType, templateNumber}) == 0;
}

bool SimHost::load(const PluginExports& exports)
{
    exports_ = exports;
    // infoEx is asked first; info is the fallback when infoEx is absent or returns null.
    PluginInfo* info = exports.infoEx ? exports.infoEx(0x00090000) : nullptr;
    if (!info && exports.info) info = exports.info(0x00090000);
    if (!info || !exports.load) {
        record("load-refused", {{"reason", "no information record or Load"}});
        return false;
    }
    record("plugin-info", {{"size", std::to_string(info->cbSize)},
                           {"name", info->shortName ? info->shortName : ""},
                           {"version", hex(info->version)}});
    int result = exports.load(&link_);
    record("loaded", {{"result", std::to_string(result)}});
    // Set whatever Load returned: its result is only recorded, and shutdown will still call
    // unload.
    loaded_ = true;
    return true;
}

void SimHost::modulesLoaded()
{
    record("event", {{"name", hostnames::EV_MODULES_LOADED}});
    modulesLoadedRaised_ = true;
    mainThread_.store(std::this_thread::get_id());
    services.notify(hostnames::EV_MODULES_LOADED, 0, 0);
    hostclock::settle();
}

void SimHost::shutdown()
{
    // Does nothing without a successful load or on a second call, so unload runs at most once per
    // load.
    if (!loaded_ || shutDown_) return;
    record("event", {{"name", hostnames::EV_PRE_SHUTDOWN}});
    services.notify(hostnames::EV_PRE_SHUTDOWN, 0, 0);
    // The hooks' work settles before popups are closed and the plug-in is unloaded.
    hostclock::settle();
    // The popup companion closes what is still on screen while the plug-in's
    // procedures are there to free their data.
    closeOpenPopups(*this);
    if (exports_.unload) record("unloaded", {{"result", std::to_string(exports_.unload())}});
    shutDown_ = true;
}

void SimHost::acknowledgeStatus(const char* protocolName, int newStatus, int result, int type)
{
    int oldStatus = STATUS_OFFLINE;
    if (protocolName && protocol(protocolName)) {
        // Read before the update: a change from offline to online must report offline in `process`
        // and online in `lParam`.
        oldStatus = ownStatus(protocolName);
        // Other acknowledgements leave the stored status alone but are still sent to the hooks
        // below.
        if (type == ACKTYPE_STATUS && result == ACKRESULT_SUCCESS) setOwnStatus(protocolName, newStatus);
    }
    AckRecord ack{};
    ack.cbSize = sizeof ack;
    ack.module = protocolName;
    ack.type = type;
    ack.result = result;
    ack.process = oldStatus;
    ack.lParam = newStatus;
    // The record lies on this function's stack, so hooks may use it only while they run.
    services.notify(hostnames::EV_PROTO_ACK, 0, reinterpret_cast<LParam>(&ack));
}

std::vector<SimOptionsPage> SimHost::openOptions()
{
    WParam dialog;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        optionsPages_.clear();
        // Distinct per opening, so that a value kept from an earlier opening is refused.
        dialog = static_cast<WParam>(0x4F500000u + ++optionsOpenings_);
        optionsDialog_ = dialog;
    }
    record("event", {{"name", hostnames::EV_OPT_INITIALISE}});
    // The lock must be free here: a hook that adds its page gets to addOptionsPage, which takes
    // it.
    services.notify(hostnames::EV_OPT_INITIALISE, dialog, 0);
    std::lock_guard<std::mutex> guard(mutex_);
    // From here on addOptionsPage refuses pages until the next opening.
    optionsDialog_ = 0;
    return optionsPages_;
}

std::vector<SimOptionsPage> SimHost::optionsPages() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return optionsPages_;
}

namespace {

std::string narrowText(const char* text) { return text ? simUtf16ToUtf8(simAnsiToWide(text)) : std::string(); }

}  // namespace

// Checks the record, then the moment and the dialog value, and keeps the first reason for refusal.
// Returns 1 when refused and 0 when the page was added; either way the transcript has a line for
// it.
intptr_t SimHost::addOptionsPage(WParam dialog, const OptionsPageRecord* page)
{
    std::string refusal;
    if (!page) refusal = "no record";
    else if (page->cbSize != static_cast<int>(sizeof(OptionsPageRecord))) refusal = "size " + std::to_string(page->cbSize);
    else if (page->expertOnlyCount < 0 || (page->expertOnlyCount > 0 && !page->expertOnlyControls))
        refusal = "expert-only controls without their list";
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (refusal.empty() && optionsDialog_ == 0) refusal = "not during Opt/Initialise";
        else if (refusal.empty() && dialog != optionsDialog_) refusal = "not the value of Opt/Initialise";
    }
    if (!refusal.empty()) {
        record("options-page-refused", {{"reason", refusal}});
        return 1;
    }

    SimOptionsPage out;
    out.title = narrowText(page->title);
    out.group = narrowText(page->group);
    out.hasGroup = page->group != nullptr;
    out.tab = narrowText(page->tab);
    out.hasTab = page->tab != nullptr;
    uintptr_t templateValue = reinterpret_cast<uintptr_t>(page->dialogTemplate);
    // By the Windows convention for resources, a value below 65536 is a numeric id and a larger
    // one points to a name: 101 >> 16 is 0, so 101 is an id.
    if (templateValue >> 16 == 0) out.templateId = templateValue;
    else out.templateName = page->dialogTemplate;
    out.instance = page->instance;
    out.dialogProc = page->dialogProc;
    out.flags = page->flags;
    out.position = page->position;
    out.groupPosition = page->groupPosition;
    out.simpleBottomControl = page->simpleBottomControl;
    out.simpleRightControl = page->simpleRightControl;
    // The checks above leave either a list or a count of 0; null with 0 gives an empty range.
    out.expertOnlyControls.assign(page->expertOnlyControls, page->expertOnlyControls + page->expertOnlyCount);

    std::string expert;
    // Ids 5 and 7 become "5,7".
    for (int id : out.expertOnlyControls) expert += (expert.empty() ? "" : ",") + std::to_string(id);
    record("options-page", {{"title", out.title},
                            {"group", out.hasGroup ? out.group : "none"},
                            {"tab", out.hasTab ? out.tab : "none"},
                            {"template", out.templateName.empty() ? std::to_string(out.templateId) : "\"" + out.templateName + "\""},
                            {"flags", hex(out.flags)},
                            {"procedure", out.dialogProc ? "yes" : "no"},
                            {"simple-bottom", std::to_string(out.simpleBottomControl)},
                            {"expert-only", expert.empty() ? "none" : expert}});
    std::lock_guard<std::mutex> guard(mutex_);
    optionsPages_.push_back(std::move(out));
    return 0;
}

std::vector<SimMenuItem> SimHost::menuItems() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return menuItems_;
}

namespace {

// A check mark shows only on an item that has one, so the lines of every
// other item stay as they were.
void addCheckMark(std::vector<std::pair<std::string, std::string>>& fields, const SimMenuItem& item)
{
    if (item.flags & MENU_FLAG_CHECKED) fields.push_back({"checked", "yes"});
}

}  // namespace

void SimHost::openContactMenu(ContactHandle contact)
{
    services.notify(hostnames::EV_PRE_BUILD_CONTACT_MENU, reinterpret_cast<WParam>(contact), 0);
    for (const SimMenuItem& item : menuItems()) {
        if (item.service.empty() || item.mainMenu) continue;
        std::vector<std::pair<std::string, std::string>> fields = {{"contact", nameOf(contact)},
                                                                   {"name", item.name},
                                                                   {"service", item.service},
                                                                   {"visible", item.flags & MENU_FLAG_HIDDEN ? "no" : "yes"}};
        addCheckMark(fields, item);
        record("menu-item", std::move(fields));
    }
}

// The main menu's popups are items too: their names show, and an item in
// one names it.
void SimHost::openMainMenu(bool print)
{
    services.notify(hostnames::EV_PRE_BUILD_MAIN_MENU, 0, 0);
    if (!print) return;
    const std::vector<SimMenuItem> items = menuItems();
    for (const SimMenuItem& item : items) {
        if (!item.mainMenu) continue;
        std::vector<std::pair<std::string, std::string>> fields = {{"menu", "main"}, {"name", item.name}};
        for (const SimMenuItem& parent : items)
            if (parent.mainMenu && parent.handle == item.popupParent) fields.push_back({"in", parent.name});
        fields.push_back({"service", item.service});
        fields.push_back({"visible", item.flags & MENU_FLAG_HIDDEN ? "no" : "yes"});
        addCheckMark(fields, item);
        record("menu-item", std::move(fields));
    }
}

intptr_t SimHost::addMenuItem(const MenuItemRecord& record, bool mainMenu)
{
    SimMenuItem item{0, record.name ? record.name : "", record.flags, record.position,
                     record.service ? record.service : "", record.popupParent, record.icon, mainMenu};
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Numbered under the lock, so items added from two threads get different handles. The
        // first is 1, which leaves 0 free.
        item.handle = nextMenuHandle_++;
        menuItems_.push_back(item);
    }
    std::vector<std::pair<std::string, std::string>> fields = {{"handle", std::to_string(item.handle)},
                                                               {"name", item.name},
                                                               {"flags", hex(item.flags)},
                                                               {"position", std::to_string(item.position)},
                                                               {"service", item.service},
                                                               {"parent", std::to_string(item.popupParent)},
                                                               {"icon", item.icon ? "yes" : "no"}};
    // Only a main-menu item says which menu: the contact menu's lines stay as they always were.
    if (mainMenu) fields.push_back({"menu", "main"});
    // The parameter `record` hides the method of that name, hence `this->`.
    this->record("menu-item-added", std::move(fields));
    return item.handle;
}

bool SimHost::chooseMenuItem(ContactHandle contact, const std::string& name, bool mainMenu)
{
    for (const SimMenuItem& item : menuItems()) {
        if (item.mainMenu != mainMenu || item.name != name || item.service.empty()) continue;
        if (item.flags & MENU_FLAG_HIDDEN) continue;
        intptr_t result = services.call(item.service, reinterpret_cast<WParam>(contact), 0);
        std::vector<std::pair<std::string, std::string>> fields = {{"menu", mainMenu ? "main" : "contact"}};
        if (!mainMenu) fields.push_back({"contact", nameOf(contact)});
        fields.push_back({"name", item.name});
        fields.push_back({"service", item.service});
        fields.push_back({"result", std::to_string(result)});
        record("menu-item-chosen", std::move(fields));
        return true;
    }
    return false;
}

bool SimHost::modifyMenuItem(intptr_t handle, const MenuItemRecord& record)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (SimMenuItem& item : menuItems_) {
        if (item.handle != handle) continue;
        if (record.flags & MENU_APPLY_FLAGS) item.flags = record.flags & ~(MENU_APPLY_FLAGS | MENU_APPLY_NAME);
        if ((record.flags & MENU_APPLY_NAME) && record.name) item.name = record.name;
        return true;
    }
    return false;
}

// Puts a fixed answer in the service's place until liftServiceFaults. A service that did not exist
// is remembered as an empty function, so that lifting the fault removes it again.
void SimHost::failService(const std::string& name, intptr_t answer)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The first fault keeps the service; a second one only changes the answer.
        if (!failedServices_.count(name)) failedServices_[name] = services.find(name);
    }
    services.create(name, [answer](WParam, LParam) { return answer; });
}

void SimHost::liftServiceFaults()
{
    std::map<std::string, ServiceFn> failed;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Taking the whole map leaves none behind, so lifting twice restores nothing twice, and
        // the registry is changed without holding the host's lock.
        failed.swap(failedServices_);
    }
    for (auto& service : failed) {
        if (service.second) services.create(service.first, std::move(service.second));
        else services.remove(service.first);
    }
}

void SimHost::startThread(ThreadFn fn, void* arg)
{
    record("thread-started");
    // Announced by the starter, before the new thread can reach threadEnter.
    hostclock::threadStarting();
    // Held while the thread is added to the list; the new thread waits here if it starts another
    // one straight away.
    std::lock_guard<std::mutex> guard(mutex_);
    threads_.emplace_back([fn, arg] {
        hostclock::threadEnter();
        fn(arg);
        hostclock::threadExit();
    });
}

void SimHost::joinThreads()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Joined outside the lock: a thread still running may need the mutex to finish, and
        // holding it here would leave both waiting.
        threads.swap(threads_);
    }
    for (std::thread& t : threads)
        if (t.joinable()) t.join();
}

void SimHost::record(const std::string& kind, std::vector<std::pair<std::string, std::string>> fields)
{
    transcript.add(kind, std::move(fields));
}
