#include "chart_sums.h"

#include "display/instruction_set.h"

namespace chart {
namespace {

template <class P, std::uint32_t kMask>
inline std::uint64_t BlockSums(const P* pixels, std::size_t count) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count;) {
        const std::size_t end = count - i > 65536 ? i + 65536 : count;
        std::uint32_t block = 0;
        for (; i < end; ++i)
            block += std::uint32_t(pixels[i]) & kMask;
        total += block;
    }
    return total;
}

#define CHART_SUM_VARIANTS(NAME, P, MASK)                                                          \
    std::uint64_t NAME##Baseline(const P* pixels, std::size_t count) {                             \
        return BlockSums<P, MASK>(pixels, count);                                                  \
    }                                                                                              \
    [[gnu::target("avx2")]] std::uint64_t NAME##Avx2(const P* pixels, std::size_t count) {         \
        return BlockSums<P, MASK>(pixels, count);                                                  \
    }                                                                                              \
    using NAME##Kernel = std::uint64_t (*)(const P*, std::size_t);                                 \
    const display::Variant<NAME##Kernel> k##NAME##Variants[] = {                                   \
        {display::InstructionSet::Baseline, NAME##Baseline},                                       \
        {display::InstructionSet::Avx2, NAME##Avx2}};

CHART_SUM_VARIANTS(Bytes, std::uint8_t, 0xFFu)
CHART_SUM_VARIANTS(Words, std::uint16_t, 0xFFFFu)
CHART_SUM_VARIANTS(TwelveBitWords, std::uint16_t, 0x0FFFu)

#undef CHART_SUM_VARIANTS

} // namespace

std::uint64_t SumBytes(const std::uint8_t* pixels, std::size_t count) {
    static const BytesKernel kernel = display::BestVariant(kBytesVariants);
    return kernel(pixels, count);
}

std::uint64_t SumWords(const std::uint16_t* pixels, std::size_t count) {
    static const WordsKernel kernel = display::BestVariant(kWordsVariants);
    return kernel(pixels, count);
}

std::uint64_t SumTwelveBitWords(const std::uint16_t* pixels, std::size_t count) {
    static const TwelveBitWordsKernel kernel = display::BestVariant(kTwelveBitWordsVariants);
    return kernel(pixels, count);
}

} // namespace chart
