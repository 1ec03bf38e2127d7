// The light path library: one light path, from the section "LightPath".
// Outlets, beams and beam splitters are numbered from 1 to their count.
#include <algorithm>
#include <cstdint>

#include "entry_guard.h"
#include "record_fill.h"

using namespace mtbstandin;

namespace {

// Four adjacent 32-bit fields from byte 16 fill the rest of the record: the last one ends at 28 +
// 4 = 32.
constexpr std::size_t kInfoRecord = 32;
constexpr std::size_t kInfoType = 16;
constexpr std::size_t kInfoOutlets = 20;
constexpr std::size_t kInfoBeams = 24;
constexpr std::size_t kInfoSplitters = 28;
constexpr std::size_t kOutletRecord = 88;
// The identifier lists the callers pass hold this many entries.
constexpr std::int32_t kMostOutlets = 20;
// ListIds cuts its list at these limits, so raising one makes it write further into the array the
// caller passes.
constexpr std::int32_t kMostBeams = 5;
constexpr std::int32_t kMostSplitters = 10;

// Gives the number as the ini states it, without a limit: it can be negative or larger than a
// caller's list. Code that writes by this count has to bound it first, as ListIds does.
std::int32_t Count(const char* key) {
    return ReadInt("LightPath", key, 0);
}

// Writes 1, 2, 3 and so on up to the bounded count: 25 outlets give 1 to 20, and a negative count
// gives nothing. Entries after the last identifier keep what the caller had there, and the result
// does not tell how many were written.
std::int32_t ListIds(const char* key, std::int32_t most, std::int32_t* ids) {
    const std::int32_t count = std::clamp(Count(key), 0, most);
    for (std::int32_t i = 0; i < count; ++i)
        ids[i] = i + 1;
    return kDone;
}

// "Beam" 2 names the beam from the key "Beam2", else "Beam 2".
std::int32_t NameOf(const char* kind, const char* countKey, std::int32_t id, char* name) {
    // Checked against the unbounded count, so with "Outlets"-style counts above the list limit the
    // higher identifiers still have names. The buffer is emptied before failing, which keeps a
    // name from an earlier call from being read as this one's.
    if (id < 1 || id > Count(countKey)) {
        FillText(name, "");
        return kFailed;
    }
    const std::string fallback = std::string(kind) + " " + std::to_string(id);
    FillText(name, ReadText("LightPath", Indexed(kind, id), fallback));
    return kDone;
}

} // namespace

extern "C" {

MTB_STANDIN_API std::int32_t LoadDefLightPathParam() {
    return Answer("LoadDefLightPathParam", {}, [] { return kDone; });
}

// The counts go out unbounded: with Outlets=25 the record says 25 although GetAllOutletID lists
// 20.
MTB_STANDIN_API std::int32_t GetLightPathInfo(void* record) {
    return Answer("GetLightPathInfo", {}, [&] {
        RecordFill fill(record, kInfoRecord);
        fill.Int32(kInfoType, ReadInt("LightPath", "Type", 0));
        fill.Int32(kInfoOutlets, Count("Outlets"));
        fill.Int32(kInfoBeams, Count("Beams"));
        fill.Int32(kInfoSplitters, Count("BeamSplitters"));
        return kDone;
    });
}

MTB_STANDIN_API std::int32_t GetAllOutletID(std::int32_t* ids) {
    return Answer("GetAllOutletID", {}, [&] { return ListIds("Outlets", kMostOutlets, ids); });
}

MTB_STANDIN_API std::int32_t GetAllBeamID(std::int32_t* ids) {
    return Answer("GetAllBeamID", {}, [&] { return ListIds("Beams", kMostBeams, ids); });
}

MTB_STANDIN_API std::int32_t GetAllBeamSplittingID(std::int32_t* ids) {
    return Answer("GetAllBeamSplittingID", {},
                  [&] { return ListIds("BeamSplitters", kMostSplitters, ids); });
}

MTB_STANDIN_API std::int32_t GetOutletInfo(std::int32_t id, void* record) {
    return Answer("GetOutletInfo", {double(id)}, [&] {
        // The record is zeroed and given the identifier before the range is checked, so an unknown
        // outlet returns kFailed with its own number in the record. The temporary may go at once,
        // because its writes land in the caller's memory.
        RecordFill(record, kOutletRecord).Int32(0, id);
        return id >= 1 && id <= Count("Outlets") ? kDone : kFailed;
    });
}

MTB_STANDIN_API std::int32_t GetBeamInfo(std::int32_t id, char* name) {
    return Answer("GetBeamInfo", {double(id)}, [&] { return NameOf("Beam", "Beams", id, name); });
}

MTB_STANDIN_API std::int32_t GetBeamSplittingInfo(std::int32_t id, char* name) {
    return Answer("GetBeamSplittingInfo", {double(id)},
                  [&] { return NameOf("BeamSplitter", "BeamSplitters", id, name); });
}

// Accepts any identifier, even one GetOutletInfo rejects, and does not keep it: GetActualOutlet
// goes on answering 0.
MTB_STANDIN_API std::int32_t SetOutlet(std::int32_t id) {
    return Answer("SetOutlet", {double(id)}, [] { return kDone; });
}

MTB_STANDIN_API std::int32_t GetActualOutlet(std::int32_t* id) {
    return Answer("GetActualOutlet", {}, [&] {
        *id = 0;
        return kDone;
    });
}

// The state is 0 for any identifier, with no look at the outlet count.
MTB_STANDIN_API std::int32_t GetOutletState(std::int32_t id, std::int32_t* state) {
    return Answer("GetOutletState", {double(id)}, [&] {
        *state = 0;
        return kDone;
    });
}

MTB_STANDIN_API std::int32_t GetLightPathWorkState(std::int32_t* state) {
    return Answer("GetLightPathWorkState", {}, [&] {
        *state = 0;
        return kDone;
    });
}

} // extern "C"
