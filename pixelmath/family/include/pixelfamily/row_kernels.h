// Row loops of the operations' common cases, built for the processor the
// program runs on (AVX-512 or AVX2 where present). Each stores exactly what the
// general path of plane_ops.h stores for the same operands; n counts lanes.
#pragma once

#include "pixelfamily/family_traits.h"

#include <cstdint>

namespace pixelfamily::kernels {

// A run of lanes this long (in bytes) or longer, with its operands, crowds
// the processor's share of the last-level cache: the two-row kernels write
// it straight to memory (non-temporal stores, fenced before they return)
// instead of through the cache. A 2048 x 1024 plane of 16-bit lanes is one
// such run. (A row and a constant, one operand less, still fit the cache
// best through it.)
inline constexpr long kStreamedRunBytes = 4L << 20;

// Plus and minus of two lanes of one integer class, clamped to max (the
// Clipped rule), and the absolute difference, clamped (Modulus).
void AddClamped(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, long n,
                std::uint8_t max);
void AddClamped(std::uint16_t* out, const std::uint16_t* a, const std::uint16_t* b, long n,
                std::uint16_t max);
void SubtractClamped(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, long n,
                     std::uint8_t max);
void SubtractClamped(std::uint16_t* out, const std::uint16_t* a, const std::uint16_t* b, long n,
                     std::uint16_t max);
void AbsoluteDifference(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, long n,
                        std::uint8_t max);
void AbsoluteDifference(std::uint16_t* out, const std::uint16_t* a, const std::uint16_t* b, long n,
                        std::uint16_t max);

// The integer part of a / b, 0 where b is 0; clamped to max unless keepAll
// (the Signed rule keeps every quotient, which never exceeds a).
void DivideTruncated(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, long n,
                     std::uint8_t max, bool keepAll);
void DivideTruncated(std::uint16_t* out, const std::uint16_t* a, const std::uint16_t* b, long n,
                     std::uint16_t max, bool keepAll);

// p + c for a constant c whose sum with any lane is exact in double:
// floorC and ceilC are c's floor and ceiling. Clipped: p + floorC clamped to
// 0..max; Modulus (absolute): |p + c| truncated, clamped to max.
void AddOffset(std::uint8_t* out, const std::uint8_t* in, long n, std::int32_t floorC,
               std::int32_t ceilC, std::int32_t max, bool absolute);
void AddOffset(std::uint16_t* out, const std::uint16_t* in, long n, std::int32_t floorC,
               std::int32_t ceilC, std::int32_t max, bool absolute);

enum class RowOp { Add, Subtract, Multiply, Divide };

// p OP c in double for a finite constant c (not 0 for Divide), by the
// Clipped rule (the Modulus rule when absolute): clamped to 0..max and
// truncated.
void ConstantRow(RowOp op, bool absolute, std::uint8_t* out, const std::uint8_t* in, long n,
                 double c, double max);
void ConstantRow(RowOp op, bool absolute, std::uint16_t* out, const std::uint16_t* in, long n,
                 double c, double max);

// a OP b of float lanes in double by the result mode (Clipped and Modulus
// clamp to -top..top, NaN giving -top), stored as the nearest float; an
// image divisor of 0 or NaN gives 0.
void FloatRow(RowOp op, ImageResultType mode, float* out, const float* a, const float* b, long n,
              double top);
// The same with a constant c (never 0 or NaN for Divide).
void FloatConstantRow(RowOp op, ImageResultType mode, float* out, const float* in, long n, float c,
                      double top);

} // namespace pixelfamily::kernels
