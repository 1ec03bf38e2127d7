#include "calcium_table.h"

#include <algorithm>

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
