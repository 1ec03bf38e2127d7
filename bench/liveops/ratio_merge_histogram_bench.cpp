// ratio (8-bit, table mode), the weighted merge of three 16-bit images and
// the 16-bit histogram on 2048 x 2048 planes, against numpy on the same
// planes (one thread) in the same run. Counter speed_vs_numpy: numpy's time
// over ours (target: 1.0 or more). numpy's references: T[n, d] with the
// object's table; per image v = map[a] and per channel
// where(v != 0, clip(trunc(t + v * w + 0.5), 0, 255), t); np.bincount(
// a.ravel(), minlength=65536). Ours is the best of the iterations, numpy's
// the best of its repeats.
#include "bench_planes.h"
#include "histogram.h"
#include "image_op.h"
#include "python_timings.h"
#include "ratio_table.h"

#include <random>
#include <string>

namespace {

using namespace liveops_bench;

// Times three operations of the imaging objects on 2048 x 2048 planes and sets each best time
// against numpy's for the same work. The planes are made on first use and shared, and their raw
// bytes are kept beside the handles because numpy gets the same pixels through files. Each
// benchmark prepares its object, lets Best time the calls and passes the result to Compare. The
// first Compare runs the Python script for all three names at once, and later ones read the stored
// times.
struct Sources {
    MM_IMAGE_HANDLE n8 = 0, d8 = 0;
    MM_IMAGE_HANDLE deep[3] = {};
    std::vector<char> bytes8[2], bytes16[3];
    std::vector<uint8_t> map;
};

// One generator with a fixed seed fills all five planes in turn, so the data is the same in each
// run, but reordering the fills changes it.
Sources& SourcesOnce() {
    static Sources s = [] {
        Sources s;
        std::mt19937 random(11);
        MM_VECTOR at{};
        for (int k = 0; k < 2; ++k) {
            s.bytes8[k].resize(kPixels);
            for (char& b : s.bytes8[k])
                b = char(random());
            (k ? s.d8 : s.n8) = NewPlane(MM_8_BIT_GREY);
            MM_WriteBufferToLeaf(k ? s.d8 : s.n8, at, s.bytes8[k].data(), uint32_t(kPixels));
        }
        s.map.resize(65536);
        // The map keeps the high byte: 0x1234 becomes 0x12. Values 0 to 255 become 0, which the
        // merge skips, so the random planes exercise that case too.
        for (std::size_t i = 0; i < s.map.size(); ++i)
            s.map[i] = uint8_t(i >> 8);
        for (int k = 0; k < 3; ++k) {
            s.bytes16[k].resize(kPixels * 2);
            for (char& b : s.bytes16[k])
                b = char(random());
            s.deep[k] = NewPlane(MM_16_BIT_GREY);
            MM_WriteBufferToLeaf(s.deep[k], at, s.bytes16[k].data(), uint32_t(kPixels * 2));
            // The map is sized before it is fetched and locked, since the copy below writes 65536
            // bytes, one entry for each 16-bit value.
            MM_SetMap(s.deep[k], 65536);
            const MM_HANDLE map = MM_GetMap(s.deep[k]);
            std::memcpy(MM_Lock(map, 0), s.map.data(), s.map.size());
            MM_Unlock(map, 1);
        }
        return s;
    }();
    return s;
}

// One row per image, one column per channel. The script repeats these numbers as W, so change both
// together. With v = 200 in all three images, the first column gives 200, stays at 200 for weight
// 0.0, then reaches 280 and is clipped to 255.
constexpr double kWeights[3][3] = {{1.0, 0.5, 0.25}, {0.0, 0.75, 1.5}, {0.4, 0.4, 0.4}};

// numpy's seconds by name: "ratio", "merge", "histogram".
const std::map<std::string, double>& NumpyTimes(const uint8_t* table) {
    // The table of the first call is the one timed; later arguments are ignored. This holds
    // because all callers pass RatioTable().
    static const std::map<std::string, double> times = [&] {
        Sources& s = SourcesOnce();
        const bench_support::ReferenceDataFile n(s.bytes8[0].data(), kPixels);
        const bench_support::ReferenceDataFile d(s.bytes8[1].data(), kPixels);
        const bench_support::ReferenceDataFile t(table, 65536);
        const bench_support::ReferenceDataFile m(s.map.data(), s.map.size());
        const bench_support::ReferenceDataFile deep[3] = {{s.bytes16[0].data(), kPixels * 2},
                                                          {s.bytes16[1].data(), kPixels * 2},
                                                          {s.bytes16[2].data(), kPixels * 2}};
        // timeit gives the time of two calls per repeat, so the smallest of five is halved to get
        // seconds per call. In merge the first weight of a row goes to channel index 2, the last
        // byte of a pixel.
        const std::string script =
            "import sys, timeit, numpy as np\n"
            "def best(f): return min(timeit.repeat(f, number=2, repeat=5)) / 2\n"
            "u8 = lambda p: np.fromfile(p, dtype=np.uint8)\n"
            "n, d = u8(sys.argv[1]).reshape(2048, 2048), u8(sys.argv[2]).reshape(2048, 2048)\n"
            "T = u8(sys.argv[3]).reshape(256, 256)\n"
            "lut = u8(sys.argv[4])\n"
            "deep = [np.fromfile(p, dtype=np.uint16).reshape(2048, 2048) for p in sys.argv[5:8]]\n"
            "W = [(1.0, 0.5, 0.25), (0.0, 0.75, 1.5), (0.4, 0.4, 0.4)]\n"
            "def merge():\n"
            "    t = np.zeros((2048, 2048, 3))\n"
            "    for a, w in zip(deep, W):\n"
            "        v = lut[a].astype(np.float64)\n"
            "        for c, wc in zip((2, 1, 0), w):\n"
            "            x = np.clip(np.trunc(t[..., c] + v * wc + 0.5), 0, 255)\n"
            "            t[..., c] = np.where(v != 0, x, t[..., c])\n"
            "    return t.astype(np.uint8)\n"
            "print('ratio', best(lambda: T[n, d]))\n"
            "print('merge', best(merge))\n"
            "print('histogram', best(lambda: np.bincount(deep[0].ravel(), minlength=65536)))\n";
        // The order of the paths is the order of sys.argv in the script: 1 to 4 are n, d, table
        // and map, and 5 to 7 the deep planes.
        return bench_support::PythonTimings(script,
                                            {n.path(), d.path(), t.path(), m.path(), deep[0].path(),
                                             deep[1].path(), deep[2].path()});
    }();
    return times;
}

// Only run() lies between the clock readings. The first failing HRESULT ends the loop with an
// error; if no run succeeded the result is still 1e30.
template <class F> double Best(benchmark::State& state, F run) {
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const HRESULT hr = run();
        const double t =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (FAILED(hr)) {
            state.SkipWithError("the operation failed");
            break;
        }
        state.SetIterationTime(t);
        best = std::min(best, t);
    }
    return best;
}

// Without a numpy time for the name the speed counter is left out, and ours_ms is still reported.
// For example, 20 ms for numpy and 5 ms for ours give 4.0.
void Compare(benchmark::State& state, const char* name, double best, const uint8_t* table) {
    state.counters["ours_ms"] = best * 1e3;
    const auto& times = NumpyTimes(table);
    const auto it = times.find(name);
    if (it != times.end() && it->second > 0)
        state.counters["speed_vs_numpy"] = it->second / best;
}

// The table of the ratio run (scale 1.5, both levels 10), for numpy.
const std::vector<uint8_t>& RatioTable() {
    // The three arguments must equal the first three parameters in BM_Ratio8Table, or the
    // comparison of the tables there fails.
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(liveops::kRatioLevels * liveops::kRatioLevels);
        liveops::BuildRatioTable(t.data(), 1.5, 10, 10);
        return t;
    }();
    return table;
}

void BM_Ratio8Table(benchmark::State& state) {
    Sources& s = SourcesOnce();
    auto* op = new liveops::TImageOpImpl(nullptr);
    BSTR name = SysAllocString(u"ratio");
    ParameterArray parameters({1.5, 10, 10, 0});
    LongArray images({LONG(s.n8), LONG(s.d8)});
    LongArray indices({0, 0});
    const double best = Best(
        state, [&] { return op->ApplyOp(name, parameters.v, images.v, indices.v, 0, 0, 0, 0); });
    // The speeds compare only if both sides look up the same table, so a missing or differing one
    // marks the run as an error.
    if (!op->ratioTable() ||
        !std::equal(RatioTable().begin(), RatioTable().end(), op->ratioTable()))
        state.SkipWithError("the object's table is not numpy's");
    SysFreeString(name);
    op->Release();
    Compare(state, "ratio", best, RatioTable().data());
}

void BM_WeightedMerge16(benchmark::State& state) {
    Sources& s = SourcesOnce();
    auto* op = new liveops::TImageOpImpl(nullptr);
    BSTR name = SysAllocString(u"weightedMergeRGB");
    // One leading 0, then the weights row by row, ten values in all: 0, 1.0, 0.5, 0.25, 0.0, 0.75
    // and so on.
    std::vector<double> values = {0};
    for (const auto& w : kWeights)
        values.insert(values.end(), w, w + 3);
    ParameterArray parameters(values);
    LongArray images({LONG(s.deep[0]), LONG(s.deep[1]), LONG(s.deep[2])});
    LongArray indices({0, 0, 0});
    // A fresh target per run, as numpy's model starts from zeros.
    const MM_IMAGE_HANDLE target = NewPlane(MM_24_BIT_COLOUR);
    const std::vector<char> zeros(kPixels * 3, 0);
    const double best = Best(state, [&] {
        MM_VECTOR at{};
        // Clearing the target is inside the timed run on purpose: numpy's merge also makes its
        // zeros within its timed call.
        MM_WriteBufferToLeaf(target, at, zeros.data(), uint32_t(zeros.size()));
        op->put_Image(target);
        return op->ApplyOp(name, parameters.v, images.v, indices.v, 0, 0, 0, 0);
    });
    SysFreeString(name);
    op->Release();
    MM_DeleteImage(target);
    Compare(state, "merge", best, RatioTable().data());
}

void BM_Histogram16(benchmark::State& state) {
    Sources& s = SourcesOnce();
    auto* h = new liveops::THistogramImpl(nullptr);
    h->put_Image(s.deep[0]);
    const double best = Best(state, [&] {
        h->put_ImageIndex(0); // a put: the next query counts again
        double mean = 0;
        // Mean is the query that sets off the count, so its own work is part of our time, while
        // numpy's reference is the bincount alone.
        return h->Mean(&mean);
    });
    h->Release();
    // The histogram has no use for the table, but this may be the first call to NumpyTimes, which
    // then times the ratio as well.
    Compare(state, "histogram", best, RatioTable().data());
}

BENCHMARK(BM_Ratio8Table)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeightedMerge16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Histogram16)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
