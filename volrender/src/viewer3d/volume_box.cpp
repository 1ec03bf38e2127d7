/*
 * Projects box corners to output pixels and joins them into coloured line segments. VolumeBoxLines
 * converts the section's voxel bounds to cube coordinates, BoxLines walks the edges, and
 * ProjectPoint maps each corner through the camera's forward matrix. The camera must therefore
 * already match the settings passed with it.
 */
#include "viewer3d/volume_box.h"

#include "viewer3d/view_options.h"

namespace volrender {

PixelPoint ProjectPoint(const Camera& camera, const CameraSettings& settings, float x, float y,
                        float z) {
    const std::array<float, 4> e = TransformPoint({x, y, z, 1.0f}, camera.forward);
    float px = e[0];
    float py = e[1];
    if (settings.perspective == 1) {
        // The camera looks along negative z, so w is the distance in front of it. The threshold
        // keeps points at or behind the eye out of the division.
        const float w = -e[2];
        if (w < 0.0001f) {
            px = 0;
            py = 0;
        } else {
            px = e[0] / w;
            py = e[1] / w;
        }
    }
    // Y is flipped because pixel rows run downwards: at height 400, py = 0.5 lands on row 100.
    return {int((0.5f * px + 0.5f) * float(settings.outputWidth)),
            int((0.5f - 0.5f * py) * float(settings.outputHeight))};
}

std::vector<BoxLine> BoxLines(const Camera& camera, const CameraSettings& settings, float x0,
                              float y0, float z0, float x1, float y1, float z1,
                              std::uint32_t backColour, std::uint32_t frontColour) {
    const auto p = [&](float x, float y, float z) {
        return ProjectPoint(camera, settings, x, y, z);
    };
    std::vector<BoxLine> lines;
    const auto path = [&](std::initializer_list<PixelPoint> points, std::uint32_t rgb) {
        const PixelPoint* previous = nullptr;
        for (const PixelPoint& point : points) {
            if (previous != nullptr)
                lines.push_back({*previous, point, rgb});
            previous = &point;
        }
    };
    // Six points give five lines: the closed face at z0 and the first edge along z. The next three
    // paths add the other z edges.
    path({p(x0, y0, z0), p(x1, y0, z0), p(x1, y1, z0), p(x0, y1, z0), p(x0, y0, z0), p(x0, y0, z1)},
         backColour);
    path({p(x1, y0, z0), p(x1, y0, z1)}, backColour);
    path({p(x0, y1, z0), p(x0, y1, z1)}, backColour);
    path({p(x1, y1, z0), p(x1, y1, z1)}, backColour);
    path({p(x0, y0, z1), p(x1, y0, z1), p(x1, y1, z1), p(x0, y1, z1), p(x0, y0, z1)}, frontColour);
    return lines;
}

std::vector<BoxLine> VolumeBoxLines(const Camera& camera, const CameraSettings& settings,
                                    const VolumeSource& vs) {
    std::vector<BoxLine> lines =
        BoxLines(camera, settings, -1, -1, -1, 1, 1, 1, kBackEdgeColour, kFrontEdgeColour);
    if (vs.width > 0 && vs.height > 0 && vs.depth > 0 && SectionIsPartial(vs)) {
        const float w = float(vs.width), h = float(vs.height), d = float(vs.depth);
        // Upper bounds are inclusive, hence the + 1: at width 100, columns 25 to 74 span -0.5 to
        // 0.5. Z is mirrored because plane 0 lies at z = +1.
        const std::vector<BoxLine> section = BoxLines(
            camera, settings, 2.0f * float(vs.sectionX0) / w - 1.0f,
            2.0f * float(vs.sectionY0) / h - 1.0f, 2.0f * (d - float(vs.sectionZ0)) / d - 1.0f,
            2.0f * float(vs.sectionX1 + 1) / w - 1.0f, 2.0f * float(vs.sectionY1 + 1) / h - 1.0f,
            2.0f * (d - float(vs.sectionZ1) - 1.0f) / d - 1.0f, kSectionColour, kSectionColour);
        lines.insert(lines.end(), section.begin(), section.end());
    }
    return lines;
}

} // namespace volrender
