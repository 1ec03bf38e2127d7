// The revolvers (turrets and sliders) of the stand as the revolver library
// reports them: 33 entries, of which 0 to 31 are asked.
#pragma once

#include "vendor_library.h"

namespace scopelink {

struct RevolverEntry {
    char name[128];
    int positions;
    int type; // 0 absent, 1 present, 2 present and motorised
    int extended;
};

class CRevolver {
public:
    static constexpr int kEntries = 33;
    static constexpr int kAsked = 32;

    CRevolver() { Reset(); }
    void Connect(const char* configFile, const char* folder);
    void Reset();

    RevolverEntry entries[kEntries];

private:
    VendorLibrary library_;
    int (*LoadDefRevParam)() = nullptr;
    int (*GetRevStat)(int) = nullptr;
    int (*CheckRev)(int) = nullptr;
    int (*GetRev)(int, int*) = nullptr;
    int (*SetRev)(int, int) = nullptr;
    int (*GetRevPositions)(int, int*) = nullptr;
    int (*GetRevolverInfoExt)(int, void*) = nullptr;
    int (*SetSecurity)(int, int) = nullptr;
    int (*GetRevName)(int, char*) = nullptr;
    int (*GetPosName)(int, int, char*) = nullptr;
};

} // namespace scopelink
