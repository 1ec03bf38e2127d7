// The stand itself as the stand library reports it: whether it is there,
// its serial port, its name from the configuration file and its firmware.
#pragma once

#include <cstdint>

#include "vendor_library.h"

namespace scopelink {

class CStand {
public:
    static constexpr int kInfoSize = 36;

    CStand() { Reset(); }
    void Connect(const char* configFile, const char* folder);
    void Reset();
    // The firmware text while the library is loaded and the stand present.
    bool FirmwareVersion(char (&text)[128]);

    int PortNumber() const;

    unsigned char info[kInfoSize] = {}; // kept over resets
    int available;
    char name[64];

private:
    VendorLibrary library_;
    int (*LoadDefStandParam)() = nullptr;
    int (*GetStativInfo)(void*) = nullptr;
    int (*GetFirmwareVersion)(char*) = nullptr;
    int (*GetFoc_FirmwareVersion)(char*) = nullptr;
    int (*GetStativChangingBytes)(void*) = nullptr;
    int (*SetAutomat)(int) = nullptr;
    int (*GetAutomat)(int*) = nullptr;
};

} // namespace scopelink
