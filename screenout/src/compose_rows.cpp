// A block of pixels at a time: each channel's colours looked up into a
// 4-byte word per pixel, added to the block's sums byte by byte with
// saturation (which is the total cut at 255, all colours being
// non-negative), the sums packed to 3 bytes a pixel straight into the
// output row.
#include "compose_rows.h"

#include <algorithm>
#include <immintrin.h>

namespace screenout {

namespace {

// Blocks of pixels small enough that their sums and one channel's
// colours stay in the first-level cache.
constexpr std::size_t kBlock = 1024;

// The colours of n samples of one channel from column j, 4 bytes each.
void ChannelColours(const ChannelRow16& r, std::size_t j, std::size_t n,
                    std::uint32_t* __restrict colours) {
    const std::uint16_t* __restrict samples = r.samples + j;
    const std::uint8_t* __restrict map = r.map;
    const std::uint32_t* __restrict packed = r.packed;
    for (std::size_t k = 0; k < n; ++k)
        colours[k] = packed[map[samples[k]]];
}

// sum = sum + add per byte cut at 255, n colours.
using AddColours = void (*)(std::uint32_t* __restrict sum, const std::uint32_t* __restrict add,
                            std::size_t n);
// n colours as blue, green, red at `out` (exactly 3 x n bytes).
using PackColours = void (*)(const std::uint32_t* sum, std::size_t n, std::uint8_t* out);

template <AddColours Add, PackColours Pack>
void ComposeRow(const ChannelRow16* channels, int count, std::size_t n, std::uint8_t* out) {
    alignas(64) std::uint32_t sum[kBlock];
    alignas(64) std::uint32_t colours[kBlock];
    for (std::size_t b = 0; b < n; b += kBlock) {
        const std::size_t m = std::min(kBlock, n - b);
        ChannelColours(channels[0], b, m, sum);
        for (int c = 1; c < count; ++c) {
            ChannelColours(channels[c], b, m, colours);
            Add(sum, colours, m);
        }
        Pack(sum, m, out + 3 * b);
    }
}

void AddBaseline(std::uint32_t* __restrict sum, const std::uint32_t* __restrict add,
                 std::size_t n) {
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sum + k), _mm_adds_epu8(a, b));
    }
    for (; k < n; ++k) {
        std::uint32_t s = 0;
        for (int shift = 0; shift < 24; shift += 8)
            s |= std::min<std::uint32_t>((sum[k] >> shift & 0xFF) + (add[k] >> shift & 0xFF), 255)
                 << shift;
        sum[k] = s;
    }
}

void PackBaseline(const std::uint32_t* sum, std::size_t n, std::uint8_t* out) {
    for (std::size_t k = 0; k < n; ++k) {
        out[3 * k] = std::uint8_t(sum[k]);
        out[3 * k + 1] = std::uint8_t(sum[k] >> 8);
        out[3 * k + 2] = std::uint8_t(sum[k] >> 16);
    }
}

// In each 16-byte lane, the first three bytes of each 4-byte colour, the
// four colours' 12 bytes first.
[[gnu::target("avx2")]] inline __m128i LaneBgr() {
    return _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
}

[[gnu::target("avx2")]] void AddAvx2(std::uint32_t* __restrict sum,
                                     const std::uint32_t* __restrict add, std::size_t n) {
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(sum + k));
        const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(add + k));
        _mm256_store_si256(reinterpret_cast<__m256i*>(sum + k), _mm256_adds_epu8(a, b));
    }
    AddBaseline(sum + k, add + k, n - k);
}

[[gnu::target("avx2")]] void PackAvx2(const std::uint32_t* sum, std::size_t n, std::uint8_t* out) {
    const __m256i lane = _mm256_broadcastsi128_si256(LaneBgr());
    const __m256i gather = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(sum + k));
        const __m256i bgr = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(s, lane), gather);
        std::uint8_t* to = out + 3 * k;
        if (3 * k + 32 <= 3 * n) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), bgr);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(bgr));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 16), _mm256_extracti128_si256(bgr, 1));
        }
    }
    PackBaseline(sum + k, n - k, out + 3 * k);
}

const instruction_set::Variant<ComposeRow16> kVariants[] = {
    {instruction_set::InstructionSet::Baseline, ComposeRow<AddBaseline, PackBaseline>},
    {instruction_set::InstructionSet::Avx2, ComposeRow<AddAvx2, PackAvx2>},
};

} // namespace

ComposeRow16 ComposeRow16Kernel() {
    static const ComposeRow16 best = instruction_set::BestVariant(kVariants);
    return best;
}

std::vector<instruction_set::Variant<ComposeRow16>> ComposeRow16Variants() {
    return instruction_set::RunnableVariants(kVariants);
}

} // namespace screenout
