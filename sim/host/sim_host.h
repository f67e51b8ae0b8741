// The simulated host: one per process, as the link table's functions carry
// no context. It owns the services, the database, the protocols, the
// contact list, the companions, the plug-in's threads and the transcript.
#pragma once

#include "host/database.h"
#include "host/host_api.h"
#include "host/services.h"
#include "host/transcript.h"
#include "host/translation.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The host's profile folder, as "DB/GetProfilePath" answers it after a reset.
constexpr const char DEFAULT_PROFILE_PATH[] = "C:\\Profile";

struct SimProtocol {
    std::string name;  // internal name, also its database module
    int type = PROTOTYPE_PROTOCOL;
    int status = STATUS_OFFLINE;  // the user's own status
    std::string displayName;
    std::map<int, uint32_t> caps;  // "/GetCaps" answer per capability number
    int xStatus = 0;
    // Per-protocol services it offers, without the protocol prefix.
    std::set<std::string> services = {"/GetCaps", "/GetStatus", "/GetName"};
};

struct SimMenuItem {
    intptr_t handle;
    std::string name;
    uint32_t flags;
    int position;
    std::string service;
    intptr_t popupParent;
    void* icon;
    bool mainMenu = false;  // "CList/AddMainMenuItem" added it; else the contact menu
};

// A page the plug-in added to the options dialog through "Opt/AddPage",
// with its texts copied out of the record (UTF-8).
struct SimOptionsPage {
    std::string title;
    std::string group;  // empty: no group
    std::string tab;    // empty: not a tab
    bool hasGroup = false;
    bool hasTab = false;
    uintptr_t templateId = 0;  // the resource number; 0 when the template is named
    std::string templateName;  // the resource name when it is not a number
    void* instance = nullptr;
    PageDialogProc dialogProc = nullptr;
    uint32_t flags = 0;
    int position = 0;
    int groupPosition = 0;
    int simpleBottomControl = 0;
    int simpleRightControl = 0;
    std::vector<int> expertOnlyControls;
    // Tests only: a dialog template in memory used instead of the resource.
    const void* templateInMemory = nullptr;
};

// Which companion plug-ins exist. Each installs its services when present.
struct CompanionSet {
    bool historyEvents = false;
    bool popupsWide = false;
    bool popupsNarrow = false;
    bool speechSayEx = false;
    bool speechSay = false;
    bool speechSayW = false;
    bool speechRegister = false;
    bool variablesEx = false;
    bool variables = false;
    bool metacontacts = false;
    bool fingerprint = false;
    bool updater = false;
    bool dbEditor = false;
};

// The plug-in's five exports, wherever they come from.
struct PluginExports {
    PluginInfo*(HOSTAPI* info)(uint32_t) = nullptr;
    PluginInfo*(HOSTAPI* infoEx)(uint32_t) = nullptr;
    const Uuid*(HOSTAPI* interfaces)() = nullptr;
    int(HOSTAPI* load)(PluginLink*) = nullptr;
    int(HOSTAPI* unload)() = nullptr;
};

class SimHost {
public:
    static SimHost& instance();

    // A fresh host: no services but the host's own, an empty database, no
    // companions, the clock restarted at `startTick`.
    void reset(uint32_t startTick = 0);
    // The host closed and started again on the same profile, as a user's
    // restart: after its shutdown (done here when the plug-in still runs) the
    // host keeps its database (its contacts with their handles, every
    // setting but the resident ones), its profile folder and the files in
    // it, its protocols (each offline again), companions, display names,
    // translation and clock; services, hooks, menus and options pages start
    // anew, and the plug-in can be loaded again. Records a `restart` line.
    void restart();

    ServiceRegistry services;
    Database database;
    Transcript transcript;
    Translation translation;

    PluginLink* link() { return &link_; }

    // Host-side watcher of the database's events (the contact-list control
    // keeps up with the database through it). It runs on the writing thread
    // before the plug-in's hooks and is no hook: hook counts leave it out.
    // Set while the host is being reset, never during a run.
    std::function<void(const char* event, WParam, LParam)> databaseWatcher;

    // Configuration, before or after start-up.
    void addProtocol(const SimProtocol& protocol);
    SimProtocol* protocol(const std::string& name);
    // The user's own status on a protocol, read and set under the host's
    // lock: the plug-in's worker asks for it while acknowledgements set it.
    int ownStatus(const std::string& name) const;
    void setOwnStatus(const std::string& name, int status);
    std::vector<SimProtocol> protocols() const;
    // Replaces the companions; a set without a popup companion closes the
    // popups still open first (popup_companion.cpp).
    void setCompanions(const CompanionSet& companions);
    const CompanionSet& companions() const { return companions_; }
    void addMetacontact(ContactHandle meta, const std::vector<ContactHandle>& subs, ContactHandle mostOnline);
    ContactHandle metaOf(ContactHandle contact) const;
    ContactHandle mostOnlineOf(ContactHandle meta) const;
    int subcontactCount(ContactHandle contact) const;
    void setDisplayName(ContactHandle contact, const std::string& utf8Name);
    std::string displayName(ContactHandle contact) const;
    // The name as the contact list hands it out, a kept text (host/kept_texts.h),
    // made when the name is set as the host's contact list caches it; null
    // for a contact without one.
    const void* displayNameText(ContactHandle contact, bool wide) const;
    // What the history-events companion answers for a template; on unless switched off.
    void setHistoryTemplateEnabled(int eventType, int templateNumber, bool enabled);
    bool isHistoryTemplateEnabled(int eventType, int templateNumber) const;
    void setProfilePath(const std::string& path) { profilePath_ = path; }
    const std::string& profilePath() const { return profilePath_; }

    // The plug-in's life, as the host drives it. `start` calls the
    // information export, Load, then raises the modules-loaded event.
    bool load(const PluginExports& exports);
    void modulesLoaded();
    void shutdown();
    bool loaded() const { return loaded_; }
    bool shutDown() const { return shutDown_; }
    // The modules-loaded event has been raised since the reset; a host raises it once.
    bool modulesLoadedRaised() const { return modulesLoadedRaised_; }

    // Raises "Proto/Ack" for a protocol's switch to `newStatus`; a null
    // `protocol` sends one without a module. Only a successful status
    // acknowledgement sets the protocol's own status: a failed switch, or
    // an acknowledgement of something else, leaves it as it was.
    void acknowledgeStatus(const char* protocol, int newStatus, int result = ACKRESULT_SUCCESS,
                           int type = ACKTYPE_STATUS);
    void acknowledgeStatus(const std::string& protocol, int newStatus, int result = ACKRESULT_SUCCESS,
                           int type = ACKTYPE_STATUS)
    {
        acknowledgeStatus(protocol.c_str(), newStatus, result, type);
    }

    // The options dialog opens: raises "Opt/Initialise" with the dialog's
    // opaque value and returns the pages added during the event, in order.
    std::vector<SimOptionsPage> openOptions();
    // The pages of the last opening.
    std::vector<SimOptionsPage> optionsPages() const;

    // Contact menu and main menu; menuItems() has the items of both.
    std::vector<SimMenuItem> menuItems() const;
    void openContactMenu(ContactHandle contact);  // raises "CList/PreBuildContactMenu"
    // Raises "CList/PreBuildMainMenu"; with `print`, then records every item
    // of the main menu as it would show.
    void openMainMenu(bool print);
    // The user chooses the item called `name` of the contact menu (for
    // `contact`) or of the main menu (contact null, `mainMenu`), only a
    // visible one: its service is called with the contact, or 0, and what it
    // answered is recorded. False when there is no such item.
    bool chooseMenuItem(ContactHandle contact, const std::string& name, bool mainMenu);

    // Fault injection: the named service answers `answer` at once, without
    // running, until liftServiceFaults() or a reset; nothing of it shows in
    // the transcript. A service that does not exist exists from then on.
    // Switch it on once the service is there (companions come first).
    void failService(const std::string& name, intptr_t answer);
    // Every failed service back as it was, a missing one missing again.
    void liftServiceFaults();

    // Runs a plug-in thread function on a thread of the host.
    void startThread(ThreadFn fn, void* arg);
    // Waits for every thread the plug-in started to end.
    void joinThreads();

    // Records an entry in the transcript.
    void record(const std::string& kind, std::vector<std::pair<std::string, std::string>> fields = {});
    std::string nameOf(ContactHandle contact) const { return database.contactName(contact); }
    // True on the thread that raised the modules-loaded event: the host's main thread.
    bool onMainThread() const { return std::this_thread::get_id() == mainThread_.load(); }

    // A user's click on popup `number` (1, 2, ... as raised), left or right,
    // on the calling thread; false when that popup is not open
    // (popup_companion.cpp).
    bool clickPopup(int number, bool left);
    // Popup `number`'s window (Windows build: its HWND), or null once it is closed.
    void* popupWindow(int number) const;

    // Internals shared by the service files of the host.
    intptr_t addMenuItem(const MenuItemRecord& record, bool mainMenu = false);
    bool modifyMenuItem(intptr_t handle, const MenuItemRecord& record);
    const char* protocolDisplayName(const std::string& name) const;
    // "Opt/AddPage": 0 when the page was taken, 1 when it was refused.
    intptr_t addOptionsPage(WParam dialog, const OptionsPageRecord* record);

private:
    SimHost();
    void installHostServices();
    void installCompanionServices();

    PluginLink link_{};
    PluginExports exports_;
    std::atomic<std::thread::id> mainThread_{};
    bool loaded_ = false;
    bool shutDown_ = false;
    bool modulesLoadedRaised_ = false;
    CompanionSet companions_;
    std::string profilePath_;

    mutable std::mutex mutex_;  // guards the members below
    std::vector<std::unique_ptr<SimProtocol>> protocols_;
    std::map<ContactHandle, ContactHandle> metaOf_;
    std::map<ContactHandle, std::vector<ContactHandle>> subsOf_;
    std::map<ContactHandle, ContactHandle> mostOnline_;
    struct DisplayName {
        std::u16string name;
        const void* keptWide;
        const void* keptAnsi;
    };
    std::map<ContactHandle, DisplayName> displayNames_;
    std::vector<SimMenuItem> menuItems_;
    std::set<std::pair<int, int>> disabledTemplates_;
    intptr_t nextMenuHandle_ = 1;
    std::vector<SimOptionsPage> optionsPages_;
    WParam optionsDialog_ = 0;  // the opaque value of the opening under way; 0: none
    uint32_t optionsOpenings_ = 0;
    std::vector<std::thread> threads_;
    std::map<std::string, ServiceFn> failedServices_;  // the services as they were; null: none
};

// Installers, one per service family (sim/host/*_services.cpp).
void installDatabaseServices(SimHost& host);
void installProtocolServices(SimHost& host);
void installProtocolOwnServices(SimHost& host, const SimProtocol& protocol);
void installContactListServices(SimHost& host);
void installSystemServices(SimHost& host);
void installCompanions(SimHost& host, const CompanionSet& companions);
void addSpeechCompanion(SimHost& host, const CompanionSet& companions);  // speech_companion.cpp
// The host's window classes and the dialog translation, which need real
// windows (window_services_win32.cpp); the native build, without windows,
// has only a dialog translation with nothing to do (window_services_posix.cpp).
void installWindowServices(SimHost& host);
// The popup companion (popup_companion.cpp): its services, the popups still
// open closing as the host shuts down, and a fresh host forgetting them.
void addPopupCompanion(SimHost& host, bool wide, bool narrow);
void closeOpenPopups(SimHost& host);
void forgetPopups();
