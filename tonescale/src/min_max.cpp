/*
 * Finds the smallest and largest pixel value of one plane and stores them in the image header.
 * CalculateMinMax locks the plane, picks the pixel type at run time and calls MinMaxOf for it. The
 * 16-bit case goes on to MaskedExtremes16, which runs the same loop in the variant chosen for the
 * processor; 8-bit and float use the general template.
 */
#include "min_max.h"

#include "histogram_sampling.h"
#include "instruction_set/kernel_variants.h"
#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"
#include "pixel/type_sets.h"

#include <algorithm>
#include <cstdint>

namespace tonescale {

// Starts from values[0] before looking at n, which is why n must be above 0.
template <class T> void MinMaxOf(const T* values, std::size_t n, T* min, T* max) {
    // Independent running extremes in blocks the compiler turns into vector
    // minimum and maximum instructions.
    T mn = values[0], mx = values[0];
    for (std::size_t i = 0; i < n; ++i) {
        const T v = values[i];
        mn = v < mn ? v : mn;
        mx = v > mx ? v : mx;
    }
    *min = mn;
    *max = mx;
}

namespace {

// The basic instruction set has vector minimum and maximum of signed 16-bit
// words only: the values are compared with their top bit flipped, which
// keeps their order.
inline void MaskedExtremes16Loop(const std::uint16_t* values, std::size_t n, std::uint16_t mask,
                                 std::uint16_t* min, std::uint16_t* max) {
    // The start values are the opposite ends of the signed range, so the first value replaces them
    // or equals them.
    std::int16_t mn = INT16_MAX, mx = INT16_MIN;
    for (std::size_t i = 0; i < n; ++i) {
        // The mask comes first, then the flip. Unsigned 0x0001 becomes -32767 and 0xFFFF becomes
        // 32767, so the signed comparison gives the unsigned order; the same flip afterwards
        // restores the value.
        const auto v = static_cast<std::int16_t>((values[i] & mask) ^ 0x8000);
        mn = v < mn ? v : mn;
        mx = v > mx ? v : mx;
    }
    *min = static_cast<std::uint16_t>(mn ^ 0x8000);
    *max = static_cast<std::uint16_t>(mx ^ 0x8000);
}

// The flatten attribute inlines the shared loop, so that it is compiled for the instruction set of
// this function.
[[gnu::flatten]] void MaskedExtremes16Baseline(const std::uint16_t* values, std::size_t n,
                                               std::uint16_t mask, std::uint16_t* min,
                                               std::uint16_t* max) {
    MaskedExtremes16Loop(values, n, mask, min, max);
}

// May only run on a processor with AVX2, so it is reached through the variant table and not called
// directly.
[[gnu::flatten, gnu::target("avx2")]] void MaskedExtremes16Avx2(const std::uint16_t* values,
                                                                std::size_t n, std::uint16_t mask,
                                                                std::uint16_t* min,
                                                                std::uint16_t* max) {
    MaskedExtremes16Loop(values, n, mask, min, max);
}

} // namespace

void MaskedExtremes16(const std::uint16_t* values, std::size_t n, std::uint16_t mask,
                      std::uint16_t* min, std::uint16_t* max) {
    using Kernel =
        void (*)(const std::uint16_t*, std::size_t, std::uint16_t, std::uint16_t*, std::uint16_t*);
    using instruction_set::InstructionSet;
    static constexpr instruction_set::Variant<Kernel> kVariants[] = {
        {InstructionSet::Baseline, MaskedExtremes16Baseline},
        {InstructionSet::Avx2, MaskedExtremes16Avx2}};
    // Chosen once, on the first call; the initialisation of a local static is thread-safe, and
    // later calls only go through the pointer.
    static const Kernel best = instruction_set::BestVariant(kVariants);
    best(values, n, mask, min, max);
}

// Must stand before CalculateMinMax, whose use of MinMaxOf would otherwise instantiate the general
// template for this type.
template <>
void MinMaxOf<std::uint16_t>(const std::uint16_t* values, std::size_t n, std::uint16_t* min,
                             std::uint16_t* max) {
    MaskedExtremes16(values, n, 0xFFFF, min, max);
}

// The header only declares the template, so other sources can link only to the types instantiated
// or specialised here.
template void MinMaxOf<std::uint8_t>(const std::uint8_t*, std::size_t, std::uint8_t*,
                                     std::uint8_t*);
template void MinMaxOf<float>(const float*, std::size_t, float*, float*);

int CalculateMinMax(MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    if (image == 0 || MM_IsValidImageHandle(image) == 0 || !PositionInside(image, position))
        return 0;
    try {
        pixel::LockedPlane plane(image, position);
        // One factor is widened first so that the product is not computed in a narrower type.
        const std::size_t n = std::size_t(plane.width()) * plane.height();
        // An empty plane counts as success, but the header keeps its old extremes, since MinMaxOf
        // needs at least one value.
        if (n == 0)
            return 1;
        double min = 0, max = 0;
        // The grey types the display maps; other types keep their extremes.
        bool measured = false;
        pixel::VisitPixelType(plane.type(), [&](auto tag) {
            using Tag = decltype(tag);
            using P = typename Tag::Pixel;
            constexpr ImageType kType = Tag::kType;
            // A compile-time test: for other pixel types no call of MinMaxOf is generated, which
            // would lack a definition to link to.
            if constexpr (pixel::kToolGreyTypes.contains(kType)) {
                P lo, hi;
                MinMaxOf<P>(reinterpret_cast<const P*>(plane.bytes()), n, &lo, &hi);
                min = lo;
                max = hi;
                measured = true;
            }
        });
        if (!measured)
            return 1;
        MM_SetMaxValue(image, max);
        MM_SetMinValue(image, min);
        return 1;
    } catch (const pixel::PlaneError&) {
        return 0;
    }
}

} // namespace tonescale
