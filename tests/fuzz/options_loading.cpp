// Options loading from arbitrary stored values: every option key of every
// type (and the plug-in-wide flags) written with a value of any type and
// size before start-up, then changes reported through those options.
// Checked: no crash, every loaded text terminated inside its buffer, numbers
// within their stored widths, every host block given back. Log-file names are
// drawn from a set that stays below the run's own drive root.
#include "host/host_clock.h"
#include "host/memory.h"
#include "host/sim_host.h"
#include "host/temporary_drive_root.h"
#include "linked_plugin.h"
#include "options/type_options.h"
#include "support/full_protocol.h"
#include "support/fuzz_input.h"
#include "tracking/tracked_types.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

SimHost& host = SimHost::instance();

const std::vector<std::string> typeNames = {"ClientHistory", "ListenHistory", "NickHistory", "StatusHistory",
                                            "SMH", "XSMHistory", "XStatusHistory"};
const std::vector<std::string> optionKeys = {
    "TrackOnlyWhenNotOffline", "DontNotifyOnConnect", "Delay", "ICQEnabled", "FileName", "FileTrackChanges",
    "FileTemplateChanged", "FileTrackRemoves", "FileTemplateRemoved", "PopupsTrackChanges", "PopupsTrackRemoves",
    "PopupsTemplateChanged", "PopupsTemplateRemoved", "PopupsDelayType", "PopupsTimeout", "PopupsWinColors",
    "PopupsDefaultColors", "PopupsBgColor", "PopupsTextColor", "PopupsLeftClick", "PopupsRightClick",
    "SpeakTrackChanges", "SpeakTrackRemoves", "SpeakTemplateChanged", "SpeakTemplateRemoved"};
const std::vector<std::string> pluginWideFlags = {"UnifiedContextMenus", "PerDefaultLogSubcontacts",
                                                  "PerDefaultNotifySubcontacts"};

// A file name that cannot leave the drive root: relative to the profile or
// on drive C, of letters, digits, blanks and backslashes, of any length.
std::u16string safeFileName(FuzzInput& in)
{
    static const char16_t letters[] = u"abcXYZ019 _\\";
    std::u16string name = in.chance(128) ? u"Log\\" : u"C:\\fz\\";
    const size_t length = in.chance(30) ? 1000 + in.below(100) : in.below(64);
    for (size_t i = 0; i < length; ++i) name += letters[in.below(sizeof letters / sizeof letters[0] - 1)];
    return name;
}

StoredValue anyValue(FuzzInput& in, const std::string& key)
{
    if (key == "FileName" && in.chance(230)) return StoredValue::wideText(safeFileName(in));
    switch (in.below(7)) {
    case 0: return StoredValue::byte(in.byte());
    case 1: return StoredValue::word(in.word());
    case 2: return StoredValue::dword(in.dword());
    case 3: return key == "FileName" ? StoredValue::wideText(safeFileName(in)) : StoredValue::wideText(in.wideText());
    case 4: return key == "FileName" ? StoredValue::byte(0) : StoredValue::utf8Text(in.bytes());
    case 5: return key == "FileName" ? StoredValue::word(1) : StoredValue::ansiText(in.bytes());
    default: return StoredValue::blob(in.bytes());
    }
}

bool terminated(const char16_t* text) { return std::char_traits<char16_t>::find(text, OPTION_TEXT_SIZE, 0) != nullptr; }

void checkLoaded()
{
    for (int i = 0; i < TRACKED_TYPE_COUNT; ++i) {
        std::shared_ptr<const TypeOptions> o = TypeOptionsOf(i);
        if (!o) std::abort();
        for (const char16_t* text : {o->FileName, o->FileTemplateChanged, o->FileTemplateRemoved, o->SpeakTemplateChanged,
                                     o->SpeakTemplateRemoved, o->PopupsTemplateChanged, o->PopupsTemplateRemoved})
            if (!terminated(text)) std::abort();
        if (o->Delay > 0xFFFF) std::abort();  // loaded from a word
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TemporaryDriveRoot driveRoot;  // every file of every input lands below it
    FuzzInput in(data, size);
    host.reset(3600000);
    CompanionSet companions;
    companions.historyEvents = companions.popupsWide = companions.speechSay = companions.speechSayW = true;
    companions.variablesEx = in.chance(64);
    host.setCompanions(companions);
    host.addProtocol(fullProtocol());
    ContactHandle ann = host.database.addContact({"ann", "ICQ"}, false);
    host.database.write(ann, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));

    const int writes = static_cast<int>(in.below(48));
    for (int i = 0; i < writes; ++i) {
        if (in.chance(16)) {
            host.database.write(nullptr, "Kestrine", in.pick(pluginWideFlags), anyValue(in, ""));
            continue;
        }
        const std::string key = in.pick(optionKeys);
        host.database.write(nullptr, "Kestrine", in.pick(typeNames) + "_" + key, anyValue(in, key));
    }

    const size_t blocks = simmemory::liveBlocks();
    if (!host.load(linkedPluginExports())) std::abort();
    host.modulesLoaded();
    checkLoaded();
    // A change of each kind reported through the options just loaded.
    host.database.write(ann, "ICQ", "Nick", StoredValue::wideText(in.wideString()));
    host.database.write(ann, "ICQ", "Status", StoredValue::word(STATUS_AWAY));
    host.database.write(ann, "CList", "StatusMsg", StoredValue::wideText(in.wideString()));
    host.database.write(ann, "ICQ", "ListeningTo", StoredValue::wideText(u""));
    hostclock::advance(130000);
    for (int n = 1; n <= 4; ++n) host.clickPopup(n, n % 2 == 0);
    hostclock::settle();
    host.shutdown();
    host.joinThreads();
    if (simmemory::liveBlocks() != blocks) std::abort();
    return 0;
}
