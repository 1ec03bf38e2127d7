// The lamp library: lamps 0 to 3, each from its section "LampN".
#include <cstdint>

#include "entry_guard.h"
#include "record_fill.h"

using namespace mtbstandin;

namespace {

// The two doubles close the record: 40 + 8 = 48 and 48 + 8 = 56. Bytes outside the three fields
// stay zero.
constexpr std::size_t kInfoRecord = 56;
constexpr std::size_t kInfoPresence = 16;
constexpr std::size_t kInfoLow = 40;
constexpr std::size_t kInfoHigh = 48;

// The number is not checked against a range. Lamp 7 simply reads "Lamp7", and a section that is
// not in the ini yields the fallbacks.
std::string Section(std::int32_t lamp) {
    return Indexed("Lamp", lamp);
}

} // namespace

extern "C" {

MTB_STANDIN_API std::int32_t LoadDefLampParam() {
    return Answer("LoadDefLampParam", {}, [] { return kDone; });
}

// The result comes from the ini as well, which lets a test play a failing lamp: "Result=5" returns
// 5. The record is filled before that, so a nonzero answer still arrives with its fields set.
MTB_STANDIN_API std::int32_t GetLampInfo(std::int32_t lamp, void* record) {
    return Answer("GetLampInfo", {double(lamp)}, [&] {
        const std::string section = Section(lamp);
        RecordFill fill(record, kInfoRecord);
        fill.Int32(kInfoPresence, ReadInt(section, "Present", 0));
        fill.Double(kInfoLow, ReadDouble(section, "Low", 0.0));
        fill.Double(kInfoHigh, ReadDouble(section, "High", 0.0));
        return ReadInt(section, "Result", kDone);
    });
}

// The buffer must hold 128 bytes, since FillText zeroes that much even for a short name. A lamp
// without a name gives an empty text and kDone.
MTB_STANDIN_API std::int32_t GetLampName(std::int32_t lamp, char* name) {
    return Answer("GetLampName", {double(lamp)}, [&] {
        FillText(name, ReadText(Section(lamp), "Name", ""));
        return kDone;
    });
}

// Reads nothing from the ini: the status is 0 for a lamp that is present and for one that is not.
MTB_STANDIN_API std::int32_t GetLampStatus(std::int32_t lamp, std::int32_t* status) {
    return Answer("GetLampStatus", {double(lamp)}, [&] {
        *status = 0;
        return kDone;
    });
}

MTB_STANDIN_API std::int32_t GetLamp(std::int32_t lamp, double* value) {
    return Answer("GetLamp", {double(lamp)}, [&] {
        *value = 0.0;
        return kDone;
    });
}

// Only the log remembers the value. After SetLamp(0, 5.0) the log gains "SetLamp 0 5" and
// GetLamp(0) still gives 0.0.
MTB_STANDIN_API std::int32_t SetLamp(std::int32_t lamp, double value) {
    return Answer("SetLamp", {double(lamp), value}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t SetLamponoff(std::int32_t lamp, std::int32_t on) {
    return Answer("SetLamponoff", {double(lamp), double(on)}, [] { return kDone; });
}

// Answers 0 even after SetLamponoff(lamp, 1). The tests list this entry point as optional and also
// load a lamp library that lacks it.
MTB_STANDIN_API std::int32_t GetLamponoff(std::int32_t lamp, std::int32_t* on) {
    return Answer("GetLamponoff", {double(lamp)}, [&] {
        *on = 0;
        return kDone;
    });
}

MTB_STANDIN_API std::int32_t SetLampRemote(std::int32_t lamp, std::int32_t remote) {
    return Answer("SetLampRemote", {double(lamp), double(remote)}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t SetLamp3200K(std::int32_t lamp) {
    return Answer("SetLamp3200K", {double(lamp)}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t SetLamp3200K_KFILTER(std::int32_t lamp, std::int32_t filter) {
    // Arguments are logged in parameter order, so lamp 1 with filter 2 ends its line in "1 2".
    return Answer("SetLamp3200K_KFILTER", {double(lamp), double(filter)}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t SetLevelIntensity(std::int32_t lamp, std::int32_t level) {
    return Answer("SetLevelIntensity", {double(lamp), double(level)}, [] { return kDone; });
}

// The level is 0 whatever SetLevelIntensity was given; a test that wants to see the level sent
// must read the call log.
MTB_STANDIN_API std::int32_t GetLevelIntensity(std::int32_t lamp, std::int32_t* level) {
    return Answer("GetLevelIntensity", {double(lamp)}, [&] {
        *level = 0;
        return kDone;
    });
}

MTB_STANDIN_API std::int32_t SetLevel(std::int32_t lamp, std::int32_t level) {
    return Answer("SetLevel", {double(lamp), double(level)}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t GetLevel(std::int32_t lamp, std::int32_t* level) {
    return Answer("GetLevel", {double(lamp)}, [&] {
        *level = 0;
        return kDone;
    });
}

} // extern "C"
