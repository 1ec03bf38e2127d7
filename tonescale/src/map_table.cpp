/*
 * Turns a channel's map record (range, coefficient, map type) into the bytes of its lookup table.
 * InitialiseChannelMap handles grey and float images and passes types with a colour table on to
 * InitialiseColourMap. Both first settle the record, storing repaired values back into the image,
 * then obtain a block of the exact size, compute a curve and spread it over the range. The order
 * matters: the fill rules rely on a range that is already the right way round. A result of 0 can
 * therefore still leave a repaired record behind.
 */
#include "map_table.h"

#include "bit_depth.h"
#include "map_curve.h"
#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"

#include <utility>
#include <vector>

namespace tonescale {

namespace {

// Both limits are themselves valid coefficients.
constexpr double kMinCoefficient = 0.0001;
constexpr double kMaxCoefficient = 50.0;

// The coefficient of the record, reset to 1.0 (and stored) when it lies
// outside its valid range.
double ValidCoefficient(MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    double c = 1.0;
    MM_GetChannelMapCoefficient(image, position, &c);
    // Written as a negated "inside" test so that a NaN, which fails both comparisons, is reset as
    // well.
    if (!(c >= kMinCoefficient && c <= kMaxCoefficient)) {
        c = 1.0;
        MM_SetChannelMapCoefficient(image, position, c);
    }
    return c;
}

// The channel's table block with n bytes, made or re-made as needed; 0 when
// it cannot be.
MM_HANDLE TableBlock(MM_IMAGE_HANDLE image, const MM_VECTOR& position, std::uint32_t n) {
    // An existing block is reused when its size already fits, so a rebuild with the same depth
    // keeps its handle.
    MM_HANDLE block = MM_GetChannelMap(image, position);
    if (block == 0 && MM_SetChannelMap(image, position, n) != 0)
        block = MM_GetChannelMap(image, position);
    // The size can be stale when the data depth of the image has changed since the table was made.
    if (block != 0 && MM_GetHandleSize(block) != n && MM_SetChannelMap(image, position, n) != 0)
        block = MM_GetChannelMap(image, position);
    // The fill functions write n bytes without checking the block, so any other size must be
    // refused here.
    if (block == 0 || MM_GetHandleSize(block) != n)
        return 0;
    return block;
}

// Locks the block and fills it; a block that cannot be locked is freed so
// that the record names no table.
template <class Fill>
MM_HANDLE WriteTable(MM_IMAGE_HANDLE image, const MM_VECTOR& position, MM_HANDLE block,
                     int unlockMode, Fill&& fill) {
    auto* table = static_cast<std::uint8_t*>(MM_Lock(block, 0));
    if (table == nullptr) {
        MM_SetChannelMap(image, position, 0);
        return 0;
    }
    fill(table);
    MM_Unlock(block, unlockMode);
    return block;
}

} // namespace

// Levels inside the range are spread over the curve, both ends included. With n = 256, min = 100
// and max = 149 the range is 50: level 100 gives index 0, level 125 gives 25 * 256 / 50 = 128, and
// level 149 gives 250.88 before ClampedIndex. Level 150 takes curve[255], or curve[0] with
// exclude.
void FillGreyTable(std::uint8_t* table, const std::uint8_t* curve, std::uint32_t n, double min,
                   double max, bool exclude) {
    const double range = max == min ? 1.0 : max - min + 1.0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double level = i;
        if (level < min)
            table[i] = curve[0];
        else if (level > max)
            table[i] = exclude ? curve[0] : curve[n - 1];
        else
            table[i] = curve[ClampedIndex((level - min) * n / range, n)];
    }
}

// The same rule in integers. For min 50 and max 149 the width is 99, so level 100 takes curve[50 *
// 256 / 100] = curve[128]. The + 1 keeps the divisor above zero when min equals max, and keeps the
// index at 255 or less.
void FillColourTable(std::uint8_t* table, const std::uint8_t* curve, const std::uint8_t min[3],
                     const std::uint8_t max[3]) {
    // Parts in the order red, green, blue; min and max hold blue, green, red.
    for (int part = 0; part < 3; ++part) {
        const int k = 2 - part;
        const int width = max[k] - min[k];
        for (int i = 0; i < 256; ++i) {
            std::uint8_t v;
            if (i < min[k])
                v = curve[0];
            else if (i > max[k])
                v = curve[255];
            else
                v = curve[(i - min[k]) * 256 / (width + 1)];
            table[part * 256 + i] = v;
        }
    }
}

MM_HANDLE InitialiseColourMap(MM_IMAGE_HANDLE image) {
    const int type = MM_GetImageType(image);
    if (!pixel::kAllColourTypes.contains(type))
        return 0;
    MM_VECTOR zero;
    MM_InitVector(&zero, 0);
    double minD = 0, maxD = 0;
    MM_GetChannelMapMin(image, zero, &minD);
    MM_GetChannelMapMax(image, zero, &maxD);
    std::int32_t packedMin = PackedFromDouble(minD), packedMax = PackedFromDouble(maxD);
    const double coefficient = ValidCoefficient(image, zero);
    std::uint8_t lo[4], hi[4];
    UnpackColour(packedMin, lo);
    UnpackColour(packedMax, hi);
    bool changed = false;
    // The fourth byte must be 1 in both ends for the range to count as a packed colour. If either
    // end fails, both are replaced by the full range 0..255.
    if (lo[3] != 1 || hi[3] != 1) {
        UnpackColour(0x01000000, lo);
        UnpackColour(0x01FFFFFF, hi);
        changed = true;
    }
    // Each component is ordered on its own: a blue pair of 200 and 50 is swapped while green and
    // red stay as they are.
    for (int k = 0; k < 3; ++k) {
        if (hi[k] < lo[k]) {
            std::swap(hi[k], lo[k]);
            changed = true;
        }
    }
    if (changed) {
        MM_SetChannelMapMin(image, zero, PackColour(lo[0], lo[1], lo[2]));
        MM_SetChannelMapMax(image, zero, PackColour(hi[0], hi[1], hi[2]));
    }
    const int mapType = MM_GetChannelMapType(image, zero);
    MM_HANDLE block = TableBlock(image, zero, 768);
    if (block == 0)
        return 0;
    // One curve serves all three parts; they differ only by the range of their component.
    std::uint8_t curve[256] = {};
    FillMapCurve(curve, 256, mapType, coefficient);
    return WriteTable(image, zero, block, MM_UNLOCK_WRITTEN_NOW,
                      [&](std::uint8_t* table) { FillColourTable(table, curve, lo, hi); });
}

MM_HANDLE InitialiseChannelMap(MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    if (image == 0 || MM_IsValidImageHandle(image) == 0)
        return 0;
    const int type = MM_GetImageType(image);
    if (pixel::HasColourMapTable(type))
        return InitialiseColourMap(image);
    double min = 0, max = 0;
    MM_GetChannelMapMin(image, position, &min);
    MM_GetChannelMapMax(image, position, &max);
    const double coefficient = ValidCoefficient(image, position);
    // An equal pair is left alone; FillGreyTable copes with a range of one level.
    if (max < min) {
        std::swap(min, max);
        MM_SetChannelMapMin(image, position, min);
        MM_SetChannelMapMax(image, position, max);
    }
    const int mapType = MM_GetChannelMapType(image, position);
    // The table size depends on the data depth as well as the type, so a changed bit state needs a
    // rebuild.
    const std::uint32_t n = MapTableSize(type, ReadDataDepth(image, type));
    MM_HANDLE block = TableBlock(image, position, n);
    if (block == 0)
        return 0;
    std::vector<std::uint8_t> curve(n, 0);
    FillMapCurve(curve.data(), n, mapType, coefficient);
    // For 32-bit float the curve itself is the table and the range plays no part in the fill.
    return WriteTable(image, position, block, MM_UNLOCK_WRITTEN_LATER, [&](std::uint8_t* table) {
        if (pixel::kValueIndexedGreyTypes.contains(type))
            FillGreyTable(table, curve.data(), n, min, max, (mapType & MM_MAP_EXCLUDE) != 0);
        else if (type == MM_32_BIT_FLOAT)
            std::copy(curve.begin(), curve.end(), table);
    });
}

} // namespace tonescale
