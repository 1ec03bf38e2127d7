// The portable grey row kernels, the variant tables and the kernel of each
// pixel type.
#include "display/grey_rows.h"

#include <algorithm>
#include <cstring>

#include "grey_rows_variants.h"
#include "pixel/pixel_types.h"

namespace display {

using instruction_set::InstructionSet;
using instruction_set::Variant;

namespace variants {

// Four look-ups gathered into one 32-bit store: scalar loads of the
// 64 K-entry table (it stays in the level-2 cache) outrun vector gathers,
// and fewer, wider stores leave the load ports to the look-ups.
void WordRowBaseline(const std::uint16_t* __restrict in, std::size_t n, std::uint16_t mask,
                     const std::uint8_t* __restrict padded, std::uint8_t* __restrict out) {
    std::size_t x = 0;
#pragma GCC unroll 4
    for (; x + 4 <= n; x += 4) {
        // Sample x goes into the lowest byte, so on a little-endian processor the store puts it at
        // out[x].
        const std::uint32_t four = std::uint32_t(padded[in[x] & mask]) |
                                   std::uint32_t(padded[in[x + 1] & mask]) << 8 |
                                   std::uint32_t(padded[in[x + 2] & mask]) << 16 |
                                   std::uint32_t(padded[in[x + 3] & mask]) << 24;
        std::memcpy(out + x, &four, 4);
    }
    // The samples left over when n is no multiple of four: of 10, the loop above does 8 and this
    // one 2.
    for (; x < n; ++x)
        out[x] = padded[in[x] & mask];
}

// The cut at 255 matters when samples exceed the map's top: with shift 4, 4095 gives 255, but 5000
// gives 312 and would wrap to 56 as a byte. The shift must not be negative, so a map with shift -1
// must not come here.
void ShiftedWordRowBaseline(const std::uint16_t* __restrict in, std::size_t n, std::uint16_t mask,
                            int shift, std::uint8_t* __restrict out) {
    for (std::size_t x = 0; x < n; ++x) {
        const unsigned level = unsigned(in[x] & mask) >> shift;
        out[x] = std::uint8_t(level > 255 ? 255 : level);
    }
}

void ScaledWordRowBaseline(const std::uint16_t* __restrict in, std::size_t n, std::uint16_t mask,
                           std::uint16_t scale, int shift, std::uint8_t* __restrict out) {
    for (std::size_t x = 0; x < n; ++x) {
        // The sample is widened to unsigned before the product, whose largest value, 65535 x
        // 65535, fits 32 bits unsigned but not a signed int. Shifting in two steps gives the same
        // result as one shift by 16 + shift and stays defined when the total reaches 32. With
        // scale 32768 and shift 7, sample 4000 gives 2000 after the first step and level 15 after
        // the second.
        const std::uint32_t level = (std::uint32_t(in[x] & mask) * scale) >> 16 >> shift;
        out[x] = std::uint8_t(level > 255 ? 255 : level);
    }
}

// Eight look-ups from one 64-bit load of indices into one 64-bit store.
void ByteRowBaseline(const std::uint8_t* __restrict in, std::size_t n,
                     const std::uint8_t* __restrict padded, std::uint8_t* __restrict out) {
    std::size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        std::uint64_t index;
        std::memcpy(&index, in + x, 8);
        std::uint64_t eight = 0;
        // Byte k of the load selects byte k of the store, so the order of the samples is kept. The
        // level is widened before the shift, which goes up to 56 bits.
        for (int k = 0; k < 8; ++k)
            eight |= std::uint64_t(padded[(index >> (8 * k)) & 0xFF]) << (8 * k);
        std::memcpy(out + x, &eight, 8);
    }
    for (; x < n; ++x)
        out[x] = padded[in[x]];
}

namespace {

// In chunks: first the indices, without branches so that the compiler
// vectorises them, then the chunk's bytes from them by `emit`; the same
// operations as pixel::FloatMapIndex.
template <class Emit>
void FloatChunks(const float* __restrict in, std::size_t n, double min, double max,
                 const Emit& emit) {
    // Equal min and max give a range of 1, so the division below is never by zero for them; a
    // sample at that value then gets index 0 and one above it 65535.
    const double range = FloatMapRange(min, max);
    // The work arrays take 3 KB of stack however long the row is; a row of 1000 samples is done as
    // 512 and then 488.
    constexpr std::size_t kChunk = 512;
    std::int32_t k[kChunk];
    std::uint16_t index[kChunk];
    for (std::size_t first = 0; first < n; first += kChunk) {
        const std::size_t count = std::min(kChunk, n - first);
        const float* from = in + first;
        for (std::size_t x = 0; x < count; ++x) {
            const double v = from[x];
            double t = (v - min) * pixel::kFloatMapSpan / range;
            // Both cuts come before the conversion, because converting a double outside the
            // integer's range is undefined. NaN fails the first comparison and becomes 0 here.
            t = t >= 0.0 ? t : 0.0;
            t = t <= 65535.0 ? t : 65535.0;
            std::int32_t i = std::int32_t(t);
            // The order of these two choices matters: the test against min comes last and wins, as
            // it is the first test in FloatMapIndex. With min 10 and max 0, a sample of 5 is above
            // max and gets 0xFFFF, then is below min and ends at 0. NaN also ends at 0.
            i = v > max ? 0xFFFF : i;
            i = v >= min ? i : 0;
            k[x] = i;
        }
        // Narrowing loses nothing, since each index is already within 0 to 65535, and a loop of
        // its own leaves the one above working on 32-bit integers.
        for (std::size_t x = 0; x < count; ++x)
            index[x] = std::uint16_t(k[x]);
        // The indices restart at 0 in each chunk, so emit needs first to find its place in the
        // output.
        emit(index, count, first);
    }
}

} // namespace

void FloatRowBaseline(const float* __restrict in, std::size_t n, double min, double max,
                      const std::uint8_t* __restrict padded, std::uint8_t* __restrict out) {
    // Indices reach 65535, so the padded map must have all 65536 entries.
    FloatChunks(in, n, min, max,
                [=](const std::uint16_t* index, std::size_t count, std::size_t first) {
                    for (std::size_t x = 0; x < count; ++x)
                        out[first + x] = padded[index[x]];
                });
}

void ArithmeticFloatRowBaseline(const float* in, std::size_t n, double min, double max, int shift,
                                std::uint16_t scale, std::uint8_t* out) {
    // The indices are treated as 16-bit samples with nothing masked off, so the word kernels
    // finish the job. A scale of 0 marks a shift map: with shift 8, index 65280 gives 255.
    FloatChunks(in, n, min, max,
                [=](const std::uint16_t* index, std::size_t count, std::size_t first) {
                    if (scale != 0)
                        ScaledWordRowBaseline(index, count, 0xFFFF, scale, shift, out + first);
                    else
                        ShiftedWordRowBaseline(index, count, 0xFFFF, shift, out + first);
                });
}

} // namespace variants

namespace {

// In this table and those below, the entries must stay in rising order of instruction set, since
// the last one the processor runs is taken as the best.
constexpr Variant<WordRow> kWordRows[] = {
    {InstructionSet::Baseline, variants::WordRowBaseline},
    {InstructionSet::Sse41, variants::WordRowSse41},
};
constexpr Variant<ShiftedWordRow> kShiftedWordRows[] = {
    {InstructionSet::Baseline, variants::ShiftedWordRowBaseline},
    {InstructionSet::Sse41, variants::ShiftedWordRowSse41},
    {InstructionSet::Avx2, variants::ShiftedWordRowAvx2},
};
constexpr Variant<ScaledWordRow> kScaledWordRows[] = {
    {InstructionSet::Baseline, variants::ScaledWordRowBaseline},
    {InstructionSet::Sse41, variants::ScaledWordRowSse41},
    {InstructionSet::Avx2, variants::ScaledWordRowAvx2},
};
constexpr Variant<ArithmeticFloatRow> kArithmeticFloatRows[] = {
    {InstructionSet::Baseline, variants::ArithmeticFloatRowBaseline},
    {InstructionSet::Avx2, variants::ArithmeticFloatRowAvx2},
    {InstructionSet::Avx512, variants::ArithmeticFloatRowAvx512},
};
constexpr Variant<ByteRow> kByteRows[] = {
    {InstructionSet::Baseline, variants::ByteRowBaseline},
    {InstructionSet::Sse41, variants::ByteRowSse41},
};
constexpr Variant<FloatRow> kFloatRows[] = {
    {InstructionSet::Baseline, variants::FloatRowBaseline},
    {InstructionSet::Avx2, variants::FloatRowAvx2},
    {InstructionSet::Avx512, variants::FloatRowAvx512},
};

// The shift and scale of the map are ignored: bytes are looked up even when the map could be
// worked out by arithmetic.
void ByteKernel(const void* in, std::size_t n, const GreyMap& map, std::uint8_t* out) {
    MapByteRow(static_cast<const std::uint8_t*>(in), n, map.padded, out);
}

// The mask is a template argument because GreyRow has no parameter for it; each mask thus gives a
// plain function of that signature.
template <std::uint16_t Mask>
void WordKernel(const void* in, std::size_t n, const GreyMap& map, std::uint8_t* out) {
    MapWordRow(static_cast<const std::uint16_t*>(in), n, Mask, map, out);
}

void FloatKernel(const void* in, std::size_t n, const GreyMap& map, std::uint8_t* out) {
    MapFloatRow(static_cast<const float*>(in), n, map, out);
}

} // namespace

void MapByteRow(const std::uint8_t* in, std::size_t n, const std::uint8_t* padded,
                std::uint8_t* out) {
    // The choice is made at the first call and kept; the language makes this initialisation of a
    // local static happen once even when several threads arrive together. The other Map functions
    // choose theirs the same way.
    static const ByteRow best = BestVariant(kByteRows);
    best(in, n, padded, out);
}

void MapWordRow(const std::uint16_t* in, std::size_t n, std::uint16_t mask,
                const std::uint8_t* padded, std::uint8_t* out) {
    static const WordRow best = BestVariant(kWordRows);
    best(in, n, mask, padded, out);
}

void MapShiftedWordRow(const std::uint16_t* in, std::size_t n, std::uint16_t mask, int shift,
                       std::uint8_t* out) {
    static const ShiftedWordRow best = BestVariant(kShiftedWordRows);
    best(in, n, mask, shift, out);
}

void MapScaledWordRow(const std::uint16_t* in, std::size_t n, std::uint16_t mask,
                      std::uint16_t scale, int shift, std::uint8_t* out) {
    static const ScaledWordRow best = BestVariant(kScaledWordRows);
    best(in, n, mask, scale, shift, out);
}

void MapWordRow(const std::uint16_t* in, std::size_t n, std::uint16_t mask, const GreyMap& map,
                std::uint8_t* out) {
    // Shift 0 is a valid shift map, so the test is for not negative. Only the look-up reads
    // map.padded, which must then cover every value the mask lets through.
    if (map.shift >= 0 && map.scale != 0)
        MapScaledWordRow(in, n, mask, map.scale, map.shift, out);
    else if (map.shift >= 0)
        MapShiftedWordRow(in, n, mask, map.shift, out);
    else
        MapWordRow(in, n, mask, map.padded, out);
}

void MapFloatRow(const float* in, std::size_t n, double min, double max, const std::uint8_t* padded,
                 std::uint8_t* out) {
    static const FloatRow best = BestVariant(kFloatRows);
    best(in, n, min, max, padded, out);
}

std::vector<instruction_set::Variant<ShiftedWordRow>> ShiftedWordRowVariants() {
    return RunnableVariants(kShiftedWordRows);
}

std::vector<instruction_set::Variant<ScaledWordRow>> ScaledWordRowVariants() {
    return RunnableVariants(kScaledWordRows);
}

void MapFloatRow(const float* in, std::size_t n, const GreyMap& map, std::uint8_t* out) {
    static const ArithmeticFloatRow best = BestVariant(kArithmeticFloatRows);
    // One kernel takes both arithmetic kinds, as the scale passed on tells them apart. Only the
    // look-up needs the table, and it goes to the other overload, which has its own choice of
    // variant.
    if (map.shift >= 0)
        best(in, n, map.min, map.max, map.shift, map.scale, out);
    else
        MapFloatRow(in, n, map.min, map.max, map.padded, out);
}

std::vector<instruction_set::Variant<ArithmeticFloatRow>> ArithmeticFloatRowVariants() {
    return RunnableVariants(kArithmeticFloatRows);
}

std::vector<instruction_set::Variant<ByteRow>> ByteRowVariants() {
    return RunnableVariants(kByteRows);
}

std::vector<instruction_set::Variant<WordRow>> WordRowVariants() {
    return RunnableVariants(kWordRows);
}

std::vector<instruction_set::Variant<FloatRow>> FloatRowVariants() {
    return RunnableVariants(kFloatRows);
}

GreyRow GreyRowFor(int type) {
    // Stays null for a type that matches no branch and for a number the visit does not know, so
    // the caller has to test it.
    GreyRow row = nullptr;
    pixel::VisitPixelType(type, [&row](auto tag) {
        using Tag = decltype(tag);
        using P = typename Tag::Pixel;
        constexpr ImageType kType = Tag::kType;
        // The branches are settled at compile time, which they must be: the mask is formed from
        // the pixel type itself, and a colour struct could not be turned into one.
        if constexpr (kType == MM_8_BIT_BINARY || kType == MM_8_BIT_GREY)
            row = ByteKernel;
        else if constexpr (kType == MM_12_BIT_GREY || kType == MM_16_BIT_GREY)
            // The samples' bits above the type's maximum are not looked at.
            row = WordKernel<P(Tag::kMaximum)>;
        else if constexpr (kType == MM_32_BIT_FLOAT)
            row = FloatKernel;
    });
    return row;
}

} // namespace display
