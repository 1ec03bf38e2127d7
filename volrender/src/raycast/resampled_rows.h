// The rays of a block of output rows of a view along the voxel columns, at
// any zoom and output size: most pixels' rays each walk one voxel column,
// all over the same planes, and several pixels share a column where the
// view is zoomed in. Those columns form a grid (the voxel rows the block's
// pixels cover by the voxel columns they cover), which a column block walks
// once, each pixel then taking its column's values. Pixels whose rays miss
// the volume or whose column lies outside the section box take zeros; the
// few whose rays cross from one column into another walk their own rays.
#pragma once

#include <cstdint>
#include <vector>

#include "raycast/column_runs.h"
#include "raycast/voxel_span.h"
#include "volume/volume_source.h"

namespace volrender {

// What a pixel of the block takes, besides a cell of the grid.
inline constexpr std::int64_t kZeroPixel = -1;
inline constexpr std::int64_t kOwnRay = -2;

struct ResampledRows {
    ColumnBlock grid;                // ray i of the block is cell i of the grid
    std::vector<std::int64_t> cells; // per pixel: its cell, kZeroPixel or kOwnRay
    bool ownRays = false;            // whether any pixel walks its own ray
    // Working lists kept from block to block: each voxel column's and voxel
    // row's place in the grid.
    std::vector<std::int32_t> column, row;
};

// Plans `pixels` pixels of their spans and hits; false when no pixel's ray
// walks a voxel column inside the section box (then nothing is planned).
bool PlanResampledRows(const VolumeSource& vs, const VoxelSpan* spans, const char* hits,
                       std::size_t pixels, ResampledRows& plan);

} // namespace volrender
