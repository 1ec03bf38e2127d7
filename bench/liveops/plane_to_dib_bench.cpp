// The DIB of a 2048 x 2048 plane as Blt rebuilds it on update (the kept
// block filled again). Counters:
//   BM_PlaneToDib8   bandwidth_vs_memcpy: the plane read and the DIB rows
//                    written per second over memcpy's of the plane's bytes,
//                    medians of the two timed in turn (target: 0.5 or more)
//   BM_PlaneToDib16  speed_vs_numpy: numpy's lut[map[a]] (a 16-bit plane
//                    through the 65536-entry display map and a 256-entry
//                    byte table, one thread) over ours, best of each
//                    (target: 1.0 or more)
#include "bench_planes.h"
#include "plane_dib.h"
#include "python_timings.h"

#include <random>
#include <string>

namespace {

using namespace liveops_bench;

// A random plane of the type with a display map of `levels` entries.
struct MappedPlane {
    MM_IMAGE_HANDLE image = 0;
    std::vector<char> bytes;
    std::vector<uint8_t> map;
};

MappedPlane& PlaneOf(int32_t type, std::size_t bytesPerPixel, uint32_t levels) {
    static std::map<int32_t, MappedPlane> planes;
    MappedPlane& p = planes[type];
    if (p.image == 0) {
        std::mt19937 random(uint32_t(type) * 7 + 1);
        p.bytes.resize(kPixels * bytesPerPixel);
        for (char& b : p.bytes)
            b = char(random());
        p.image = NewPlane(type);
        MM_VECTOR at{};
        MM_WriteBufferToLeaf(p.image, at, p.bytes.data(), uint32_t(p.bytes.size()));
        p.map.resize(levels);
        for (uint8_t& m : p.map)
            m = uint8_t(random());
        MM_SetMap(p.image, levels);
        const MM_HANDLE map = MM_GetMap(p.image);
        std::memcpy(MM_Lock(map, 0), p.map.data(), p.map.size());
        MM_Unlock(map, 1);
    }
    return p;
}

double NumpySeconds(const MappedPlane& p) {
    const bench_support::ReferenceDataFile a(p.bytes.data(), p.bytes.size());
    const bench_support::ReferenceDataFile m(p.map.data(), p.map.size());
    const std::string script =
        "import sys, timeit, numpy as np\n"
        "a = np.fromfile(sys.argv[1], dtype=np.uint16).reshape(2048, 2048)\n"
        "m = np.fromfile(sys.argv[2], dtype=np.uint8)\n"
        "lut = np.arange(256, dtype=np.uint8)[::-1].copy()\n"
        "best = min(timeit.repeat(lambda: lut[m[a]], number=2, repeat=5)) / 2\n"
        "print('plane_to_dib16', best)\n";
    const auto times = bench_support::PythonTimings(script, {a.path(), m.path()});
    const auto it = times.find("plane_to_dib16");
    return it == times.end() ? 0 : it->second;
}

// Ours over the benchmark's iterations, the kept block filled again each
// time; the best time.
double BestFill(benchmark::State& state, MM_IMAGE_HANDLE image, HGLOBAL& dib) {
    MM_VECTOR at{};
    double best = 1e30;
    for (auto _ : state) {
        const double t =
            SecondsOf([&] { dib = liveops::ImagePlaneToDib(image, at, nullptr, dib); });
        if (dib == 0) {
            state.SkipWithError("ImagePlaneToDib failed");
            break;
        }
        state.SetIterationTime(t);
        best = std::min(best, t);
    }
    return best;
}

void BM_PlaneToDib8(benchmark::State& state) {
    MappedPlane& p = PlaneOf(MM_8_BIT_GREY, 1, 256);
    HGLOBAL dib = 0;
    const double best = BestFill(state, p.image, dib);
    MM_VECTOR at{};
    const VersusMemcpy medians = TimeVersusMemcpy(
        kPixels, [&] { dib = liveops::ImagePlaneToDib(p.image, at, nullptr, dib); });
    GlobalFree(dib);
    state.counters["ours_ms"] = best * 1e3;
    state.counters["median_ms"] = medians.ours * 1e3;
    state.counters["memcpy_median_ms"] = medians.copy * 1e3;
    state.counters["bandwidth_vs_memcpy"] = medians.copy / medians.ours;
}

void BM_PlaneToDib16(benchmark::State& state) {
    MappedPlane& p = PlaneOf(MM_16_BIT_GREY, 2, 65536);
    HGLOBAL dib = 0;
    const double best = BestFill(state, p.image, dib);
    GlobalFree(dib);
    state.counters["ours_ms"] = best * 1e3;
    const double numpy = NumpySeconds(p);
    if (numpy > 0)
        state.counters["speed_vs_numpy"] = numpy / best;
}

BENCHMARK(BM_PlaneToDib8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaneToDib16)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
