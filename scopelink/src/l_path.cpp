/*
 * Reads the light path's outlets, beams and splitters from the vendor library into fixed arrays.
 * Connect resets, binds the functions, then reads an info record whose type and counts steer the
 * three listing loops. If the library fails to connect or the type is neither 1 nor 2, the values
 * from Reset stay.
 */
#include "l_path.h"

#include <algorithm>
#include <cstring>

namespace scopelink {

void CLightPath::Reset() {
    library_.Release();
    CopyText(name, "no light path control connected");
    type = 0;
    outletCount = beamCount = splitterCount = 0;
    std::memset(outletIds, 0, sizeof outletIds);
    std::memset(outlets, 0, sizeof outlets);
    std::memset(beamIds, 0, sizeof beamIds);
    std::memset(beamNames, 0, sizeof beamNames);
    std::memset(splitterIds, 0, sizeof splitterIds);
    std::memset(splitterNames, 0, sizeof splitterNames);
}

void CLightPath::Connect(const char* configFile, const char* folder) {
    Reset();
    bool connected = library_.Connect(configFile, "Lightpath_dll", folder, [this] {
        library_.Bind(LoadDefLightPathParam, "LoadDefLightPathParam");
        library_.Bind(GetLightPathInfo, "GetLightPathInfo");
        library_.Bind(GetAllOutletID, "GetAllOutletID");
        library_.Bind(GetAllBeamID, "GetAllBeamID");
        library_.Bind(GetAllBeamSplittingID, "GetAllBeamSplittingID");
        library_.Bind(GetOutletInfo, "GetOutletInfo");
        library_.Bind(GetBeamInfo, "GetBeamInfo");
        library_.Bind(GetBeamSplittingInfo, "GetBeamSplittingInfo");
        library_.Bind(SetOutlet, "SetOutlet");
        library_.Bind(GetActualOutlet, "GetActualOutlet");
        library_.Bind(GetOutletState, "GetOutletState");
        library_.Bind(GetLightPathWorkState, "GetLightPathWorkState");
    });
    if (!connected)
        return;
    LoadDefLightPathParam();
    RecordBuffer info;
    GetLightPathInfo(info.get());
    int reported = info.Int32At(16);
    if (reported != 1 && reported != 2)
        return;
    type = reported;
    // Drops the placeholder, which no longer holds; no name is read from the record, so a
    // connected light path has an empty one.
    name[0] = '\0';
    // The counts bound the loops below, so they are clamped to the array sizes first: a reported
    // 25 outlets becomes 20, a -1 becomes 0.
    outletCount = std::clamp(info.Int32At(20), 0, kOutlets);
    beamCount = std::clamp(info.Int32At(24), 0, kBeams);
    splitterCount = std::clamp(info.Int32At(28), 0, kSplitters);

    RecordBuffer ids;
    // The call takes no length, so the library fills a RecordBuffer and only outletCount ids are
    // copied out.
    GetAllOutletID(reinterpret_cast<int*>(ids.get()));
    for (int i = 0; i < outletCount; ++i) {
        // Ids lie packed as 4-byte integers, so i = 3 is read from byte 12.
        outletIds[i] = ids.Int32At(4 * static_cast<std::size_t>(i));
        RecordBuffer outlet;
        GetOutletInfo(outletIds[i], outlet.get());
        std::memcpy(outlets[i], outlet.bytes, kOutletRecord);
    }
    RecordBuffer beams;
    GetAllBeamID(reinterpret_cast<int*>(beams.get()));
    for (int i = 0; i < beamCount; ++i) {
        beamIds[i] = beams.Int32At(4 * static_cast<std::size_t>(i));
        RecordBuffer text;
        // An answer other than 0 gives an empty name but keeps the slot, so names stay in step
        // with beamIds.
        CopyText(beamNames[i],
                 GetBeamInfo(beamIds[i], text.text()) == 0 ? text.TextAt(0).c_str() : "");
    }
    RecordBuffer splitters;
    GetAllBeamSplittingID(reinterpret_cast<int*>(splitters.get()));
    for (int i = 0; i < splitterCount; ++i) {
        splitterIds[i] = splitters.Int32At(4 * static_cast<std::size_t>(i));
        RecordBuffer text;
        CopyText(splitterNames[i], GetBeamSplittingInfo(splitterIds[i], text.text()) == 0
                                       ? text.TextAt(0).c_str()
                                       : "");
    }
}

} // namespace scopelink
