// The servos of the stand as the servo library reports them (kept, not used
// by the object).
#pragma once

#include "vendor_library.h"

namespace scopelink {

struct ServoEntry {
    char name[64];
    double first;
    double second;
    int type;
};

class CServo {
public:
    static constexpr int kEntries = 7;
    static constexpr int kAsked = 6;

    CServo() { Reset(); }
    void Connect(const char* configFile, const char* folder);
    void Reset();

    ServoEntry entries[kEntries];

private:
    VendorLibrary library_;
    int (*LoadDefServoParam)() = nullptr;
    int (*GetServoInfo)(int, void*) = nullptr;
    int (*GetServoName)(int, char*) = nullptr;
    int (*CheckServo)(int) = nullptr;
    int (*GetServo)(int, double*) = nullptr;
    int (*SetServo)(int, double) = nullptr;
    int (*GoServo)(int) = nullptr;
    int (*StopServo)(int) = nullptr;
};

} // namespace scopelink
