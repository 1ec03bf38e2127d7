/*
 * Keeps a running maximum per pixel with one loop compiled twice, for the baseline instruction set
 * and for AVX2. The public overloads fetch the build chosen for their pixel type and call it
 * through a pointer. The two arrays must not overlap, and n of 0 changes nothing.
 */
#include "fold_maxima.h"

#include "instruction_set/kernel_variants.h"

namespace volrender {
namespace {

template <class P>
inline void FoldMaximaOf(P* __restrict maxima, const P* __restrict values, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        maxima[i] = values[i] > maxima[i] ? values[i] : maxima[i];
}

template <class P>
[[gnu::flatten]] void FoldMaximaBaseline(P* maxima, const P* values, std::size_t n) {
    FoldMaximaOf(maxima, values, n);
}

// Flatten pulls the shared loop into this body, so it is compiled with AVX2 enabled; a plain call
// could run the baseline code.
template <class P>
[[gnu::flatten, gnu::target("avx2")]] void FoldMaximaAvx2(P* maxima, const P* values,
                                                          std::size_t n) {
    FoldMaximaOf(maxima, values, n);
}

// The build of the fold for this processor, picked once.
template <class P> auto BestFold() {
    using Kernel = void (*)(P*, const P*, std::size_t);
    using instruction_set::InstructionSet;
    static constexpr instruction_set::Variant<Kernel> kVariants[] = {
        {InstructionSet::Baseline, FoldMaximaBaseline<P>},
        {InstructionSet::Avx2, FoldMaximaAvx2<P>}};
    static const Kernel best = instruction_set::BestVariant(kVariants);
    return best;
}

} // namespace

void FoldMaxima(std::uint8_t* maxima, const std::uint8_t* values, std::size_t n) {
    BestFold<std::uint8_t>()(maxima, values, n);
}

void FoldMaxima(std::uint16_t* maxima, const std::uint16_t* values, std::size_t n) {
    BestFold<std::uint16_t>()(maxima, values, n);
}

} // namespace volrender
