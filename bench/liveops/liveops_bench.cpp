// offset and subtract of 2048 x 2048 planes (8-bit, 16-bit, float) through
// ImageOp::ApplyOp into a target image of the plane's size, against numpy
// on the same planes (one thread), in the same run. Counters:
//   speed_vs_numpy       numpy's time over ours (target: 1.0 or more)
//   bandwidth_vs_memcpy  bytes moved per second over memcpy's, on a plane's
//                        bytes (offset: one plane read, one written;
//                        subtract: two read, one written; target: 0.5 or
//                        more): medians of ours and memcpy timed in turn,
//                        the same number of times
// numpy's references: offset np.clip(a.astype(np.int32) + k, 0, max)
// .astype(type) for the integer types and np.clip(a + k, FLT_MIN, FLT_MAX)
// for float; subtract a - np.minimum(a, b) for the integer types and a - b
// for float. For speed_vs_numpy ours is the best of the iterations,
// numpy's the best of its repeats.
#include "image_op.h"

#include "bench_planes.h"
#include "bench_store.h"
#include "python_timings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace liveops_bench;

struct TypeCase {
    int32_t type;
    const char* dtype;
    std::size_t bytes;
    double offset;
};
const TypeCase kGrey8{MM_8_BIT_GREY, "uint8", 1, 37};
const TypeCase kGrey16{MM_16_BIT_GREY, "uint16", 2, 1234};
const TypeCase kFloat{MM_32_BIT_FLOAT, "float32", 4, -12.5};

// Two random source planes and a target of one type.
struct Planes {
    MM_IMAGE_HANDLE a = 0, b = 0, target = 0;
    std::vector<char> bytesA, bytesB;
};

Planes& PlanesOf(const TypeCase& c) {
    static std::map<int32_t, Planes> planes;
    Planes& p = planes[c.type];
    if (p.a == 0) {
        p.a = NewPlane(c.type);
        p.b = NewPlane(c.type);
        p.target = NewPlane(c.type);
        std::mt19937 random(uint32_t(c.type) + 3);
        for (auto* bytes : {&p.bytesA, &p.bytesB}) {
            bytes->resize(kPixels * c.bytes);
            if (c.type == MM_32_BIT_FLOAT) {
                std::uniform_real_distribution<float> value(-1e4f, 1e4f);
                for (std::size_t i = 0; i < kPixels; ++i) {
                    const float v = value(random);
                    std::memcpy(bytes->data() + i * 4, &v, 4);
                }
            } else {
                for (char& byte : *bytes)
                    byte = char(random());
            }
        }
        MM_VECTOR at{};
        MM_WriteBufferToLeaf(p.a, at, p.bytesA.data(), uint32_t(p.bytesA.size()));
        MM_WriteBufferToLeaf(p.b, at, p.bytesB.data(), uint32_t(p.bytesB.size()));
    }
    return p;
}

// numpy's seconds by name ("offset_uint8", "subtract_float32", ...).
const std::map<std::string, double>& NumpyTimes() {
    static const std::map<std::string, double> times = [] {
        std::map<std::string, double> all;
        for (const TypeCase* c : {&kGrey8, &kGrey16, &kFloat}) {
            Planes& p = PlanesOf(*c);
            const bench_support::ReferenceDataFile a(p.bytesA.data(), p.bytesA.size());
            const bench_support::ReferenceDataFile b(p.bytesB.data(), p.bytesB.size());
            const std::string script =
                "import sys, timeit, numpy as np\n"
                "t = np.dtype(sys.argv[3])\n"
                "a = np.fromfile(sys.argv[1], dtype=t).reshape(2048, 2048)\n"
                "b = np.fromfile(sys.argv[2], dtype=t).reshape(2048, 2048)\n"
                "k = float(sys.argv[4])\n"
                "def best(f): return min(timeit.repeat(f, number=3, repeat=7)) / 3\n"
                "if t == np.float32:\n"
                "    f = np.finfo(np.float32)\n"
                "    kk = np.float32(k)\n"
                "    off = lambda: np.clip(a + kk, f.tiny, f.max)\n"
                "    sub = lambda: a - b\n"
                "else:\n"
                "    top = np.iinfo(t).max\n"
                "    kk = int(k)\n"
                "    off = lambda: np.clip(a.astype(np.int32) + kk, 0, top).astype(t)\n"
                "    sub = lambda: a - np.minimum(a, b)\n"
                "print('offset_' + sys.argv[3], best(off))\n"
                "print('subtract_' + sys.argv[3], best(sub))\n";
            for (const auto& [name, seconds] : bench_support::PythonTimings(
                     script, {a.path(), b.path(), c->dtype, std::to_string(c->offset)}))
                all[name] = seconds;
        }
        return all;
    }();
    return times;
}

void Run(benchmark::State& state, const TypeCase& c, bool subtract) {
    Planes& p = PlanesOf(c);
    auto* op = new liveops::TImageOpImpl(nullptr);
    op->put_Image(p.target);
    const std::u16string name = subtract ? u"subtract" : u"offset";
    BSTR opName = SysAllocString(name.c_str());
    ParameterArray parameters(subtract ? std::vector<double>{} : std::vector<double>{c.offset});
    LongArray images(subtract ? std::vector<LONG>{LONG(p.a), LONG(p.b)}
                              : std::vector<LONG>{LONG(p.a)});
    LongArray indices(subtract ? std::vector<LONG>{0, 0} : std::vector<LONG>{0});
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const HRESULT hr = op->ApplyOp(opName, parameters.v, images.v, indices.v, 0, 0, 0, 0);
        const double t =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (FAILED(hr)) {
            state.SkipWithError("ApplyOp failed");
            break;
        }
        state.SetIterationTime(t);
        best = std::min(best, t);
    }
    const std::size_t plane = kPixels * c.bytes;
    const double moved = subtract ? 3.0 : 2.0;
    const VersusMemcpy medians = TimeVersusMemcpy(
        plane, [&] { op->ApplyOp(opName, parameters.v, images.v, indices.v, 0, 0, 0, 0); });
    SysFreeString(opName);
    op->Release();
    state.counters["ours_ms"] = best * 1e3;
    state.counters["median_ms"] = medians.ours * 1e3;
    state.counters["memcpy_median_ms"] = medians.copy * 1e3;
    state.counters["bandwidth_vs_memcpy"] =
        (moved * double(plane) / medians.ours) / (2.0 * double(plane) / medians.copy);
    const auto it = NumpyTimes().find(std::string(subtract ? "subtract_" : "offset_") + c.dtype);
    if (it != NumpyTimes().end() && it->second > 0)
        state.counters["speed_vs_numpy"] = it->second / best;
}

void BM_Offset8(benchmark::State& state) {
    Run(state, kGrey8, false);
}
void BM_Offset16(benchmark::State& state) {
    Run(state, kGrey16, false);
}
void BM_OffsetFloat(benchmark::State& state) {
    Run(state, kFloat, false);
}
void BM_Subtract8(benchmark::State& state) {
    Run(state, kGrey8, true);
}
void BM_Subtract16(benchmark::State& state) {
    Run(state, kGrey16, true);
}
void BM_SubtractFloat(benchmark::State& state) {
    Run(state, kFloat, true);
}

BENCHMARK(BM_Offset8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Offset16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetFloat)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Subtract8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Subtract16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubtractFloat)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench_support::PrivateStore store("liveops-bench");
    if (!store.ready())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
