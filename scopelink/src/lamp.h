// The lamps of the stand as the lamp library reports them: a present lamp is
// motorised (type 2) with its voltage range.
#pragma once

#include "vendor_library.h"

namespace scopelink {

struct LampEntry {
    char name[128];
    double low;
    double high;
    int type;
};

class CLamp {
public:
    static constexpr int kEntries = 4;

    CLamp() { Reset(); }
    void Connect(const char* configFile, const char* folder);
    void Reset();

    LampEntry entries[kEntries];

private:
    VendorLibrary library_;
    int (*LoadDefLampParam)() = nullptr;
    int (*GetLampInfo)(int, void*) = nullptr;
    int (*GetLampName)(int, char*) = nullptr;
    int (*GetLampStatus)(int, int*) = nullptr;
    int (*GetLamp)(int, double*) = nullptr;
    int (*SetLamp)(int, double) = nullptr;
    int (*SetLamponoff)(int, int) = nullptr;
    int (*SetLampRemote)(int, int) = nullptr;
    int (*SetLamp3200K)(int) = nullptr;
    int (*SetLamp3200K_KFILTER)(int) = nullptr;
    int (*SetLevelIntensity)(int, double) = nullptr;
    int (*GetLevelIntensity)(int, double*) = nullptr;
    int (*SetLevel)(int, int) = nullptr;
    int (*GetLevel)(int, int*) = nullptr;
    int (*GetLamponoff)(int, int*) = nullptr;
};

} // namespace scopelink
