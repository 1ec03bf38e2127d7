// The display conversion of grey planes: samples of a grey pixel type into
// 8-bit display levels through the channel's map, padded once per plane
// (padded_map.h). One kernel per pixel type, chosen once per plane; the
// word and float kernels come in instruction-set variants, of which the
// best the processor runs is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "instruction_set/kernel_variants.h"

namespace display {

// The map of one plane: the padded table (256 entries for the 8-bit types,
// 4096 for 12-bit grey, 65536 for 16-bit grey and float: the type's
// pixel::MapIndexRange) and, for float, the map range of
// pixel::FloatMapIndex; the padded table's shift and scale (PaddedMap's),
// shift -1 when the table is looked up.
struct GreyMap {
    const std::uint8_t* padded = nullptr;
    double min = 0;
    double max = 0;
    int shift = -1;
    std::uint16_t scale = 0;
};

// n samples at `in` (aligned for the pixel type) into n display bytes.
using GreyRow = void (*)(const void* in, std::size_t n, const GreyMap& map, std::uint8_t* out);

// The kernel of a pixel type: 8-bit binary and grey straight through the
// table, 12-bit grey as value AND 0x0FFF, 16-bit grey as it is (both by
// arithmetic for a shift map), float by pixel::FloatMapIndex; null for the
// other types.
GreyRow GreyRowFor(int type);

// The same kernels for callers that hold typed rows.
void MapByteRow(const std::uint8_t* in, std::size_t n, const std::uint8_t* padded,
                std::uint8_t* out);
void MapWordRow(const std::uint16_t* in, std::size_t n, std::uint16_t mask,
                const std::uint8_t* padded, std::uint8_t* out);
// Word samples through a shift map (ShiftMapOf): min(255, (v AND mask) >>
// shift), the same bytes as the look-up in that map.
void MapShiftedWordRow(const std::uint16_t* in, std::size_t n, std::uint16_t mask, int shift,
                       std::uint8_t* out);
// Word samples through a scale map (ScaleMapOf):
// min(255, ((v AND mask) x scale) >> (16 + shift)).
void MapScaledWordRow(const std::uint16_t* in, std::size_t n, std::uint16_t mask,
                      std::uint16_t scale, int shift, std::uint8_t* out);
// Word samples through the map: by arithmetic for a shift or scale map,
// else by look-up.
void MapWordRow(const std::uint16_t* in, std::size_t n, std::uint16_t mask, const GreyMap& map,
                std::uint8_t* out);
void MapFloatRow(const float* in, std::size_t n, double min, double max, const std::uint8_t* padded,
                 std::uint8_t* out);
// Float samples through the map: the indices by the float rule, then
// arithmetic for a shift or scale map, else the look-up.
void MapFloatRow(const float* in, std::size_t n, const GreyMap& map, std::uint8_t* out);

using ByteRow = void (*)(const std::uint8_t* in, std::size_t n, const std::uint8_t* padded,
                         std::uint8_t* out);
using WordRow = void (*)(const std::uint16_t* in, std::size_t n, std::uint16_t mask,
                         const std::uint8_t* padded, std::uint8_t* out);
using ShiftedWordRow = void (*)(const std::uint16_t* in, std::size_t n, std::uint16_t mask,
                                int shift, std::uint8_t* out);
using ScaledWordRow = void (*)(const std::uint16_t* in, std::size_t n, std::uint16_t mask,
                               std::uint16_t scale, int shift, std::uint8_t* out);
using ArithmeticFloatRow = void (*)(const float* in, std::size_t n, double min, double max,
                                    int shift, std::uint16_t scale, std::uint8_t* out);
using FloatRow = void (*)(const float* in, std::size_t n, double min, double max,
                          const std::uint8_t* padded, std::uint8_t* out);

// The variants of the byte, word and float kernels this processor runs,
// lowest level first; MapByteRow, MapWordRow, MapShiftedWordRow,
// MapScaledWordRow and MapFloatRow are the last.
std::vector<instruction_set::Variant<ByteRow>> ByteRowVariants();
std::vector<instruction_set::Variant<WordRow>> WordRowVariants();
std::vector<instruction_set::Variant<ShiftedWordRow>> ShiftedWordRowVariants();
std::vector<instruction_set::Variant<ScaledWordRow>> ScaledWordRowVariants();
std::vector<instruction_set::Variant<FloatRow>> FloatRowVariants();
// The float kernels through a shift map (scale 0) or a scale map.
std::vector<instruction_set::Variant<ArithmeticFloatRow>> ArithmeticFloatRowVariants();

} // namespace display
