// The oblique view of a 3-D chart: a box of the plot's width, height and
// depth, turned about its vertical axis (rotation) and tipped toward the
// viewer (elevation), seen with some perspective and drawn at a zoom, all
// in the chart library's units (angles in degrees 0..359, the rest in
// percent).
#pragma once

namespace slidebank {

struct View3d {
    int elevation = 339;
    int rotation = 350;
    int perspective = 11;
    int zoom = 74;
    int depth = 55; // depth of the box, in percent of its width
    friend bool operator==(const View3d&, const View3d&) = default;
};

struct ScreenPoint {
    double x = 0;
    double y = 0;     // grows downward, as on screen
    double depth = 0; // distance from the viewer: larger is farther
};

class ObliqueProjection {
public:
    // The box is centred in a target of width x height.
    ObliqueProjection(const View3d& view, double width, double height);

    // u, v, w in 0..1 across the box: u left to right, v bottom to top, w
    // front to back.
    ScreenPoint Project(double u, double v, double w) const;

private:
    double width_, height_, depth_;
    double cosRot_, sinRot_, cosElev_, sinElev_;
    double distance_; // 0: no perspective
    double scale_;
};

} // namespace slidebank
