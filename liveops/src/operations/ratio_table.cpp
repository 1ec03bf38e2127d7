/*
 * Fills the caller's 65536-byte table one numerator row at a time, with separate loops for
 * denominators below the numerator and for the rest.
 */
#include "ratio_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace liveops {

namespace {

// The whole part of a table step; a NaN scale leaves the middle level.
int Step(double q) {
    return std::isnan(q) ? 0 : int(std::trunc(q));
}

} // namespace

void BuildRatioTable(uint8_t* table, double scale, uint8_t tn, uint8_t td) {
    constexpr int kLow = 0, kHigh = 255, kMid = kHigh - (kHigh - kLow) / 2;
    for (int n = 0; n < int(kRatioLevels); ++n) {
        uint8_t* row = table + std::size_t(n) * kRatioLevels;
        if (n < tn) {
            std::memset(row, kMid, kRatioLevels);
            continue;
        }
        // Survives only when td is 0, since the next loop otherwise overwrites it. Both quotient
        // loops start at 1 or later, so no division by zero occurs.
        row[0] = 0;
        for (int d = 0; d < td; ++d)
            row[d] = kMid;
        for (int d = std::max<int>(td, 1); d < n; ++d) {
            const double f = double(d) / double(n);
            // With scale 2, n = 200 and d = 100: 0.5 * 128 / 2 = 32, giving 96.
            row[d] = f >= scale ? kLow : uint8_t(kMid - Step(f * (kMid - kLow) / scale));
        }
        for (int d = std::max({int(td), 1, n}); d < int(kRatioLevels); ++d) {
            const double f = double(n) / double(d);
            row[d] = f >= scale ? kHigh : uint8_t(kMid + Step(f * (kHigh - kMid) / scale));
        }
    }
}

} // namespace liveops
