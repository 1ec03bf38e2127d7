// The instruction-set variants of the 12-bit RGB unpacking kernel:
// unpack36BitRow picks the best one the processor runs; the tests run every
// one of them against the same definition.
#pragma once

#include "instruction_set/kernel_variants.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imgio::unpack36_rows {

using Row = void (*)(const uint8_t* row, uint32_t width, uint16_t* red, uint16_t* green,
                     uint16_t* blue);

// Any x86-64: one 64-bit load per two pixels.
void rowPortable(const uint8_t* row, uint32_t width, uint16_t* red, uint16_t* green,
                 uint16_t* blue);
// AVX2: eight pixels of each colour from 36 bytes by byte shuffles.
void rowAvx2(const uint8_t* row, uint32_t width, uint16_t* red, uint16_t* green, uint16_t* blue);

// The variants this processor runs, the best last.
std::vector<instruction_set::Variant<Row>> variants();

} // namespace imgio::unpack36_rows
