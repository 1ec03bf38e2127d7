// The instruction-set variants of the display row kernels. The kernels of
// tiff_convert_slice.h pick the best one the processor runs; the tests run
// every one of them against the same definitions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace imgio::display_rows {

// The map index of one float sample: (v - min) x scale truncated, 65535
// above max, 0 below min and for NaN; the bounds keep the conversion
// defined whatever min and max are.
inline uint32_t floatMapIndex(double v, double min, double max, double scale) {
    if (!(v >= min))
        return 0;
    if (v > max)
        return 65535;
    const double x = (v - min) * scale;
    return x > 0.0 ? static_cast<uint32_t>(std::min(x, 65535.0)) : 0;
}

// 65280 over the span of the map range (1 when min = max).
inline double floatMapScale(double min, double max) {
    return 65280.0 / (max == min ? 1.0 : max - min);
}

using U16Row = void (*)(const uint16_t* in, size_t n, uint16_t mask, const uint8_t* padded,
                        uint8_t* out);
using FloatRow = void (*)(const float* in, size_t n, double min, double max, const uint8_t* padded,
                          uint8_t* out);

// Any x86-64: eight samples per word store, four float indices per step.
void u16RowPortable(const uint16_t* in, size_t n, uint16_t mask, const uint8_t* padded,
                    uint8_t* out);
void floatRowPortable(const float* in, size_t n, double min, double max, const uint8_t* padded,
                      uint8_t* out);
// SSE4.1: table bytes inserted straight into vector lanes. AVX2: eight
// float indices per step as well.
void u16RowSse41(const uint16_t* in, size_t n, uint16_t mask, const uint8_t* padded, uint8_t* out);
void floatRowAvx2(const float* in, size_t n, double min, double max, const uint8_t* padded,
                  uint8_t* out);

struct U16Variant {
    const char* name;
    U16Row row;
};
struct FloatVariant {
    const char* name;
    FloatRow row;
};
// The variants this processor runs, the best last.
std::vector<U16Variant> u16Variants();
std::vector<FloatVariant> floatVariants();

} // namespace imgio::display_rows
