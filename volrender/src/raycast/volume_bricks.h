// A copy of a one-channel volume in bricks of 32 x 32 x 32 voxels, each
// brick's rows and planes together: the voxels an oblique ray and its
// neighbours visit then share cache lines and pages, where the planes put
// every step a plane apart. A voxel's place is the sum of one entry per
// axis, z taken in the ray caster's order (against the planes').
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "raycast/camera.h"
#include "volume/volume_source.h"

namespace volrender {

inline constexpr int kBrickSide = 32;
// The largest volume copied: beyond it the rays read the planes.
inline constexpr std::size_t kMostBrickedBytes = std::size_t(256) << 20;

struct FreeBricks {
    void operator()(std::uint8_t* p) const { std::free(p); }
};

struct VolumeBricks {
    std::int32_t pixelBytes = 0; // 0: no copy
    // In 2 MiB pages where the system gives them: first touching a fresh
    // copy a 4 KiB page at a time cost more than the frame. Only the
    // volume's own voxels are written, padding bricks' tails stay unread.
    std::unique_ptr<std::uint8_t[], FreeBricks> data;
    std::size_t capacity = 0;
    std::vector<std::uint32_t> offsetX, offsetY, offsetZ; // in voxels

    // Whether the copy is of a volume of vs's sides.
    bool fits(const VolumeSource& vs) const {
        return pixelBytes != 0 && offsetX.size() == std::size_t(vs.width) &&
               offsetY.size() == std::size_t(vs.height) && offsetZ.size() == std::size_t(vs.depth);
    }
    template <class P> const P* voxels() const { return reinterpret_cast<const P*>(data.get()); }
};

// Whether copying the volume into bricks before a frame pays: a view whose
// rays cross the planes obliquely, over enough of them that the frame reads
// the volume many times over, of a volume the copy takes.
bool BricksPay(const VolumeSource& vs, const Camera& camera, const CameraSettings& settings);

// Copies the volume's planes as they are now into `bricks` (its memory kept
// from copy to copy); leaves it empty for a volume of several channels,
// colour, types read as 0 or one above kMostBrickedBytes, or when the memory
// cannot be had.
void BuildVolumeBricks(const VolumeSource& vs, VolumeBricks& bricks);
void ReleaseVolumeBricks(VolumeBricks& bricks);

} // namespace volrender
