/*
 * Loads the stand's device library, keeps the record it fills and reads the firmware text on
 * request. Connect must come first: it binds the entry points, copies the record into info and
 * leaves the library loaded only for a stand that is present. FirmwareVersion then calls into that
 * library, while PortNumber works from the copied record alone.
 */
#include "stand.h"

#include <cstring>

#include "platform/codepage.h"
#include "platform/ini/profile.h"

namespace scopelink {

void CStand::Reset() {
    library_.Release();
    available = 0;
    name[0] = '\0';
}

int CStand::PortNumber() const {
    std::int32_t port;
    std::memcpy(&port, info + 8, sizeof port);
    return port;
}

void CStand::Connect(const char* configFile, const char* folder) {
    Reset();
    bool connected = library_.Connect(configFile, "Stativ_dll", folder, [this] {
        library_.Bind(LoadDefStandParam, "LoadDefStandParam");
        library_.Bind(GetStativInfo, "GetStativInfo");
        library_.Bind(GetFirmwareVersion, "GetFirmwareVersion");
        library_.Bind(GetFoc_FirmwareVersion, "GetFoc_FirmwareVersion");
        library_.Bind(GetStativChangingBytes, "GetStativChangingBytes");
        library_.Bind(SetAutomat, "SetAutomat");
        library_.Bind(GetAutomat, "GetAutomat");
    });
    if (!connected)
        return;
    LoadDefStandParam();
    RecordBuffer record;
    GetStativInfo(record.get());
    std::memcpy(info, record.bytes, kInfoSize);
    // The record is copied before this test, so PortNumber still answers from it when the stand is
    // absent.
    if (record.Int32At(4) == 0) {
        library_.Release();
        return;
    }
    std::string typ = platform::GetProfileString("Microscope", "Typ", "", configFile);
    std::string ansi = platform::Utf8ToCp1252(typ);
    if (ansi.size() > 127)
        ansi.resize(127);
    if (!ansi.empty())
        CopyText(name, ansi.c_str());
    available = 1;
}

bool CStand::FirmwareVersion(char (&text)[128]) {
    if (!available || !library_.Loaded())
        return false;
    RecordBuffer version;
    // A result of 0 means the library filled the text.
    if (GetFirmwareVersion(version.text()) == 0)
        CopyText(text, version.TextAt(0).c_str());
    else
        CopyText(text, "No Version available");
    return true;
}

} // namespace scopelink
