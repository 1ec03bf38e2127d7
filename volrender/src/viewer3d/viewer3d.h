// The state of a 3-D viewer that its rendering needs, Qt-free: the volume
// with the viewer's own dimension table and position, the camera, the
// result frame in the source's pixel type and the 24-bit render bitmap.
// The window (forms/) owns one and paints its bitmap.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/wintypes.h"
#include "raycast/camera.h"
#include "raycast/volume_bricks.h"
#include "volume/volume_source.h"

namespace volrender {

// The largest output side: frames and bitmaps are sized from it in size_t.
inline constexpr std::int32_t kMaxOutputSide = 8192;

// A 24-bit device-independent bitmap section, top-down (row 0 on top),
// blue, green, red per pixel, each row 3 x width bytes rounded up to a
// multiple of 4.
struct Dib24 {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    std::vector<std::uint8_t> bits;
};
// Empty for a side outside 1..kMaxOutputSide; throws std::bad_alloc.
Dib24 CreateDib24(std::int32_t width, std::int32_t height);

struct Viewer3D {
    VolumeSource vs;
    VolumeContext context;
    CameraSettings settings;
    std::int32_t split24 = 0;
    Camera camera;
    std::vector<std::uint8_t> resultFrame; // planar by channel
    std::int32_t resultRowBytes = 0;
    std::int32_t resultChannels = 0;
    std::int32_t resultType = 0;
    Dib24 renderBitmap;
    std::int32_t shownBitmap = 0;
    std::int32_t currentRow = 0;
    // The volume's planes copied into bricks at the start of each frame of
    // an oblique view (the planes may change between frames).
    VolumeBricks bricks;

    // Rows of the view to repaint (the view's own coordinates).
    std::function<void(const RECT&)> invalidate;
    // Milliseconds of a steady clock; tests give their own.
    std::function<std::int64_t()> clock;
    // Threads a render step spreads its rows over, the caller's among them.
    unsigned renderThreads = 1;
};

// Rebuilds the view matrix, forward and inverse from the extents, rotations,
// translation, projection and output size.
void ComputeCamera(Viewer3D& v);
// 0, or 1 when the frame or bitmap cannot be made (also for an output side
// above kMaxOutputSide).
int AllocateResult(Viewer3D& v);
void FreeResult(Viewer3D& v);
// One row into the bitmap and the result frame: 0, 1 without a bitmap.
int RenderRow(Viewer3D& v, int row);
// One step of the render task: up to 128 rows, none begun once 10 ms have
// passed since the step began (the first always done). 1 when the frame is
// finished or there is no volume.
int RenderRows(Viewer3D& v);

} // namespace volrender
