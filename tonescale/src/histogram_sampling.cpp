#include "histogram_sampling.h"

#include "histogram_container.h"
#include "map_curve.h"
#include "min_max.h"
#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"
#include "pixel/type_sets.h"
#include "platform/region.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tonescale {

namespace {

// How the integer grey types spread a (masked) value over the bins.
struct GreyBinning {
    std::uint32_t mask;
    std::uint32_t divisor; // d: the value's first bin is value x 16 / d
    double top;            // B, the top of the histogram's range
};

// 8-, 12- and 16-bit grey: the depth's levels over the 256 bins.
GreyBinning BinningOf(int type, const DataDepth& depth) {
    const std::uint32_t levels = DepthLevels(type, depth);
    return {levels - 1, levels / 256, double(levels - 1)};
}

void RowExtremes(const std::uint8_t* row, std::size_t n, std::uint32_t mask, std::uint32_t& mn,
                 std::uint32_t& mx) {
    std::uint8_t lo = 0xFF, hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<std::uint8_t>(row[i] & mask);
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    mn = lo;
    mx = hi;
}

void RowExtremes(const std::uint16_t* row, std::size_t n, std::uint32_t mask, std::uint32_t& mn,
                 std::uint32_t& mx) {
    std::uint16_t lo, hi;
    MaskedExtremes16(row, n, static_cast<std::uint16_t>(mask), &lo, &hi);
    mn = lo;
    mx = hi;
}

// The keys of a row's n samples from `run` on, every one, into `keys`;
// `mn` and `mx` take in their smallest and largest masked value. The keys
// are made in the lane's own width, which vectorises twice as wide, and
// the extremes taken apart, where they vectorise.
template <class T>
void FullRowKeys(const T* run, std::size_t n, std::uint32_t mask, int shift, std::uint16_t* keys,
                 std::uint32_t& mn, std::uint32_t& mx) {
    const T laneMask = T(mask);
    for (std::size_t x = 0; x < n; ++x)
        keys[x] = std::uint16_t(T(run[x] & laneMask) >> shift);
    if (n == 0)
        return;
    std::uint32_t lo, hi;
    RowExtremes(run, n, mask, lo, hi);
    mn = std::min(mn, lo);
    mx = std::max(mx, hi);
}

// The keys of one grid row's n samples from `x` on, every `step`-th, into
// `keys`, as FullRowKeys makes them. The samples are gathered first, alone
// in their loop; the extremes (in the processor's widest build) and the
// keys of the gathered samples then vectorise.
template <class T>
void StridedRowKeys(const T* row, std::int64_t x, std::int64_t step, std::size_t n,
                    std::uint32_t mask, int shift, std::uint16_t* keys, std::uint32_t& mn,
                    std::uint32_t& mx) {
    const auto laneMask = std::uint16_t(mask);
    for (std::size_t j = 0; j < n; ++j, x += step)
        keys[j] = std::uint16_t(row[x] & laneMask);
    if (n == 0)
        return;
    std::uint32_t lo, hi;
    RowExtremes(keys, n, 0xFFFF, lo, hi);
    for (std::size_t j = 0; j < n; ++j)
        keys[j] = std::uint16_t(keys[j] >> shift);
    mn = std::min(mn, lo);
    mx = std::max(mx, hi);
}

// Bytes the counting asks the memory for ahead of the keys: the samples of
// the next grid row, a cache line per step, or none.
struct Ahead {
    const char* bytes = nullptr;
    std::size_t size = 0;
};

// Counts sixteen keys into the tables in turn, four keys a load: with a
// load per key, some processors fall for long stretches into waiting on the
// counters' stores for every load.
template <int Tables>
inline void CountSixteenKeys(const std::uint16_t* keys, std::uint32_t* const (&tables)[Tables]) {
    // A word at a time, each into a register: copied into an array, the
    // words would go through the stack, two more stores a step.
#pragma GCC unroll 4
    for (std::size_t w = 0; w < 4; ++w) {
        std::uint64_t word;
        std::memcpy(&word, keys + 4 * w, sizeof word);
#pragma GCC unroll 4
        for (std::size_t k = 0; k < 4; ++k)
            ++tables[(4 * w + k) % Tables][(word >> (16 * k)) & 0xFFFF];
    }
}

// Counts keys[0..n) into the tables in turn, sixteen at a step. The first
// steps also ask for a line of `ahead` each (a row's samples take no more
// lines than its keys take steps): a plane larger than the caches then comes
// in while the counters keep the processor busy, where reading its rows
// would wait on memory.
template <int Tables>
void CountKeys(const std::uint16_t* keys, std::size_t n, std::uint32_t* const (&tables)[Tables],
               Ahead ahead) {
    constexpr std::size_t kStep = 16;
    constexpr std::size_t kLine = 64;
    const std::size_t steps = n / kStep;
    const std::size_t asking = std::min(steps, (ahead.size + kLine - 1) / kLine);
    std::size_t s = 0;
    for (; s < asking; ++s) {
        __builtin_prefetch(ahead.bytes + s * kLine);
        CountSixteenKeys(keys + s * kStep, tables);
    }
    for (; s < steps; ++s)
        CountSixteenKeys(keys + s * kStep, tables);
    for (std::size_t i = steps * kStep; i < n; ++i)
        ++tables[0][keys[i]];
}

// Whether a row's keys seldom repeat four places on, judged from four
// stretches across it: such a row counts as fast in four tables as in
// eight, and four tables of a wide histogram stay in the first-level cache
// where eight do not. Rows of one or a few values keep their eight tables.
bool FewNearRepeats(const std::uint16_t* keys, std::size_t n) {
    constexpr std::size_t kStretch = 64, kStretches = 4;
    if (n < kStretches * (kStretch + 4))
        return false;
    std::uint16_t repeats = 0;
    for (std::size_t s = 0; s < kStretches; ++s) {
        const std::uint16_t* at = keys + s * (n - kStretch - 4) / (kStretches - 1);
        for (std::size_t i = 0; i < kStretch; ++i)
            repeats = std::uint16_t(repeats + (at[i] == at[i + 4]));
    }
    return repeats < kStretches * kStretch / 16;
}

// Counts, in counts[key(value)], every sample of the grid after the centre,
// and the smallest and largest masked value, into `Tables` tables used in
// turn, so that samples of one bin close together do not wait on one
// counter's store.
template <int Tables, class T>
void CountGridInTables(const T* plane, std::size_t width, const SampleGrid& g,
                       std::int64_t firstRow, std::uint32_t mask, int shift, std::uint32_t* counts,
                       std::size_t size, std::uint32_t& mn, std::uint32_t& mx) {
    // Tables a line apart beyond their size: one key's counters in all of
    // them must not lie a multiple of 4 KiB apart, where a load waits on
    // each store to another of them as if it were its own.
    const std::size_t stride = size + 16;
    std::vector<std::uint32_t> lanes((Tables - 1) * stride, 0);
    std::uint32_t* tables[Tables];
    tables[0] = counts;
    for (int k = 1; k < Tables; ++k)
        tables[k] = lanes.data() + std::size_t(k - 1) * stride;
    // Each row's keys first, then their counts: a sample loaded between
    // the counters' stores can wait on them, as in CountKeys.
    std::vector<std::uint16_t> keys(
        g.right > g.originX ? std::size_t((g.right - g.originX - 1) / g.stepX + 1) : 0);
    std::uint32_t lo = mn, hi = mx;
    const auto count = [&](Ahead ahead) {
        if constexpr (Tables == 8) {
            if (FewNearRepeats(keys.data(), keys.size())) {
                std::uint32_t* const firstFour[4] = {tables[0], tables[1], tables[2], tables[3]};
                CountKeys(keys.data(), keys.size(), firstFour, ahead);
                return;
            }
        }
        CountKeys(keys.data(), keys.size(), tables, ahead);
    };
    if (g.stepX == 1) {
        for (std::int64_t y = firstRow; y < g.bottom; y += g.stepY) {
            const T* row = plane + std::size_t(y) * width + g.originX;
            FullRowKeys(row, keys.size(), mask, shift, keys.data(), lo, hi);
            Ahead ahead;
            if (y + g.stepY < g.bottom)
                ahead = {reinterpret_cast<const char*>(row + std::size_t(g.stepY) * width),
                         keys.size() * sizeof(T)};
            count(ahead);
        }
    } else {
        // A thinned grid's next row is not asked for: asking gained nothing.
        for (std::int64_t y = firstRow; y < g.bottom; y += g.stepY) {
            const T* row = plane + std::size_t(y) * width;
            StridedRowKeys(row, g.originX, g.stepX, keys.size(), mask, shift, keys.data(), lo, hi);
            count({});
        }
    }
    for (std::size_t i = 0; i < size; ++i)
        for (int k = 1; k < Tables; ++k)
            counts[i] += tables[k][i];
    mn = lo;
    mx = hi;
}

// Four tables, or eight where the grid has many samples per counter: they
// keep some processors from waiting several times as long on runs of
// similar values, but cost more to clear and add than a sparse grid gains.
// Rows with few near repeats use four of the eight.
template <class T>
void CountGreyGrid(const T* plane, std::size_t width, const SampleGrid& g, std::int64_t firstRow,
                   std::uint32_t mask, int shift, std::uint32_t* counts, std::size_t size,
                   std::uint32_t& mn, std::uint32_t& mx) {
    const std::int64_t rows = g.bottom > firstRow ? (g.bottom - firstRow) / g.stepY + 1 : 0;
    const std::int64_t columns = g.right > g.originX ? (g.right - g.originX) / g.stepX + 1 : 0;
    if (rows * columns >= 256 * std::int64_t(size))
        CountGridInTables<8>(plane, width, g, firstRow, mask, shift, counts, size, mn, mx);
    else
        CountGridInTables<4>(plane, width, g, firstRow, mask, shift, counts, size, mn, mx);
}

// The first grid row; row 0 is never sampled on integer planes.
std::int64_t FirstRow(const SampleGrid& g, bool isFloat) {
    return !isFloat && g.originY == 0 ? 1 : g.originY;
}

void SampleGrey(int type, const DataDepth& depth, const void* plane, std::size_t width,
                const SampleGrid& g, std::int64_t cx, std::int64_t cy, std::uint32_t* histogram,
                SampleResult& r) {
    const GreyBinning b = BinningOf(type, depth);
    std::uint32_t mn = 0, mx = 0;
    auto run = [&](auto* pixels) {
        const std::uint32_t first = pixels[std::size_t(cy) * width + std::size_t(cx)] & b.mask;
        mn = mx = first;
        const std::int64_t firstRow = FirstRow(g, false);
        if (b.divisor >= 16) {
            // One bin per value: count the bins themselves.
            const int shift = b.divisor == 16 ? 0 : (b.divisor == 64 ? 2 : 4);
            ++histogram[first >> shift];
            CountGreyGrid(pixels, width, g, firstRow, b.mask, shift, histogram, kBins, mn, mx);
            return;
        }
        // Several bins per value: count the values, then spread them.
        std::vector<std::uint32_t> values(b.mask + 1, 0);
        ++values[first];
        CountGreyGrid(pixels, width, g, firstRow, b.mask, 0, values.data(), values.size(), mn, mx);
        const std::uint32_t per = 16 / b.divisor;
        for (std::uint32_t v = 0; v <= b.mask; ++v) {
            if (values[v] == 0)
                continue;
            const std::uint32_t start = v * 16 / b.divisor;
            for (std::uint32_t k = 0; k < per; ++k)
                histogram[(start + k) % kBins] += values[v];
        }
    };
    if (type == MM_8_BIT_GREY)
        run(static_cast<const std::uint8_t*>(plane));
    else
        run(static_cast<const std::uint16_t*>(plane));
    r.min = mn;
    r.max = mx;
    r.rangeA = 0;
    r.rangeB = b.top;
}

void SampleColour(int type, const void* plane, std::size_t width, const SampleGrid& g,
                  std::int64_t cx, std::int64_t cy, std::uint32_t* histogram, SampleResult& r) {
    // Byte offsets of red, green and blue, and bytes per pixel.
    const bool reversed = pixel::kReversedColourTypes.contains(type);
    const int offset[3] = {reversed ? 0 : 2, 1, reversed ? 2 : 0};
    const std::size_t bytes = pixel::PixelBytes(type);
    const auto* base = static_cast<const std::uint8_t*>(plane);
    std::uint32_t values[3][256] = {};
    std::uint8_t mn[3], mx[3];
    const std::uint8_t* centre = base + (std::size_t(cy) * width + std::size_t(cx)) * bytes;
    for (int k = 0; k < 3; ++k) {
        mn[k] = mx[k] = centre[offset[k]];
        ++values[k][centre[offset[k]]];
    }
    for (std::int64_t y = FirstRow(g, false); y < g.bottom; y += g.stepY) {
        const std::uint8_t* row = base + std::size_t(y) * width * bytes;
        for (std::int64_t x = g.originX; x < g.right; x += g.stepX) {
            const std::uint8_t* p = row + std::size_t(x) * bytes;
            for (int k = 0; k < 3; ++k) {
                const std::uint8_t v = p[offset[k]];
                ++values[k][v];
                mn[k] = std::min(mn[k], v);
                mx[k] = std::max(mx[k], v);
            }
        }
    }
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v)
            for (int j = 0; j < 16; ++j)
                histogram[std::size_t(k) * kBins + std::size_t(v) * 16 + j] += values[k][v];
    // Packed colours: bytes blue, green, red from components red, green, blue.
    r.min = PackColour(mn[2], mn[1], mn[0]);
    r.max = PackColour(mx[2], mx[1], mx[0]);
    r.rangeA = 0;
    r.rangeB = 255;
}

void SampleFloat(const float* plane, std::size_t width, const SampleGrid& g, std::int64_t cx,
                 std::int64_t cy, float lo, float hi, std::uint32_t* histogram, SampleResult& r) {
    const std::size_t limit = std::size_t(std::max<std::int64_t>(g.count, 1));
    std::vector<float> samples;
    samples.reserve(std::min<std::size_t>(limit, 1 << 20));
    samples.push_back(plane[std::size_t(cy) * width + std::size_t(cx)]);
    for (std::int64_t y = FirstRow(g, true); y < g.bottom && samples.size() < limit; y += g.stepY) {
        const float* row = plane + std::size_t(y) * width;
        for (std::int64_t x = g.originX; x < g.right && samples.size() < limit; x += g.stepX)
            samples.push_back(row[x]);
    }
    float mn = samples.front(), mx = samples.front();
    for (float s : samples) {
        if (s < mn)
            mn = s;
        if (s > mx)
            mx = s;
    }
    const double span = double(hi) - double(lo);
    for (float s : samples) {
        std::size_t bin;
        if (s < lo)
            bin = 0;
        else if (s > hi)
            bin = kBins - 1;
        else
            bin = ClampedIndex((double(s) - lo) * double(kBins) / span, kBins);
        ++histogram[bin];
    }
    r.min = mn;
    r.max = mx;
    r.rangeA = lo;
    r.rangeB = hi;
}

std::int64_t Clamp(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return std::max(lo, std::min(v, hi));
}

} // namespace

SampleGrid MakeSampleGrid(std::int64_t width, std::int64_t height, HRGN region,
                          const SamplingSetup& setup) {
    SampleGrid g;
    RECT box{};
    if (region != 0 && GetRgnBox(region, &box) != RGN_ERROR) {
        // The last column and row of the plane are never sampled.
        g.left = Clamp(box.left, 0, width - 1);
        g.right = Clamp(box.right, 0, width - 1);
        g.top = Clamp(box.top, 0, height - 1);
        g.bottom = Clamp(box.bottom, 0, height - 1);
    } else {
        const std::int64_t mx = width < 6 ? 0 : 3, my = height < 6 ? 0 : 3;
        g.left = mx;
        g.right = width - mx;
        g.top = my;
        g.bottom = height - my;
    }
    const std::int64_t w = std::max<std::int64_t>(g.right - g.left, 0);
    const std::int64_t h = std::max<std::int64_t>(g.bottom - g.top, 0);
    std::int64_t n = w * h;
    g.originX = g.left;
    g.originY = g.top;
    if (setup.density >= 0 && n > setup.density) {
        n = setup.density;
        const double aspect = double(w) / double(h);
        const double sy = std::sqrt(double(n) / aspect);
        const double sx = aspect * sy;
        g.stepX = std::max<std::int64_t>(1, static_cast<std::int64_t>(w / sx));
        g.stepY = std::max<std::int64_t>(1, static_cast<std::int64_t>(h / sy));
        const auto r1 = static_cast<std::uint32_t>(setup.random ? setup.random() : std::rand());
        const auto r2 = static_cast<std::uint32_t>(setup.random ? setup.random() : std::rand());
        g.originX = g.left + std::int64_t(r1 % std::uint64_t(g.stepX));
        g.originY = g.top + std::int64_t(r2 % std::uint64_t(g.stepY));
    }
    g.count = n;
    return g;
}

bool PositionInside(MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    for (int d = 2; d < 10; ++d) {
        const std::uint32_t size = std::max<std::uint32_t>(MM_GetSize(image, d), 1);
        if (position.Position[d] >= size)
            return false;
    }
    return true;
}

int SampleHistogram(MM_IMAGE_HANDLE image, const MM_VECTOR& position, const void* plane,
                    HRGN region, std::uint32_t* histogram, float lo, float hi,
                    const SamplingSetup& setup, SampleResult* result) {
    if (image == 0 || MM_IsValidImageHandle(image) == 0 || histogram == nullptr ||
        result == nullptr)
        return 0;
    const int type = MM_GetImageType(image);
    if (type == MM_8_BIT_BINARY || !PositionInside(image, position) || plane == nullptr)
        return 0;
    *result = SamplePlane(type, ReadDataDepth(image, type), plane, MM_GetWidth(image),
                          MM_GetHeight(image), region, histogram, lo, hi, setup);
    return 1;
}

SampleResult SamplePlane(int type, const DataDepth& depth, const void* plane, std::int64_t width,
                         std::int64_t height, HRGN region, std::uint32_t* histogram, float lo,
                         float hi, const SamplingSetup& setup) {
    SampleResult r;
    const bool colour = pixel::IsColourType(type);
    std::fill(histogram, histogram + (colour ? 3 : 1) * kBins, 0u);
    if (width <= 0 || height <= 0)
        return r;
    const SampleGrid g = MakeSampleGrid(width, height, region, setup);
    r.count = g.count;
    const std::int64_t cx = (g.left + g.right) / 2, cy = (g.top + g.bottom) / 2;
    if (pixel::kGreyLevelTypes.contains(type)) {
        SampleGrey(type, depth, plane, std::size_t(width), g, cx, cy, histogram, r);
        r.sampled = true;
    } else if (colour) {
        SampleColour(type, plane, std::size_t(width), g, cx, cy, histogram, r);
        r.sampled = true;
    } else if (type == MM_32_BIT_FLOAT) {
        SampleFloat(static_cast<const float*>(plane), std::size_t(width), g, cx, cy, lo, hi,
                    histogram, r);
        r.sampled = true;
    }
    return r;
}

void FloatHistogramSpan(double mapMin, double mapMax, float* lo, float* hi) {
    if (mapMax == mapMin) {
        mapMax += 0.001;
        mapMin -= 0.001;
    }
    const double low = (mapMax + mapMin) / 2 - (mapMax - mapMin);
    *lo = static_cast<float>(low);
    *hi = static_cast<float>(low + 2 * (mapMax - mapMin));
}

void ChannelFloatHistogramSpan(MM_IMAGE_HANDLE image, const MM_VECTOR& position, float* lo,
                               float* hi) {
    double mapMin = 0, mapMax = 0;
    MM_GetChannelMapMin(image, position, &mapMin);
    MM_GetChannelMapMax(image, position, &mapMax);
    FloatHistogramSpan(mapMin, mapMax, lo, hi);
}

int CalculateChannelHistogram(MM_IMAGE_HANDLE image, const MM_VECTOR& position, HRGN region,
                              std::uint32_t* histogram, const SamplingSetup& setup, double* min,
                              double* max) {
    if (image == 0 || MM_IsValidImageHandle(image) == 0)
        return 0;
    const int type = MM_GetImageType(image);
    if (type == MM_8_BIT_BINARY)
        return 0;
    float lo = 0, hi = 1;
    if (type == MM_32_BIT_FLOAT)
        ChannelFloatHistogramSpan(image, position, &lo, &hi);
    try {
        pixel::LockedPlane plane(image, position);
        SampleResult r;
        if (SampleHistogram(image, position, plane.bytes(), region, histogram, lo, hi, setup, &r) ==
            0)
            return 0;
        if (min)
            *min = r.min;
        if (max)
            *max = r.max;
        return 1;
    } catch (const pixel::PlaneError&) {
        return 0;
    }
}

bool CountSaturatedSamples(int pixelType, const DataDepth& depth, const std::uint32_t* histogram,
                           double sampleMin, double sampleMax, double level,
                           std::int64_t countThreshold, std::int64_t* count) {
    // The top of the type's levels at its depth, and 4096 over the levels
    // (at least 1) as the divisor.
    double lo = 0, hi = 255, divisor = 1;
    if (pixelType == MM_32_BIT_FLOAT) {
        lo = sampleMin;
        hi = sampleMax;
    } else if (const std::uint32_t levels = DepthLevels(pixelType, depth); levels != 0) {
        hi = double(levels - 1);
        divisor = double(std::max<std::uint32_t>(1, 4096 / levels));
    }
    // A float plane of one value has no span: its level lies past the top.
    const double scaled = level / ((hi - lo) / double(kBins));
    std::int64_t n = 0;
    if (std::isnan(scaled) || scaled >= double(kBins) + 1) {
        n = 0;
    } else if (scaled >= double(kBins) - 1) {
        n = histogram[kBins - 1];
    } else if (scaled < 1) {
        n = histogram[0];
    } else {
        std::uint64_t sum = 0;
        for (std::size_t i = static_cast<std::size_t>(scaled); i < kBins; ++i)
            sum += histogram[i];
        n = static_cast<std::int64_t>(double(sum) / divisor);
    }
    if (count)
        *count = n;
    return n > countThreshold;
}

} // namespace tonescale
