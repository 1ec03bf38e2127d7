// The wireframe the 3-D view draws over its image: the volume's cube and,
// when the section box is smaller than the volume, the section box, as
// pixel lines of the output in the order and colours they are drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "raycast/camera.h"
#include "volume/volume_source.h"

namespace volrender {

struct PixelPoint {
    int x = 0;
    int y = 0;
};

struct BoxLine {
    PixelPoint from;
    PixelPoint to;
    std::uint32_t rgb = 0; // 0xRRGGBB
};

inline constexpr std::uint32_t kBackEdgeColour = 0x4080C0;  // face z = -1 and the edges along z
inline constexpr std::uint32_t kFrontEdgeColour = 0xE0E0E0; // face z = +1
inline constexpr std::uint32_t kSectionColour = 0x00FFFF;

// A point of the volume cube (-1..1) on the output: through the forward
// matrix, divided by -z in perspective (a point with -z below 0.0001 goes to
// the centre), then truncate((0.5 X + 0.5) width), truncate((0.5 - 0.5 Y)
// height).
PixelPoint ProjectPoint(const Camera& camera, const CameraSettings& settings, float x, float y,
                        float z);

// The twelve edges of the box (x0, y0, z0)-(x1, y1, z1): the face at z0 and
// the four edges along z in the back colour, then the face at z1 in the
// front colour.
std::vector<BoxLine> BoxLines(const Camera& camera, const CameraSettings& settings, float x0,
                              float y0, float z0, float x1, float y1, float z1,
                              std::uint32_t backColour, std::uint32_t frontColour);

// The volume cube, then the cyan section box when it is partial.
std::vector<BoxLine> VolumeBoxLines(const Camera& camera, const CameraSettings& settings,
                                    const VolumeSource& vs);

} // namespace volrender
