// The voxels a ray crosses, as the ray caster and its walks below it share
// them: the ray's first and last voxel.
#pragma once

namespace volrender {

// The first and last voxel a ray crosses (z in the ray's order, against the
// plane order).
struct VoxelSpan {
    int x0 = 0, y0 = 0, z0 = 0;
    int x1 = 0, y1 = 0, z1 = 0;
};

} // namespace volrender
