// Language tables with arbitrary translations of every text the plug-in has
// translated (the language-pack template lists them): formats with other or
// hostile conversions, very long texts, empty ones. With a table loaded the
// plug-in starts, builds its menus and options pages, and reports a change
// of every type through every output. Checked: no crash, every host block
// given back.
#include "host/host_clock.h"
#include "host/memory.h"
#include "host/sim_host.h"
#include "linked_plugin.h"
#include "support/full_protocol.h"
#include "support/fuzz_input.h"
#include "text_convert.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

SimHost& host = SimHost::instance();

// The English texts of the language-pack template, read once.
const std::vector<std::string>& englishTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        std::ifstream file(std::string(KESTRINE_SOURCE_DIR) + "/langpack/kestrine-template.txt");
        for (std::string line; std::getline(file, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']') out.push_back(line.substr(1, line.size() - 2));
        }
        if (out.empty()) std::abort();  // the template is where the texts come from
        return out;
    }();
    return texts;
}

// A translation: conversions a translator might type, or anything at all.
std::string translation(FuzzInput& in, const std::string& english)
{
    static const std::vector<std::string> pieces = {"%s", "%S", "%d", "%u", "%n", "%%", "%ls", "%hs", "%*d", "%.3s",
                                                    "%new%", "%old%", "%contact%", "\\n", "%", "&#x416;", " "};
    std::string out;
    const int parts = static_cast<int>(in.below(8));
    for (int i = 0; i < parts; ++i) {
        switch (in.below(3)) {
        case 0: out += in.pick(pieces); break;
        case 1: out += english; break;
        default: out += simUtf16ToUtf8(in.wideString()); break;
        }
    }
    // One line per translation in the table's form.
    for (char& c : out)
        if (c == '\n' || c == '\r') c = ' ';
    return out.empty() ? " " : out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    host.reset(3600000);
    std::string table;
    for (const std::string& english : englishTexts())
        if (in.chance(64)) table += "[" + english + "]\n" + translation(in, english) + "\n";
    host.translation.loadText(table);

    CompanionSet companions;
    companions.historyEvents = companions.popupsWide = companions.speechSay = companions.speechSayW = true;
    companions.metacontacts = in.chance(128);
    host.setCompanions(companions);
    host.addProtocol(fullProtocol());
    ContactHandle ann = host.database.addContact({"ann", "ICQ"}, false);
    host.setDisplayName(ann, "Ann");
    host.database.write(ann, "ICQ", "Status", StoredValue::word(STATUS_ONLINE));
    host.database.write(nullptr, "Kestrine", "UnifiedContextMenus", StoredValue::byte(in.chance(128)));
    for (const char* type : {"ClientHistory", "ListenHistory", "NickHistory", "StatusHistory", "SMH", "XSMHistory",
                             "XStatusHistory"}) {
        host.database.write(nullptr, "Kestrine", std::string(type) + "_SpeakTrackChanges", StoredValue::byte(1));
        host.database.write(nullptr, "Kestrine", std::string(type) + "_SpeakTrackRemoves", StoredValue::byte(1));
    }

    const size_t blocks = simmemory::liveBlocks();
    if (!host.load(linkedPluginExports())) std::abort();
    host.modulesLoaded();
    host.openContactMenu(ann);
    host.openOptions();
    // A first value of each type, then a change of each, then removals.
    for (const std::u16string& value : {std::u16string(u"one"), std::u16string(u"two"), std::u16string()}) {
        for (const char* setting : {"MirVer", "ListeningTo", "Nick", "XStatusName", "XStatusMsg"})
            host.database.write(ann, "ICQ", setting, StoredValue::wideText(value));
        host.database.write(ann, "CList", "StatusMsg", StoredValue::wideText(value));
        host.database.write(ann, "ICQ", "Status",
                            StoredValue::word(static_cast<uint16_t>(STATUS_ONLINE + value.size())));
        hostclock::advance(40000);
    }
    for (int n = 1; n <= 3; ++n) host.clickPopup(n, n == 2);
    hostclock::settle();
    host.shutdown();
    host.joinThreads();
    if (simmemory::liveBlocks() != blocks) std::abort();
    host.translation.releaseTexts();  // nothing holds a translated text any more
    return 0;
}
