// The servo library: servos 0 to 6, each from its section "ServoN".
#include <cstdint>

#include "entry_guard.h"
#include "record_fill.h"

using namespace mtbstandin;

namespace {

// The two doubles are adjacent and end the record: 24 + 8 = 32 and 32 + 8 = 40.
constexpr std::size_t kInfoRecord = 40;
constexpr std::size_t kInfoFirst = 24;
constexpr std::size_t kInfoSecond = 32;

std::string Section(std::int32_t servo) {
    return Indexed("Servo", servo);
}

} // namespace

extern "C" {

MTB_STANDIN_API std::int32_t LoadDefServoParam() {
    return Answer("LoadDefServoParam", {}, [] { return kDone; });
}

// Returns the type as the result, so 0 means that the section or its "Type" is missing rather than
// that the check succeeded.
MTB_STANDIN_API std::int32_t CheckServo(std::int32_t servo) {
    return Answer("CheckServo", {double(servo)},
                  [&] { return ReadInt(Section(servo), "Type", 0); });
}

// An absent servo gives two zeros and kDone, the same as a servo whose values are 0.0. Only
// CheckServo tells the two apart.
MTB_STANDIN_API std::int32_t GetServoInfo(std::int32_t servo, void* record) {
    return Answer("GetServoInfo", {double(servo)}, [&] {
        RecordFill fill(record, kInfoRecord);
        fill.Double(kInfoFirst, ReadDouble(Section(servo), "Info1", 0.0));
        fill.Double(kInfoSecond, ReadDouble(Section(servo), "Info2", 0.0));
        return kDone;
    });
}

// Zeroes 128 bytes of the buffer before the name goes in, however short the name is.
MTB_STANDIN_API std::int32_t GetServoName(std::int32_t servo, char* name) {
    return Answer("GetServoName", {double(servo)}, [&] {
        FillText(name, ReadText(Section(servo), "Name", ""));
        return kDone;
    });
}

MTB_STANDIN_API std::int32_t GetServo(std::int32_t servo, double* value) {
    return Answer("GetServo", {double(servo)}, [&] {
        *value = 0.0;
        return kDone;
    });
}

// The value goes to the log and nowhere else: GetServo answers 0.0 after SetServo(4, 1.5), and the
// same holds after GoServo.
MTB_STANDIN_API std::int32_t SetServo(std::int32_t servo, double value) {
    return Answer("SetServo", {double(servo), value}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t GoServo(std::int32_t servo, double value) {
    return Answer("GoServo", {double(servo), value}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t StopServo(std::int32_t servo) {
    return Answer("StopServo", {double(servo)}, [] { return kDone; });
}

} // extern "C"
