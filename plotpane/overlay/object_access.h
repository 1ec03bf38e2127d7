// An object's points and label as values, for the units that draw and
// write objects.
#pragma once

#include <string>
#include <vector>

#include "plotpane/TarvineOverlayObject.h"

namespace plotpane {

inline std::vector<POINT> PointsOf(const TTarvineOverlayObject& o) {
    std::vector<POINT> points(std::size_t(o.GetNumberOfPoints()));
    for (std::size_t i = 0; i < points.size(); ++i)
        o.GetPoint(&points[i], int(i));
    return points;
}

inline std::string LabelOf(const TTarvineOverlayObject& o) {
    if (o.GetSizeOfLabel() <= 1)
        return {};
    std::string text(std::size_t(o.GetSizeOfLabel()), '\0');
    o.GetLabel(text.data(), text.size());
    text.resize(text.size() - 1);
    return text;
}

} // namespace plotpane
