// The instruction-set variants of the grey row kernels, each compiled for
// its level in grey_rows_simd.cpp (the baseline ones in grey_rows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace display::variants {

// The span pixel::FloatMapIndex divides by: max - min, 1 when they are
// equal.
inline double FloatMapRange(double min, double max) {
    // With min and max both 5, a value of 5 gives 0 / 1, so index 0; a range of 0 would give 0 /
    // 0.
    return max == min ? 1.0 : max - min;
}

void WordRowBaseline(const std::uint16_t* in, std::size_t n, std::uint16_t mask,
                     const std::uint8_t* padded, std::uint8_t* out);
// Reads padded[in[i] & mask] with no bounds check, so a mask of 0x0FFF needs 4096 entries.
void WordRowSse41(const std::uint16_t* in, std::size_t n, std::uint16_t mask,
                  const std::uint8_t* padded, std::uint8_t* out);

void ShiftedWordRowBaseline(const std::uint16_t* in, std::size_t n, std::uint16_t mask, int shift,
                            std::uint8_t* out);
// Each level is min(255, (in & mask) >> shift): 0x1ABC with mask 0x0FFF and shift 4 gives 171. A
// shift of 16 gives zeros throughout.
void ShiftedWordRowSse41(const std::uint16_t* in, std::size_t n, std::uint16_t mask, int shift,
                         std::uint8_t* out);
// At most 31 samples are left to the SSE4.1 variant, which passes its own last 15 or fewer to the
// baseline.
void ShiftedWordRowAvx2(const std::uint16_t* in, std::size_t n, std::uint16_t mask, int shift,
                        std::uint8_t* out);

void ScaledWordRowBaseline(const std::uint16_t* in, std::size_t n, std::uint16_t mask,
                           std::uint16_t scale, int shift, std::uint8_t* out);
// The product's high half is shifted, then capped at 255: a masked word of 1000 with scale 16384
// and shift 0 gives 250.
void ScaledWordRowSse41(const std::uint16_t* in, std::size_t n, std::uint16_t mask,
                        std::uint16_t scale, int shift, std::uint8_t* out);
void ScaledWordRowAvx2(const std::uint16_t* in, std::size_t n, std::uint16_t mask,
                       std::uint16_t scale, int shift, std::uint8_t* out);

void ByteRowBaseline(const std::uint8_t* in, std::size_t n, const std::uint8_t* padded,
                     std::uint8_t* out);
// There is no mask here: a byte of 255 reads padded[255].
void ByteRowSse41(const std::uint8_t* in, std::size_t n, const std::uint8_t* padded,
                  std::uint8_t* out);

void FloatRowBaseline(const float* in, std::size_t n, double min, double max,
                      const std::uint8_t* padded, std::uint8_t* out);
// Needs FMA as well as AVX2. Values above max take index 65535, so padded must hold 65536 entries.
void FloatRowAvx2(const float* in, std::size_t n, double min, double max,
                  const std::uint8_t* padded, std::uint8_t* out);
// Needs the F, VL, DQ and BW subsets together.
void FloatRowAvx512(const float* in, std::size_t n, double min, double max,
                    const std::uint8_t* padded, std::uint8_t* out);

void ArithmeticFloatRowBaseline(const float* in, std::size_t n, double min, double max, int shift,
                                std::uint16_t scale, std::uint8_t* out);
// The shift must be 0 or more: a negative one sends FloatBlocks to the table, which is null here.
// A scale of 0 selects the plain shift.
void ArithmeticFloatRowAvx2(const float* in, std::size_t n, double min, double max, int shift,
                            std::uint16_t scale, std::uint8_t* out);
void ArithmeticFloatRowAvx512(const float* in, std::size_t n, double min, double max, int shift,
                              std::uint16_t scale, std::uint8_t* out);

} // namespace display::variants
