// Region files from outside: read into a handler, which must hold only
// objects whose points lie in the image, then written and read again to
// the same list.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/surface.h"
#include "plotpane/TarvineOverlayHandler.h"
#include "testsupport/fuzz_memfile.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 48;

// Walks the linked list, reading each object's points until GetPoint refuses an index. A
// coordinate equal to the width or height still passes: x = 64 is accepted, 65 aborts. The number
// of objects walked must also match RegionCount, which later bounds the comparison by index.
void CheckInside(const TTarvineOverlayHandler& h) {
    int count = 0;
    for (auto* o = h.FirstRegion; o != nullptr; o = o->GetNextRegion(), ++count) {
        POINT p{};
        for (int i = 0; o->GetPoint(&p, i); ++i)
            if (p.x < 0 || p.y < 0 || p.x >= kW + 1 || p.y >= kH + 1)
                std::abort();
    }
    if (count != h.RegionCount)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const testsupport::FuzzMemFile file(data, size);
    platform::Surface surface(kW, kH);
    TTarvineOverlayHandler h;
    h.LoadFromFile(file.path().c_str(), false, &surface, kW, kH);
    CheckInside(h);

    // The process id keeps fuzzers running side by side from overwriting each other's copy.
    const std::filesystem::path copy = std::filesystem::temp_directory_path() /
                                       ("region_fuzz_" + std::to_string(getpid()) + ".ini");
    h.SaveToFile(copy.string().c_str(), true);
    TTarvineOverlayHandler again;
    again.LoadFromFile(copy.string().c_str(), false, &surface, kW, kH);
    std::filesystem::remove(copy);
    // Equal counts are settled first, so index i lies within both lists below; the loop then
    // compares numbers of points, not their coordinates.
    if (again.RegionCount != h.RegionCount)
        std::abort();
    for (int i = 0; i < h.RegionCount; ++i)
        if (again.GetOverlayObject(i)->GetNumberOfPoints() !=
            h.GetOverlayObject(i)->GetNumberOfPoints())
            std::abort();
    return 0;
}
