#include "fold_maxima.h"

namespace volrender {
namespace {

template <class P>
inline void FoldMaximaOf(P* __restrict maxima, const P* __restrict values, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        maxima[i] = values[i] > maxima[i] ? values[i] : maxima[i];
}

} // namespace

__attribute__((target_clones("avx2", "default"))) void
FoldMaxima(std::uint8_t* maxima, const std::uint8_t* values, std::size_t n) {
    FoldMaximaOf(maxima, values, n);
}

__attribute__((target_clones("avx2", "default"))) void
FoldMaxima(std::uint16_t* maxima, const std::uint16_t* values, std::size_t n) {
    FoldMaximaOf(maxima, values, n);
}

} // namespace volrender
