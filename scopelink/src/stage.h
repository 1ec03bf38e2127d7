// The stage as the stage library reports it (kept, not used by the object).
#pragma once

#include "vendor_library.h"

namespace scopelink {

class CStage {
public:
    CStage() { Reset(); }
    void Connect(const char* configFile, const char* folder);
    void Reset();

    char name[64];
    int type;

private:
    VendorLibrary library_;
    int (*LoadDefStageParam)() = nullptr;
    int (*GetStageInfo)(void*) = nullptr;
    int (*GetStage)(double*, double*) = nullptr;
    int (*MoveStage)(double, double) = nullptr;
    int (*GoStage)(double, double) = nullptr;
    int (*StopStage)() = nullptr;
    int (*SetStage)(double, double) = nullptr;
};

} // namespace scopelink
