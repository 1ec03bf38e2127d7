// Casting rays through a loaded volume: each ray is clipped to the volume
// cube, its entry and exit voxels found, and the voxels between walked by
// integer line stepping (no interpolation), their samples combined by the
// volume's RenderMethod. Only voxels inside the section box with at least
// one component in the intensity window pass; all components of a passing
// voxel take part.
#pragma once

#include <cstdint>

#include "raycast/camera.h"
#include "raycast/volume_bricks.h"
#include "raycast/voxel_span.h"
#include "volume/volume_source.h"

namespace volrender {

// One axis of the cube's slab [-1, 1]: narrows [near, far]; false when the
// ray misses. A direction below 0.001 in magnitude counts as parallel.
bool ClipRaySlab(float origin, float direction, float& near, float& far);

// The first and last voxel of a ray; false when the ray misses the cube.
bool RayVoxelSpan(const VolumeSource& vs, const Ray& ray, VoxelSpan& span);

// Combines one voxel into the ray's state; true to stop the ray.
bool CombineSample(const VolumeSource& vs, RayState& state, int x, int y, int z);
// Walks the voxels from entry to exit (3-D Bresenham), combining each.
void TraverseRay(const VolumeSource& vs, RayState& state, const VoxelSpan& span);
// Leaves the combined value of the ray in state.result (zero for a miss).
void CastVolumeRay(const VolumeSource& vs, const Ray& ray, RayState& state);
void CastVolumeRay(VolumeSource& vs, const Ray& ray);

// The combined values of every pixel of one output row, `components` per
// pixel. Rays that each walk one voxel column and lie side by side are
// taken together, plane by plane, with the same results as one by one.
void CastRow(const VolumeSource& vs, const Camera& camera, const CameraSettings& settings, int row,
             RayState& state, double* results);
// The same for `rows` rows from firstRow, row after row in `results`. In
// a parallel view along the voxel columns the columns the rows' pixels
// cover are walked together, plane by plane, at any zoom and output size,
// and each pixel takes its column's values. Other rays of a one-channel
// volume read `bricks` when given one made from the planes, with the same
// results.
void CastRows(const VolumeSource& vs, const Camera& camera, const CameraSettings& settings,
              int firstRow, int rows, RayState& state, double* results,
              const VolumeBricks* bricks = nullptr);

// Rows as CastRows takes them, of a one-channel volume of integer grey
// pixels rendered by maximum intensity, in a parallel view along the voxel
// columns where every ray that hits walks one column: each pixel's maximum
// in the volume's own pixel type (8 or 16 bits) into `maxima`, width x rows
// of them, the values CastRows gives. False, nothing written, for any other
// volume, method, view or rows.
bool CastMaximumRows(const VolumeSource& vs, const Camera& camera, const CameraSettings& settings,
                     int firstRow, int rows, void* maxima);

} // namespace volrender
