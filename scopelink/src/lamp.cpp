/*
 * Fills the lamp table from the vendor library. Connect resets every entry, binds the functions
 * and then asks for each lamp by index; a lamp that is not reported keeps its Reset values, type 0
 * and a range of 0 to 0.
 */
#include "lamp.h"

namespace scopelink {

void CLamp::Reset() {
    library_.Release();
    for (auto& entry : entries) {
        CopyText(entry.name, "No lamp connected");
        entry.low = 0;
        entry.high = 0;
        entry.type = 0;
    }
}

void CLamp::Connect(const char* configFile, const char* folder) {
    Reset();
    bool connected = library_.Connect(configFile, "Lamp_dll", folder, [this] {
        library_.Bind(LoadDefLampParam, "LoadDefLampParam");
        library_.Bind(GetLampInfo, "GetLampInfo");
        library_.Bind(GetLampName, "GetLampName");
        library_.Bind(GetLampStatus, "GetLampStatus");
        library_.Bind(GetLamp, "GetLamp");
        library_.Bind(SetLamp, "SetLamp");
        library_.Bind(SetLamponoff, "SetLamponoff");
        library_.Bind(SetLampRemote, "SetLampRemote");
        library_.Bind(SetLamp3200K, "SetLamp3200K");
        library_.Bind(SetLamp3200K_KFILTER, "SetLamp3200K_KFILTER");
        library_.Bind(SetLevelIntensity, "SetLevelIntensity");
        library_.Bind(GetLevelIntensity, "GetLevelIntensity");
        library_.Bind(SetLevel, "SetLevel");
        library_.Bind(GetLevel, "GetLevel");
        library_.Bind(GetLamponoff, "GetLamponoff", false);
    });
    if (!connected)
        return;
    LoadDefLampParam();
    for (int i = 0; i < kEntries; ++i) {
        RecordBuffer info;
        // Skips only this slot, so table index and lamp index stay equal: with lamp 1 absent, lamp
        // 2 still lands in entries[2].
        if (GetLampInfo(i, info.get()) != 0 || info.Int32At(16) == 0)
            continue;
        LampEntry& entry = entries[i];
        // The record's value at 16 serves only as a presence test; whatever non-zero number it
        // holds, the type stored is 2.
        entry.type = 2;
        entry.low = info.DoubleAt(40);
        entry.high = info.DoubleAt(48);
        RecordBuffer name;
        GetLampName(i, name.text());
        CopyText(entry.name, name.TextAt(0).c_str());
    }
}

} // namespace scopelink
