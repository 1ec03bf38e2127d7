// The light path (outlets, beams and beam splitters) as the light path
// library reports it (kept, not used by the object).
#pragma once

#include <cstdint>

#include "vendor_library.h"

namespace scopelink {

// Keeps the light path as parallel arrays: the same index in an id array and in its record or name
// array describes one item. Only the first count entries are filled; the rest stay zero from
// Reset.
class CLightPath {
public:
    static constexpr int kOutlets = 20;
    static constexpr int kBeams = 5;
    static constexpr int kSplitters = 10;
    // Bytes kept of each outlet record, copied raw without being interpreted.
    static constexpr int kOutletRecord = 88;

    CLightPath() { Reset(); }
    void Connect(const char* configFile, const char* folder);
    void Reset();

    char name[64];
    int type;
    int outletCount;
    int beamCount;
    int splitterCount;
    int outletIds[kOutlets];
    unsigned char outlets[kOutlets][kOutletRecord];
    int beamIds[kBeams];
    char beamNames[kBeams][64];
    int splitterIds[kSplitters];
    char splitterNames[kSplitters][64];

private:
    VendorLibrary library_;
    // Null until Connect binds them by export name, so each signature has to agree with the
    // library's.
    int (*LoadDefLightPathParam)() = nullptr;
    int (*GetLightPathInfo)(void*) = nullptr;
    int (*GetAllOutletID)(int*) = nullptr;
    int (*GetAllBeamID)(int*) = nullptr;
    int (*GetAllBeamSplittingID)(int*) = nullptr;
    int (*GetOutletInfo)(int, void*) = nullptr;
    int (*GetBeamInfo)(int, char*) = nullptr;
    int (*GetBeamSplittingInfo)(int, char*) = nullptr;
    int (*SetOutlet)(int) = nullptr;
    int (*GetActualOutlet)(int*) = nullptr;
    int (*GetOutletState)(int, int*) = nullptr;
    int (*GetLightPathWorkState)(int*) = nullptr;
};

} // namespace scopelink
