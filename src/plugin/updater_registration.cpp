// Kestrine's registration with the Updater companion: its version text and
// the addresses the companion asks for a newer one.
#include "plugin/updater_registration.h"

#include "host/bindings.h"
#include "host/host_names.h"
#include "plugin/plugin_info.h"

#include <cstring>

void registerWithUpdater()
{
    if (!serviceExists(hostnames::UPDATER_REGISTER)) return;
    static char versionText[16];
    formatVersionText(pluginInfo.version, versionText);
    static const char versionPrefix[] = "Kestrine ";
    UpdaterRecord record;
    std::memset(&record, 0, sizeof record);
    record.cbSize = sizeof(UpdaterRecord);
    record.componentName = pluginInfo.shortName;
    record.registrationText = "UpdaterAUTOREGISTER";
    record.versionPageUrl = "http://kestrine.invalid/version.txt";
    record.versionPrefix = versionPrefix;
    record.versionPrefixLength = static_cast<int>(std::strlen(versionPrefix));
    record.downloadUrl = "http://kestrine.invalid/kestrineW.zip";
    record.version = versionText;
    record.versionLength = static_cast<int>(std::strlen(versionText));
    record.changelogUrl = "http://kestrine.invalid/changes.txt";
    callService(hostnames::UPDATER_REGISTER, 0, reinterpret_cast<LParam>(&record));
}
