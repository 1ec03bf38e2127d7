// The stand library: the stand, from the section "Stand".
#include <cstdint>

#include "entry_guard.h"
#include "record_fill.h"

using namespace mtbstandin;

namespace {

// The fields end at byte 12; the other 24 bytes up to 36 are only zeroed, so callers find no
// leftovers there.
constexpr std::size_t kInfoRecord = 36;
constexpr std::size_t kInfoPresence = 4;
constexpr std::size_t kInfoPort = 8;

} // namespace

extern "C" {

MTB_STANDIN_API std::int32_t LoadDefStandParam() {
    return Answer("LoadDefStandParam", {}, [] { return kDone; });
}

// Presence and port are read independently: "Present=0" with "Port=4" puts 0 and 4 in the record.
MTB_STANDIN_API std::int32_t GetStativInfo(void* record) {
    return Answer("GetStativInfo", {}, [&] {
        RecordFill fill(record, kInfoRecord);
        fill.Int32(kInfoPresence, ReadInt("Stand", "Present", 0));
        fill.Int32(kInfoPort, ReadInt("Stand", "Port", 0));
        return kDone;
    });
}

// The text is filled before the result is read, so "FirmwareResult=1" returns 1 with the firmware
// text still delivered. Without that key the result is kDone, even when the text is empty.
MTB_STANDIN_API std::int32_t GetFirmwareVersion(char* text) {
    return Answer("GetFirmwareVersion", {}, [&] {
        FillText(text, ReadText("Stand", "Firmware", ""));
        return ReadInt("Stand", "FirmwareResult", kDone);
    });
}

// Unlike GetFirmwareVersion, it has no key for the result.
MTB_STANDIN_API std::int32_t GetFoc_FirmwareVersion(char* text) {
    return Answer("GetFoc_FirmwareVersion", {}, [&] {
        FillText(text, ReadText("Stand", "FocusFirmware", ""));
        return kDone;
    });
}

MTB_STANDIN_API std::int32_t GetStativChangingBytes(std::int32_t* bytes) {
    return Answer("GetStativChangingBytes", {}, [&] {
        *bytes = 0;
        return kDone;
    });
}

MTB_STANDIN_API std::int32_t SetAutomat(std::int32_t on) {
    return Answer("SetAutomat", {double(on)}, [] { return kDone; });
}

// Stays 0 after SetAutomat(1), which is only logged.
MTB_STANDIN_API std::int32_t GetAutomat(std::int32_t* on) {
    return Answer("GetAutomat", {}, [&] {
        *on = 0;
        return kDone;
    });
}

} // extern "C"
