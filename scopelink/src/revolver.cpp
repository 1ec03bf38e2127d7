/*
 * Copies what the revolver library reports into entries, so that reading them later needs no
 * library call. Connect clears the old state, binds the functions, loads the library's parameters
 * and then asks indexes 0 to 31. The last entry is not asked and stays as Reset left it.
 */
#include "revolver.h"

namespace scopelink {

void CRevolver::Reset() {
    library_.Release();
    for (auto& entry : entries) {
        CopyText(entry.name, "No revolver connected");
        entry.positions = 0;
        entry.type = 0;
        entry.extended = 0;
    }
}

void CRevolver::Connect(const char* configFile, const char* folder) {
    Reset();
    // The function pointers are filled by this callback, so none may be called until Connect has
    // answered true.
    bool connected = library_.Connect(configFile, "Revolver_dll", folder, [this] {
        library_.Bind(LoadDefRevParam, "LoadDefRevParam");
        library_.Bind(GetRevStat, "GetRevStat");
        library_.Bind(CheckRev, "CheckRev");
        library_.Bind(GetRev, "GetRev");
        library_.Bind(SetRev, "SetRev");
        library_.Bind(GetRevPositions, "GetRevPositions");
        library_.Bind(GetRevolverInfoExt, "GetRevolverInfoExt");
        library_.Bind(SetSecurity, "SetSecurity");
        library_.Bind(GetRevName, "GetRevName");
        library_.Bind(GetPosName, "GetPosName");
    });
    if (!connected)
        return;
    LoadDefRevParam();
    for (int i = 0; i < kAsked; ++i) {
        int type = CheckRev(i);
        // Any other answer leaves the entry with its Reset text and zeros.
        if (type != 1 && type != 2)
            continue;
        RevolverEntry& entry = entries[i];
        entry.type = type;
        RecordBuffer positions;
        GetRevPositions(i, reinterpret_cast<int*>(positions.get()));
        entry.positions = positions.Int32At(0);
        RecordBuffer name;
        GetRevName(i, name.text());
        CopyText(entry.name, name.TextAt(0).c_str());
        RecordBuffer info;
        GetRevolverInfoExt(i, info.get());
        entry.extended = info.Int32At(36);
    }
}

} // namespace scopelink
