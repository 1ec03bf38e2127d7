// The lookup table of the calcium transforms: 16384 single-precision
// concentrations over the ratio range [low, high), the equation evaluated
// once per entry and never per pixel.
//
// The table steps by (high - low) / 16385 from low (the step summed in
// double), while a lookup indexes by 16384 / (high - low): both as the
// transforms are defined, so results match images made before.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace stackxform {

class CalciumTable {
public:
    static constexpr std::size_t kEntries = 16384;

    // The table of `equation`(R, low, high) for R from low on, low and high
    // the smaller and the larger of the bounds. Throws std::bad_alloc when
    // the table cannot be made.
    CalciumTable(double bound1, double bound2,
                 const std::function<double(double r, double low, double high)>& equation);

    // Almers and Neher: KStar (R - low) / (high - R).
    static CalciumTable AlmersNeher(double r0, double r1, double kStar);
    // Grynkiewicz, Poenie and Tsien: Kd (R - low) / (high - R) times the
    // larger of Sf2 and Sb2 over the smaller.
    static CalciumTable Grynkiewicz(double rMin, double rMax, double sf2, double sb2, double kd);

    // The entry of ratio x, clamped into [low, high] (NaN reads as low).
    float Lookup(float x) const {
        if (!(x >= low_))
            x = float(low_);
        if (x > high_)
            x = float(high_);
        const auto index = std::size_t((double(x) - low_) * double(kEntries) / (high_ - low_));
        return entries_[index < kEntries ? index : kEntries - 1];
    }

    // values[i] = Lookup(values[i]) for i below count, the index arithmetic
    // of many values at once.
    void LookupRow(float* values, std::size_t count) const;

    double Low() const { return low_; }
    double High() const { return high_; }
    const std::vector<float>& Entries() const { return entries_; }

private:
    double low_;
    double high_;
    std::vector<float> entries_;
};

} // namespace stackxform
