#include "calcium_table.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace stackxform {

CalciumTable::CalciumTable(double bound1, double bound2,
                           const std::function<double(double, double, double)>& equation)
    : low_(std::min(bound1, bound2)), high_(std::max(bound1, bound2)), entries_(kEntries) {
    const double step = (high_ - low_) / double(kEntries + 1);
    double r = low_;
    for (float& entry : entries_) {
        entry = float(equation(r, low_, high_));
        r += step;
    }
}

void CalciumTable::LookupRow(float* values, std::size_t count) const {
    // The indexes of a run of values in the same double arithmetic as
    // Lookup's wherever the quotient cut toward zero fits an int32 (-1
    // elsewhere, where Lookup itself reads the entry), then the entries.
    constexpr std::size_t kRun = 1024;
    const double lowFloat = float(low_);
    const double highFloat = float(high_);
    const double span = high_ - low_;
    std::array<std::int32_t, kRun> indexes;
    for (std::size_t from = 0; from < count; from += kRun) {
        float* run = values + from;
        const std::size_t n = std::min(kRun, count - from);
        for (std::size_t i = 0; i < n; ++i) {
            double x = run[i];
            x = x >= low_ ? x : lowFloat;
            x = x > high_ ? highFloat : x;
            const double quotient = (x - low_) * double(kEntries) / span;
            const bool small = quotient > -1.0 && quotient < 2147483648.0;
            const auto index = std::int32_t(small ? quotient : -1.0);
            indexes[i] = small ? std::min(index, std::int32_t(kEntries - 1)) : -1;
        }
        for (std::size_t i = 0; i < n; ++i)
            run[i] = indexes[i] >= 0 ? entries_[std::size_t(indexes[i])] : Lookup(run[i]);
    }
}

CalciumTable CalciumTable::AlmersNeher(double r0, double r1, double kStar) {
    return CalciumTable(r0, r1, [kStar](double r, double low, double high) {
        return kStar * (r - low) / (high - r);
    });
}

CalciumTable CalciumTable::Grynkiewicz(double rMin, double rMax, double sf2, double sb2,
                                       double kd) {
    // The larger of Sf2 and Sb2 over the smaller, whichever is which.
    const double sLow = std::min(sf2, sb2);
    const double sHigh = std::max(sf2, sb2);
    return CalciumTable(rMin, rMax, [=](double r, double low, double high) {
        return ((r - low) / (high - r) * kd) / (sLow / sHigh);
    });
}

} // namespace stackxform
