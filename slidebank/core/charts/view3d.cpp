#include "core/charts/view3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace slidebank {

namespace {

double Radians(int degrees) {
    int d = degrees % 360;
    if (d > 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return d * std::numbers::pi / 180.0;
}

} // namespace

ObliqueProjection::ObliqueProjection(const View3d& view, double width, double height)
    : width_(width), height_(height), depth_(width * std::clamp(view.depth, 0, 1000) / 100.0) {
    const double r = Radians(view.rotation);
    const double e = Radians(view.elevation);
    cosRot_ = std::cos(r);
    sinRot_ = std::sin(r);
    cosElev_ = std::cos(e);
    sinElev_ = std::sin(e);
    const int perspective = std::clamp(view.perspective, 0, 100);
    distance_ = perspective > 0 ? std::max(width, height) * 3.0 * 100.0 / perspective : 0.0;
    // The box shrinks to leave room for what the turn and the tip bring
    // into view: at a zoom of 100 % its corners reach the target's edges at
    // most, across and up and down.
    scale_ = 1.0;
    double across = 0, upDown = 0;
    for (double u : {0.0, 1.0})
        for (double v : {0.0, 1.0})
            for (double w : {0.0, 1.0}) {
                const ScreenPoint corner = Project(u, v, w);
                across = std::max(across, std::abs(corner.x - width / 2));
                upDown = std::max(upDown, std::abs(corner.y - height / 2));
            }
    double fit = across > 0 ? width / 2 / across : 1.0;
    if (upDown > 0)
        fit = std::min(fit, height / 2 / upDown);
    scale_ = fit * std::clamp(view.zoom, 1, 1000) / 100.0;
}

ScreenPoint ObliqueProjection::Project(double u, double v, double w) const {
    const double x = (u - 0.5) * width_;
    const double y = (v - 0.5) * height_;
    const double z = (w - 0.5) * depth_;
    // Turn about the vertical axis, then tip about the horizontal one.
    const double x1 = x * cosRot_ + z * sinRot_;
    const double z1 = -x * sinRot_ + z * cosRot_;
    const double y2 = y * cosElev_ - z1 * sinElev_;
    const double z2 = y * sinElev_ + z1 * cosElev_;
    double factor = scale_;
    if (distance_ > 0)
        factor *= distance_ / (distance_ + z2);
    return {width_ / 2 + x1 * factor, height_ / 2 - y2 * factor, z2};
}

} // namespace slidebank
