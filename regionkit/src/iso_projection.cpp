// The projection of the isometric plots: a model point turned about the
// vertical axis and tilted toward the viewer. Extended precision, one
// truncation at the end.
#include "plots.h"

#include <cmath>
#include <limits>

namespace regionkit {
namespace {

int TruncLongDouble(long double v) {
    if (std::isnan(v))
        return 0;
    if (v <= static_cast<long double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (v >= static_cast<long double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

} // namespace

int transx(double x, double z, double angcos, double angsin, double scalx) {
    const long double xx =
        static_cast<long double>(x) * angcos + static_cast<long double>(z) * angsin;
    return TruncLongDouble(xx * scalx);
}

int transy(double x, double z, double y, double angcos, double angsin, double tangcos,
           double tangsin, double scalx, double scaly) {
    const long double xx =
        (static_cast<long double>(z) * angcos - static_cast<long double>(x) * angsin) * scalx;
    return TruncLongDouble(static_cast<long double>(y) * scaly * tangsin + xx * tangcos);
}

} // namespace regionkit
