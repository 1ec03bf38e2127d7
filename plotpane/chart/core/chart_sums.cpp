/*
 * Adds up runs of pixel values into exact 64-bit totals, with one entry point each for bytes, full
 * 16-bit words and words masked to twelve bits. An entry point asks BestVariant for a kernel on
 * its first call, keeps the pointer in a static and passes later calls straight to it. The vector
 * kernels take steps of 64 pixels and hand the remainder to BlockSums, which also does the whole
 * job for the baseline kernels.
 */
#include "chart_sums.h"

#include <algorithm>

#include <immintrin.h>

#include "instruction_set/kernel_variants.h"

namespace chart {
namespace {

// Adds in 32 bits and carries into 64 after each block. The block length suits full-scale words:
// 65536 * 65535 = 4294901760 still fits in 32 bits, and doubling it would let the sum wrap. The
// mask applies before the addition.
template <class P, std::uint32_t kMask>
inline std::uint64_t BlockSums(const P* pixels, std::size_t count) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count;) {
        // Comparing the remaining length avoids computing an end that could wrap past the top of
        // size_t. A count of 70000 gives blocks of 65536 and 4464.
        const std::size_t end = count - i > 65536 ? i + 65536 : count;
        std::uint32_t block = 0;
        for (; i < end; ++i)
            block += std::uint32_t(pixels[i]) & kMask;
        total += block;
    }
    return total;
}

// Words are summed in pairs by a multiply-add against ones, which takes
// signed words: 16-bit values are moved into the signed range first (each
// then counts 32768 less, added back at the end); 12-bit values, masked,
// are signed already. Four accumulators keep the adds independent; a block
// of 4096 steps keeps every 32-bit lane within range whatever the values.
template <bool kTwelveBit>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i PairSums(const std::uint16_t* at,
                                                                    __m256i adjust, __m256i ones) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    // Flipping the top bit by xor is the same as taking 32768 away: 0 becomes -32768 and 65535
    // becomes 32767. Each 32-bit lane then receives the sum of two neighbouring words.
    return _mm256_madd_epi16(kTwelveBit ? _mm256_and_si256(v, adjust) : _mm256_xor_si256(v, adjust),
                             ones);
}

// Call this through the variant tables only: the target attribute allows AVX2 instructions here
// whatever the build's general flags.
template <bool kTwelveBit>
[[gnu::target("avx2")]] std::uint64_t WordSumsAvx2(const std::uint16_t* pixels, std::size_t count) {
    constexpr std::size_t kStep = 64;
    // One step adds a pair of at most 65536 in magnitude to a lane, so 4096 steps reach at most
    // 268435456, an eighth of the signed 32-bit range.
    constexpr std::size_t kBlock = kStep * 4096;
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i adjust = kTwelveBit ? _mm256_set1_epi16(0x0FFF) : _mm256_set1_epi16(-32768);
    std::int64_t total = 0;
    std::size_t i = 0;
    const std::size_t whole = count - count % kStep;
    while (i < whole) {
        const std::size_t end = std::min(whole, i + kBlock);
        __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
        for (; i < end; i += kStep) {
            a0 = _mm256_add_epi32(a0, PairSums<kTwelveBit>(pixels + i, adjust, ones));
            a1 = _mm256_add_epi32(a1, PairSums<kTwelveBit>(pixels + i + 16, adjust, ones));
            a2 = _mm256_add_epi32(a2, PairSums<kTwelveBit>(pixels + i + 32, adjust, ones));
            a3 = _mm256_add_epi32(a3, PairSums<kTwelveBit>(pixels + i + 48, adjust, ones));
        }
        alignas(32) std::int32_t lanes[4][8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), a0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), a1);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[2]), a2);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[3]), a3);
        for (const auto& lane : lanes)
            for (const std::int32_t v : lane)
                total += v;
    }
    // Only the vector part was shifted, so the correction counts whole and not count. After 64
    // zero pixels total is -2097152, and 64 * 32768 brings it back to 0.
    if (!kTwelveBit)
        total += std::int64_t(whole) * 32768;
    return std::uint64_t(total) + BlockSums < std::uint16_t,
           kTwelveBit ? 0x0FFFu : 0xFFFFu > (pixels + whole, count - whole);
}

// Bytes are summed eight at a time by the sum of absolute differences
// against zero, into 64-bit lanes that cannot overflow.
[[gnu::target("avx2")]] std::uint64_t BytesAvx2(const std::uint8_t* pixels, std::size_t count) {
    constexpr std::size_t kStep = 64;
    const __m256i zero = _mm256_setzero_si256();
    __m256i a0 = zero, a1 = zero;
    const std::size_t whole = count - count % kStep;
    for (std::size_t i = 0; i < whole; i += kStep) {
        const auto* at = reinterpret_cast<const __m256i*>(pixels + i);
        // A 64-bit lane gains at most 8 * 255 = 2040 per load.
        a0 = _mm256_add_epi64(a0, _mm256_sad_epu8(_mm256_loadu_si256(at), zero));
        a1 = _mm256_add_epi64(a1, _mm256_sad_epu8(_mm256_loadu_si256(at + 1), zero));
    }
    alignas(32) std::uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_add_epi64(a0, a1));
    return lanes[0] + lanes[1] + lanes[2] + lanes[3] +
           BlockSums<std::uint8_t, 0xFFu>(pixels + whole, count - whole);
}

std::uint64_t BytesBaseline(const std::uint8_t* pixels, std::size_t count) {
    return BlockSums<std::uint8_t, 0xFFu>(pixels, count);
}
std::uint64_t WordsBaseline(const std::uint16_t* pixels, std::size_t count) {
    return BlockSums<std::uint16_t, 0xFFFFu>(pixels, count);
}
std::uint64_t TwelveBitWordsBaseline(const std::uint16_t* pixels, std::size_t count) {
    return BlockSums<std::uint16_t, 0x0FFFu>(pixels, count);
}

using BytesKernel = std::uint64_t (*)(const std::uint8_t*, std::size_t);
using WordsKernel = std::uint64_t (*)(const std::uint16_t*, std::size_t);

const instruction_set::Variant<BytesKernel> kBytesVariants[] = {
    {instruction_set::InstructionSet::Baseline, BytesBaseline},
    {instruction_set::InstructionSet::Avx2, BytesAvx2}};
const instruction_set::Variant<WordsKernel> kWordsVariants[] = {
    {instruction_set::InstructionSet::Baseline, WordsBaseline},
    {instruction_set::InstructionSet::Avx2, WordSumsAvx2<false>}};
// Has the same kernel type as the table above, so the compiler would not notice the two being
// swapped.
const instruction_set::Variant<WordsKernel> kTwelveBitWordsVariants[] = {
    {instruction_set::InstructionSet::Baseline, TwelveBitWordsBaseline},
    {instruction_set::InstructionSet::Avx2, WordSumsAvx2<true>}};

} // namespace

std::uint64_t SumBytes(const std::uint8_t* pixels, std::size_t count) {
    // Initialised once, even when several threads make the first call together.
    static const BytesKernel kernel = instruction_set::BestVariant(kBytesVariants);
    return kernel(pixels, count);
}

std::uint64_t SumWords(const std::uint16_t* pixels, std::size_t count) {
    static const WordsKernel kernel = instruction_set::BestVariant(kWordsVariants);
    return kernel(pixels, count);
}

std::uint64_t SumTwelveBitWords(const std::uint16_t* pixels, std::size_t count) {
    static const WordsKernel kernel = instruction_set::BestVariant(kTwelveBitWordsVariants);
    return kernel(pixels, count);
}

} // namespace chart
