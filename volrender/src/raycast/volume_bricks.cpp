/*
 * Decides whether a frame gains from reading a one-channel volume in brick order, and makes that
 * copy. The build checks the volume, gets room for whole bricks, fills one offset table per axis,
 * then scatters the planes' rows through those same tables, so writer and reader agree on where a
 * voxel lies. A build that cannot go ahead leaves the bricks empty, which fits() reports as false.
 */
#include "raycast/volume_bricks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "pixel/pixel_types.h"
#include "volume/voxel_reader.h"

namespace volrender {
namespace {

// Rounds up, so a side of 33 voxels takes 2 bricks.
int BrickCount(int size) {
    return (size + kBrickSide - 1) / kBrickSide;
}

constexpr std::size_t kLargePage = std::size_t(2) << 20;

// Room for `bytes`, the memory kept when it is already large enough.
bool Reserve(VolumeBricks& bricks, std::size_t bytes) {
    if (bricks.data != nullptr && bricks.capacity >= bytes)
        return true;
    // The old block goes before the new one is requested, so the two never take up memory
    // together; its voxels are lost.
    bricks.data.reset();
    bricks.capacity = 0;
    // aligned_alloc wants a size that is a multiple of the alignment: 524288 bytes become one full
    // 2 MiB page.
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(kLargePage, rounded));
    if (p == nullptr)
        return false;
    madvise(p, rounded, MADV_HUGEPAGE); // a hint: small pages serve as well
    bricks.data.reset(p);
    bricks.capacity = rounded;
    return true;
}

} // namespace

bool BricksPay(const VolumeSource& vs, const Camera& camera, const CameraSettings& settings) {
    if (vs.channels != 1 || vs.width <= 0 || vs.height <= 0 || vs.depth <= 0)
        return false;
    const Matrix4& r = camera.inverse;
    const bool columns =
        settings.perspective != 1 && std::fabs(r[2][0]) < 0.001f && std::fabs(r[2][1]) < 0.001f;
    if (columns)
        return false;
    // Each ray crosses about a side of the volume: the frame reads it about
    // pixels / (voxels of a face) times over, the copy once.
    const double pixels = double(settings.outputWidth) * double(settings.outputHeight);
    // The product over the longest side is the smallest face: 512 x 512 x 200 gives 102400 voxels,
    // which a 320 x 320 output just reaches.
    const double face = double(vs.width) * double(vs.height) * double(vs.depth) /
                        double(std::max({vs.width, vs.height, vs.depth}));
    return pixels >= face;
}

void ReleaseVolumeBricks(VolumeBricks& bricks) {
    bricks = VolumeBricks{};
}

void BuildVolumeBricks(const VolumeSource& vs, VolumeBricks& bricks) {
    const bool oneNumber = kOneNumberVolumeTypes.contains(vs.pixelType);
    if (vs.channels != 1 || !oneNumber || vs.width <= 0 || vs.height <= 0 || vs.depth <= 0 ||
        vs.slices.size() < std::size_t(vs.depth)) {
        ReleaseVolumeBricks(bricks);
        return;
    }
    const std::size_t pixelBytes = pixel::PixelBytes(vs.pixelType);
    const int bx = BrickCount(vs.width), by = BrickCount(vs.height), bz = BrickCount(vs.depth);
    const std::size_t brick = std::size_t(kBrickSide) * kBrickSide * kBrickSide;
    const std::size_t voxels = std::size_t(bx) * std::size_t(by) * std::size_t(bz) * brick;
    // The size includes the padding of partly filled bricks. The limit also keeps offsets within
    // 32 bits: at one byte per voxel there are at most 2^28.
    if (voxels * pixelBytes > kMostBrickedBytes) {
        ReleaseVolumeBricks(bricks);
        return;
    }
    // A failed Reserve is thrown so that it shares the cleanup of a failed resize.
    try {
        if (!Reserve(bricks, voxels * pixelBytes))
            throw std::bad_alloc();
        bricks.offsetX.resize(std::size_t(vs.width));
        bricks.offsetY.resize(std::size_t(vs.height));
        bricks.offsetZ.resize(std::size_t(vs.depth));
    } catch (const std::bad_alloc&) {
        ReleaseVolumeBricks(bricks);
        return;
    }
    constexpr int kRow = kBrickSide, kPlane = kBrickSide * kBrickSide;
    // With 2 bricks across, x = 33 gives 32768 + 1 and y = 33 gives 2 * 32768 + 32.
    for (int x = 0; x < vs.width; ++x)
        bricks.offsetX[std::size_t(x)] = std::uint32_t((x / kBrickSide) * brick + x % kBrickSide);
    for (int y = 0; y < vs.height; ++y)
        bricks.offsetY[std::size_t(y)] =
            std::uint32_t(std::size_t(y / kBrickSide) * std::size_t(bx) * brick +
                          std::size_t(y % kBrickSide) * kRow);
    for (int z = 0; z < vs.depth; ++z) {
        const int plane = vs.depth - 1 - z;
        bricks.offsetZ[std::size_t(z)] = std::uint32_t(
            std::size_t(plane / kBrickSide) * std::size_t(bx) * std::size_t(by) * brick +
            std::size_t(plane % kBrickSide) * kPlane);
    }
    // Each plane's rows go out a brick's row at a time.
    std::uint8_t* out = bricks.data.get();
    for (int z = 0; z < vs.depth; ++z) {
        const auto* plane = static_cast<const std::uint8_t*>(vs.slices[std::size_t(z)]);
        for (int y = 0; y < vs.height; ++y) {
            const std::uint8_t* row = plane + std::size_t(y) * std::size_t(vs.width) * pixelBytes;
            // offsetZ is already reversed, so the mirrored index undoes it: slice z lands in brick
            // plane z.
            const std::size_t base = std::size_t(bricks.offsetZ[std::size_t(vs.depth - 1 - z)]) +
                                     bricks.offsetY[std::size_t(y)];
            // x starts each brick's row, where 32 voxels lie in sequence; a width of 40 copies 32,
            // then 8.
            for (int x = 0; x < vs.width; x += kBrickSide)
                std::memcpy(out + (base + bricks.offsetX[std::size_t(x)]) * pixelBytes,
                            row + std::size_t(x) * pixelBytes,
                            std::size_t(std::min(kBrickSide, vs.width - x)) * pixelBytes);
        }
    }
    bricks.pixelBytes = std::int32_t(pixelBytes);
}

} // namespace volrender
