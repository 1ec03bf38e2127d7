#include "row_kernels.h"

#include <algorithm>
#include <cstring>

#include "imagestore/images.h"
#include "rowbands/row_bands.h"

namespace screenout {

namespace {

using Row = void (*)(const PlaneJob&, const std::byte* __restrict in, std::uint8_t* __restrict out);

void CopyRow(const PlaneJob& job, const std::byte* __restrict in, std::uint8_t* __restrict out) {
    std::memcpy(out, in, job.width);
}

// Four look-ups gathered into one 32-bit store: scalar loads of the
// 64 K-entry table (it stays in the level-2 cache) outrun the vector
// gathers, and fewer, wider stores leave the load ports to the look-ups.
template <unsigned Mask>
void Grey16Row(const PlaneJob& job, const std::byte* __restrict in, std::uint8_t* __restrict out) {
    const std::uint8_t* __restrict map = job.map;
    const std::uint32_t n = job.width;
    const auto at = [in](std::uint32_t x) {
        std::uint16_t v;
        std::memcpy(&v, in + 2 * std::size_t(x), 2);
        return v & Mask;
    };
    std::uint32_t x = 0;
#pragma GCC unroll 4
    for (; x + 4 <= n; x += 4) {
        const std::uint32_t four = std::uint32_t(map[at(x)]) | std::uint32_t(map[at(x + 1)]) << 8 |
                                   std::uint32_t(map[at(x + 2)]) << 16 |
                                   std::uint32_t(map[at(x + 3)]) << 24;
        std::memcpy(out + x, &four, 4);
    }
    for (; x < n; ++x)
        out[x] = map[at(x)];
}

// Inlined into a plain and an AVX-512 copy: the same operations in the same
// order, so the bytes agree; the wide copy divides eight pixels at a time.
[[gnu::always_inline]] inline void FloatRowBody(const PlaneJob& job, const std::byte* __restrict in,
                                                std::uint8_t* __restrict out) {
    const std::uint8_t* __restrict map = job.map;
    const double low = job.mapMin, high = job.mapMax;
    const double range = high == low ? 1.0 : high - low;
    const std::uint32_t n = job.width;
    // In chunks: first the indices, without branches so that the compiler
    // vectorises them, then the look-ups. Below the minimum (or not a
    // number): 0; above the maximum: 0xFFFF; else (value - minimum) x 65280
    // / range, truncated.
    constexpr std::uint32_t kChunk = 512;
    std::int32_t k[kChunk];
    for (std::uint32_t first = 0; first < n; first += kChunk) {
        const std::uint32_t count = std::min(kChunk, n - first);
        const std::byte* from = in + 4 * std::size_t(first);
        for (std::uint32_t x = 0; x < count; ++x) {
            float f;
            std::memcpy(&f, from + 4 * std::size_t(x), 4);
            const double v = f;
            double t = (v - low) * 65280.0 / range;
            t = t >= 0.0 ? t : 0.0;
            t = t <= 65535.0 ? t : 65535.0;
            std::int32_t i = std::int32_t(t);
            i = v > high ? 0xFFFF : i;
            i = v >= low ? i : 0;
            k[x] = i;
        }
        for (std::uint32_t x = 0; x < count; ++x)
            out[first + x] = map[k[x]];
    }
}

void FloatRow(const PlaneJob& job, const std::byte* __restrict in, std::uint8_t* __restrict out) {
    FloatRowBody(job, in, out);
}

[[gnu::target("avx512f,avx512vl,avx512dq")]] void
FloatRowAvx512(const PlaneJob& job, const std::byte* __restrict in, std::uint8_t* __restrict out) {
    FloatRowBody(job, in, out);
}

bool HasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512vl") &&
                            __builtin_cpu_supports("avx512dq");
    return has;
}

// Colour: source offsets of red, green and blue in a pixel of Step bytes;
// the DIB pixel of OutStep bytes takes mapped blue, green, red in bytes 0, 1,
// 2 (reversed 32-bit colour: red, green, blue, as its masks say).
template <int Step, int R, int G, int B, int OutStep, bool RedFirst>
void ColourRow(const PlaneJob& job, const std::byte* __restrict in, std::uint8_t* __restrict out) {
    const std::uint8_t* __restrict red = job.map;
    const std::uint8_t* __restrict green = job.map + 256;
    const std::uint8_t* __restrict blue = job.map + 512;
    const auto* s = reinterpret_cast<const std::uint8_t*>(in);
    const std::uint32_t n = job.width;
    for (std::uint32_t x = 0; x < n; ++x) {
        const std::uint8_t* p = s + std::size_t(x) * Step;
        std::uint8_t* d = out + std::size_t(x) * OutStep;
        const std::uint8_t r = red[p[R]], g = green[p[G]], b = blue[p[B]];
        d[0] = RedFirst ? r : b;
        d[1] = g;
        d[2] = RedFirst ? b : r;
    }
}

Row KernelFor(int type) {
    switch (type) {
    case MM_8_BIT_BINARY:
    case MM_8_BIT_GREY:
        return CopyRow;
    case MM_12_BIT_GREY:
        return Grey16Row<0x0FFF>;
    case MM_16_BIT_GREY:
        return Grey16Row<0xFFFF>;
    case MM_32_BIT_FLOAT:
        return HasAvx512() ? FloatRowAvx512 : FloatRow;
    case MM_24_BIT_COLOUR:
        return ColourRow<3, 2, 1, 0, 3, false>;
    case MM_24_BIT_REVCOLOUR:
        return ColourRow<3, 0, 1, 2, 3, false>;
    case MM_32_BIT_COLOUR:
        return ColourRow<4, 2, 1, 0, 4, false>;
    case MM_32_BIT_REVCOLOUR:
        return ColourRow<4, 0, 1, 2, 4, true>;
    default:
        return nullptr;
    }
}

std::size_t SourcePixelBytes(int type) {
    switch (type) {
    case MM_12_BIT_GREY:
    case MM_16_BIT_GREY:
        return 2;
    case MM_32_BIT_FLOAT:
    case MM_32_BIT_COLOUR:
    case MM_32_BIT_REVCOLOUR:
        return 4;
    case MM_24_BIT_COLOUR:
    case MM_24_BIT_REVCOLOUR:
        return 3;
    default:
        return 1;
    }
}

void RunRows(const PlaneJob& job, Row row, std::uint32_t first, std::uint32_t end) {
    const std::size_t inBytes = std::size_t(job.width) * SourcePixelBytes(job.type);
    for (std::uint32_t r = first; r < end; ++r)
        row(job, job.plane + std::size_t(r) * inBytes,
            reinterpret_cast<std::uint8_t*>(job.bits) +
                std::size_t(job.height - 1 - r) * job.stride);
}

struct RowBand {
    const PlaneJob* job;
    Row row;
};

void RunRowBand(const void* context, std::uint32_t first, std::uint32_t end) {
    const auto* band = static_cast<const RowBand*>(context);
    RunRows(*band->job, band->row, first, end);
}

constexpr std::uint64_t kThreadedPixels = std::uint64_t{1} << 20;

} // namespace

bool HasRowKernel(int type) {
    return KernelFor(type) != nullptr;
}

void ConvertPlane(const PlaneJob& job, unsigned threads) {
    const Row row = KernelFor(job.type);
    if (!row)
        return;
    if (threads == 0)
        threads = std::uint64_t(job.width) * job.height >= kThreadedPixels
                      ? rowbands::AllBandThreads()
                      : 1;
    const RowBand band{&job, row};
    rowbands::RunInBands(job.height, threads, RunRowBand, &band);
}

} // namespace screenout
