/*
 * Decides which category labels are drawn and how far apart count ticks stand. ShownLabels takes
 * its step from LabelStep and then fits in the last label; WholeTickInterval works on its own.
 */
#include "core/charts/axis_layout.h"

#include <algorithm>
#include <cmath>

namespace slidebank {

int LabelStep(double slotSize, const std::vector<double>& extents, double gap) {
    const int n = static_cast<int>(extents.size());
    // The negated test also catches a NaN slot size.
    if (n < 2 || !(slotSize > 0))
        return 1;
    for (int step = 1; step < n; ++step) {
        bool apart = true;
        // With slots of 10, labels of 18 and a gap of 2, step 1 needs 20 but has 10; step 2 has 20
        // and is returned.
        for (int i = 0; i + step < n && apart; i += step)
            apart = (extents[static_cast<std::size_t>(i)] +
                     extents[static_cast<std::size_t>(i + step)]) /
                            2 +
                        gap <=
                    step * slotSize;
        if (apart)
            return step;
    }
    return n; // the first label alone
}

std::vector<bool> ShownLabels(double slotSize, const std::vector<double>& extents, double gap) {
    const std::size_t n = extents.size();
    const auto step = static_cast<std::size_t>(LabelStep(slotSize, extents, gap));
    std::vector<bool> shown(n, false);
    for (std::size_t i = 0; i < n; i += step)
        shown[i] = true;
    if (n < 2 || shown[n - 1])
        return shown;
    // Integer division gives the last index shown so far: for n = 6 and step 2, 5 / 2 * 2 = 4.
    const std::size_t previous = (n - 1) / step * step;
    const bool apart =
        (extents[previous] + extents[n - 1]) / 2 + gap <= double(n - 1 - previous) * slotSize;
    if (!apart) {
        if (previous == 0)
            return shown; // the first label stays; there is no room for both
        shown[previous] = false;
    }
    shown[n - 1] = true;
    return shown;
}

double WholeTickInterval(double maximum, int maxTicks) {
    if (!(maximum > 0) || maxTicks < 1)
        return 1;
    const double rough = maximum / maxTicks;
    double power = 1;
    while (power * 10 <= rough)
        power *= 10;
    // For a maximum of 45 and 4 ticks, rough is 11.25 and power 10, so 20 is returned.
    for (;;) {
        for (const double factor : {1.0, 2.0, 5.0})
            if (factor * power >= rough)
                return factor * power;
        power *= 10;
    }
}

} // namespace slidebank
