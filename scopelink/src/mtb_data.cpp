/*
 * Finds the vendor's installation in the registry and takes the device objects through connecting
 * and release. ConnectAll reads both paths first, hands the same pair to each device and sets
 * connected last; DisconnectAll resets them all and clears the flag, which allows the next
 * ConnectAll.
 */
#include "mtb_data.h"

#include <string>
#include <string_view>

#include "platform/msgbox.h"
#include "platform/registry.h"

namespace scopelink {

namespace {

// The vendor's key, read from the machine's tree only: a user's own classes
// must not choose which libraries this process loads.
constexpr const char* kVendorKey = "Software\\Classes\\Carl_Zeiss_MTB";

} // namespace

int CMtbData::ReadMtbPaths() {
    using platform::registry::Hive;
    if (platform::registry::KeyExists(Hive::LocalMachine, kVendorKey) != 0)
        return 1;
    int result = 0;
    auto folder =
        platform::registry::GetString(Hive::LocalMachine, std::string(kVendorKey) + "\\DLL", "");
    // A path too long is refused rather than cut: 255 characters fit with the terminator, 256 do
    // not.
    if (folder && folder->size() < sizeof libraryFolder)
        CopyText(libraryFolder, folder->c_str());
    else
        result = 1;
    auto ini =
        platform::registry::GetString(Hive::LocalMachine, std::string(kVendorKey) + "\\INI", "");
    // The suffix has 12 characters, so a folder of up to 243 fits: 243 + 12 = 255, below 256.
    if (ini && ini->size() + std::string_view("/Toolbox.Ini").size() < sizeof configFile) {
        CopyText(configFile, (*ini + "/Toolbox.Ini").c_str());
    } else {
        result = 1;
    }
    return result;
}

void CMtbData::ConnectAll() {
    if (connected) {
        MessageBeep(MB_OK);
        return;
    }
    if (ReadMtbPaths() != 0) {
        MessageBeep(MB_OK);
        platform::ShowMessageBox("Path not found", "", MB_OK);
        return;
    }
    revolver.Connect(configFile, libraryFolder);
    servo.Connect(configFile, libraryFolder);
    lamp.Connect(configFile, libraryFolder);
    focus.Connect(configFile, libraryFolder);
    stage.Connect(configFile, libraryFolder);
    lightPath.Connect(configFile, libraryFolder);
    stand.Connect(configFile, libraryFolder);
    connected = 1;
}

// Does not look at connected, so it also releases a set that an exception in ConnectAll left half
// done.
void CMtbData::DisconnectAll() {
    revolver.Reset();
    servo.Reset();
    lamp.Reset();
    focus.Reset();
    stage.Reset();
    lightPath.Reset();
    stand.Reset();
    connected = 0;
}

} // namespace scopelink
