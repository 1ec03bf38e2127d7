/*
 * Fills the servo entries from the servo library in the same way as the revolvers: clear, bind,
 * load parameters, then ask each index from 0 to 5. Servos the library does not report keep the
 * Reset values, and so does the seventh entry.
 */
#include "servo.h"

namespace scopelink {

void CServo::Reset() {
    library_.Release();
    for (auto& entry : entries) {
        CopyText(entry.name, "No servo connected");
        entry.first = 0;
        entry.second = 0;
        entry.type = 0;
    }
}

void CServo::Connect(const char* configFile, const char* folder) {
    Reset();
    bool connected = library_.Connect(configFile, "Servo_dll", folder, [this] {
        library_.Bind(LoadDefServoParam, "LoadDefServoParam");
        library_.Bind(GetServoInfo, "GetServoInfo");
        library_.Bind(GetServoName, "GetServoName");
        library_.Bind(CheckServo, "CheckServo");
        library_.Bind(GetServo, "GetServo");
        library_.Bind(SetServo, "SetServo");
        library_.Bind(GoServo, "GoServo");
        library_.Bind(StopServo, "StopServo");
    });
    if (!connected)
        return;
    LoadDefServoParam();
    for (int i = 0; i < kAsked; ++i) {
        int type = CheckServo(i);
        // Only 1 and 2 count as a servo, so no name or info is requested for the others.
        if (type != 1 && type != 2)
            continue;
        ServoEntry& entry = entries[i];
        entry.type = type;
        RecordBuffer info;
        GetServoInfo(i, info.get());
        // Two doubles side by side in the info record, at byte offsets 24 and 32.
        entry.first = info.DoubleAt(24);
        entry.second = info.DoubleAt(32);
        RecordBuffer name;
        GetServoName(i, name.text());
        CopyText(entry.name, name.TextAt(0).c_str());
    }
}

} // namespace scopelink
