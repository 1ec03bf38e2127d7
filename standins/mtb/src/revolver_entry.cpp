// The revolver library: revolvers 0 to 32, each from its section
// "RevolverN".
#include <cstdint>

#include "entry_guard.h"
#include "record_fill.h"

using namespace mtbstandin;

namespace {

// The one field filled ends the record: 36 + 4 = 40. The 36 bytes before it stay zero.
constexpr std::size_t kInfoExtRecord = 40;
constexpr std::size_t kInfoExtValue = 36;

std::string Section(std::int32_t revolver) {
    return Indexed("Revolver", revolver);
}

} // namespace

extern "C" {

MTB_STANDIN_API std::int32_t LoadDefRevParam() {
    return Answer("LoadDefRevParam", {}, [] { return kDone; });
}

// The type itself is the result, not a success code: "Type=2" returns 2 and a revolver without a
// section returns 0. An exception inside gives kFailed, so -1 is no type from the ini unless the
// file says so.
MTB_STANDIN_API std::int32_t CheckRev(std::int32_t revolver) {
    return Answer("CheckRev", {double(revolver)},
                  [&] { return ReadInt(Section(revolver), "Type", 0); });
}

// A revolver without a section has 0 positions and still answers kDone; CheckRev is what tells it
// is absent.
MTB_STANDIN_API std::int32_t GetRevPositions(std::int32_t revolver, std::int32_t* count) {
    return Answer("GetRevPositions", {double(revolver)}, [&] {
        *count = ReadInt(Section(revolver), "Positions", 0);
        return kDone;
    });
}

// The buffer must hold 128 bytes; a longer name is cut to 127.
MTB_STANDIN_API std::int32_t GetRevName(std::int32_t revolver, char* name) {
    return Answer("GetRevName", {double(revolver)}, [&] {
        FillText(name, ReadText(Section(revolver), "Name", ""));
        return kDone;
    });
}

MTB_STANDIN_API std::int32_t GetRevolverInfoExt(std::int32_t revolver, void* record) {
    return Answer("GetRevolverInfoExt", {double(revolver)}, [&] {
        RecordFill(record, kInfoExtRecord)
            .Int32(kInfoExtValue, ReadInt(Section(revolver), "InfoExt", 0));
        return kDone;
    });
}

MTB_STANDIN_API std::int32_t GetRevStat(std::int32_t revolver, std::int32_t* state) {
    return Answer("GetRevStat", {double(revolver)}, [&] {
        *state = 0;
        return kDone;
    });
}

// The position comes from the ini and falls back to 1, for an absent revolver too. SetRev does not
// change it, so a test that needs another position has to write it to the ini.
MTB_STANDIN_API std::int32_t GetRev(std::int32_t revolver, std::int32_t* position) {
    return Answer("GetRev", {double(revolver)}, [&] {
        *position = ReadInt(Section(revolver), "Position", 1);
        return kDone;
    });
}

MTB_STANDIN_API std::int32_t SetRev(std::int32_t revolver, std::int32_t position) {
    return Answer("SetRev", {double(revolver), double(position)}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t SetSecurity(std::int32_t on) {
    return Answer("SetSecurity", {double(on)}, [] { return kDone; });
}

// Builds the name from the number alone, without asking the ini for the revolver or its count:
// position 9 of a revolver with 6 positions is "Position 9".
MTB_STANDIN_API std::int32_t GetPosName(std::int32_t revolver, std::int32_t position, char* name) {
    return Answer("GetPosName", {double(revolver), double(position)}, [&] {
        FillText(name, "Position " + std::to_string(position));
        return kDone;
    });
}

} // extern "C"
