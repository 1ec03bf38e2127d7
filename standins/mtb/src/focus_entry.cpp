// The focus library: one focus drive, from the section "Focus".
#include <cstdint>

#include "entry_guard.h"
#include "record_fill.h"

using namespace mtbstandin;

namespace {

// The name field fills the end of the record exactly: 64 + 64 = 128. RecordFill skips a field that
// crosses the end, so raising kInfoName or kNameField alone would leave the name empty without any
// error.
constexpr std::size_t kInfoRecord = 128;
constexpr std::size_t kInfoType = 16;
constexpr std::size_t kInfoName = 64;
constexpr std::size_t kNameField = 64;

} // namespace

extern "C" {

MTB_STANDIN_API std::int32_t LoadDefFocParam() {
    return Answer("LoadDefFocParam", {}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t InitFoc() {
    return Answer("InitFoc", {}, [] { return kDone; });
}

// The record must have room for 128 bytes. With no "Focus" section it comes back all zero and the
// answer is still kDone, so type 0 is the only sign of a missing drive.
MTB_STANDIN_API std::int32_t GetFocInfo(void* record) {
    return Answer("GetFocInfo", {}, [&] {
        RecordFill fill(record, kInfoRecord);
        fill.Int32(kInfoType, ReadInt("Focus", "Type", 0));
        fill.Text(kInfoName, kNameField, ReadText("Focus", "Name", ""));
        return kDone;
    });
}

MTB_STANDIN_API std::int32_t MoveFoc(double position) {
    return Answer("MoveFoc", {position}, [] { return kDone; });
}

// The position reaches the call log and is not kept, so GetFoc reports 0.0 after it.
MTB_STANDIN_API std::int32_t GoFoc(double position) {
    return Answer("GoFoc", {position}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t GetFoc(double* position) {
    return Answer("GetFoc", {}, [&] {
        *position = 0.0;
        return kDone;
    });
}

MTB_STANDIN_API std::int32_t StopFoc() {
    return Answer("StopFoc", {}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t Set_Load_Work(std::int32_t position) {
    // The cast is required: braces refuse to narrow an integer variable to double.
    return Answer("Set_Load_Work", {double(position)}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t Get_Load_Work(std::int32_t* position) {
    return Answer("Get_Load_Work", {}, [&] {
        *position = 0;
        return kDone;
    });
}

} // extern "C"
