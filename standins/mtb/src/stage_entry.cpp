// The stage library: one stage, from the section "Stage".
#include <cstdint>

#include "entry_guard.h"
#include "record_fill.h"

using namespace mtbstandin;

namespace {

// The name field ends with the record: 136 + 64 = 200. Moving it or making it longer needs a
// larger record, or RecordFill leaves the name out.
constexpr std::size_t kInfoRecord = 200;
constexpr std::size_t kInfoType = 16;
constexpr std::size_t kInfoName = 136;
constexpr std::size_t kNameField = 64;

} // namespace

extern "C" {

MTB_STANDIN_API std::int32_t LoadDefStageParam() {
    return Answer("LoadDefStageParam", {}, [] { return kDone; });
}

// The name is cut to 63 bytes by its field. Without a "Stage" section the record is all zero and
// the answer still kDone.
MTB_STANDIN_API std::int32_t GetStageInfo(void* record) {
    return Answer("GetStageInfo", {}, [&] {
        RecordFill fill(record, kInfoRecord);
        fill.Int32(kInfoType, ReadInt("Stage", "Type", 0));
        fill.Text(kInfoName, kNameField, ReadText("Stage", "Name", ""));
        return kDone;
    });
}

// Reports the origin whatever MoveStage, GoStage or SetStage was given, since those calls only
// leave their x and y in the log.
MTB_STANDIN_API std::int32_t GetStage(double* x, double* y) {
    return Answer("GetStage", {}, [&] {
        *x = 0.0;
        *y = 0.0;
        return kDone;
    });
}

MTB_STANDIN_API std::int32_t MoveStage(double x, double y) {
    return Answer("MoveStage", {x, y}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t GoStage(double x, double y) {
    return Answer("GoStage", {x, y}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t StopStage() {
    return Answer("StopStage", {}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t SetStage(double x, double y) {
    return Answer("SetStage", {x, y}, [] { return kDone; });
}

} // extern "C"
