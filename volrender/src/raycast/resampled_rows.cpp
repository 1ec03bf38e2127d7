#include "raycast/resampled_rows.h"

#include <algorithm>

namespace volrender {
namespace {

constexpr std::int32_t kUnused = -1;

bool WalksOneColumn(const VoxelSpan& s) {
    return s.x0 == s.x1 && s.y0 == s.y1;
}

// Numbers the marked entries (those not kUnused) 0, 1, ... in order.
void Rank(std::vector<std::int32_t>& marks) {
    std::int32_t count = 0;
    for (std::int32_t& m : marks)
        if (m != kUnused)
            m = count++;
}

} // namespace

bool PlanResampledRows(const VolumeSource& vs, const VoxelSpan* spans, const char* hits,
                       std::size_t pixels, ResampledRows& plan) {
    plan.grid.runs.clear();
    plan.grid.gather.clear();
    plan.ownRays = false;
    plan.cells.assign(pixels, kZeroPixel);
    std::size_t first = 0;
    while (first < pixels && !(hits[first] && WalksOneColumn(spans[first])))
        ++first;
    const int z0 = first < pixels ? spans[first].z0 : 0;
    const int z1 = first < pixels ? spans[first].z1 : 0;

    // Which pixels take a cell, and which voxel columns and rows those are.
    plan.column.assign(std::size_t(vs.width), kUnused);
    plan.row.assign(std::size_t(vs.height), kUnused);
    bool any = false;
    for (std::size_t i = 0; i < pixels; ++i) {
        if (!hits[i])
            continue;
        const VoxelSpan& s = spans[i];
        if (!WalksOneColumn(s) || s.z0 != z0 || s.z1 != z1) {
            plan.cells[i] = kOwnRay;
            plan.ownRays = true;
            continue;
        }
        // A column outside the section box passes no voxel.
        if (s.x0 < vs.sectionX0 || s.x0 > vs.sectionX1 || s.y0 < vs.sectionY0 ||
            s.y0 > vs.sectionY1)
            continue;
        plan.cells[i] = 0;
        plan.column[std::size_t(s.x0)] = 0;
        plan.row[std::size_t(s.y0)] = 0;
        any = true;
    }
    if (!any)
        return false;

    // The grid's columns: every voxel column from the first used to the last
    // when they lie close enough that reading the unused ones between costs
    // less than picking the used ones out one by one; else the used ones.
    const auto used = [](std::int32_t m) { return m != kUnused; };
    const auto lo = std::size_t(std::find_if(plan.column.begin(), plan.column.end(), used) -
                                plan.column.begin());
    const auto hi = std::size_t(plan.column.rend() -
                                std::find_if(plan.column.rbegin(), plan.column.rend(), used)) -
                    1;
    std::vector<std::size_t> usedColumns;
    for (std::size_t x = lo; x <= hi; ++x)
        if (used(plan.column[x]))
            usedColumns.push_back(x);
    const bool dense = hi - lo + 1 <= 2 * usedColumns.size();
    std::size_t across = usedColumns.size();
    if (dense) {
        across = hi - lo + 1;
        for (std::size_t x = lo; x <= hi; ++x)
            plan.column[x] = std::int32_t(x - lo);
    } else {
        Rank(plan.column);
    }
    Rank(plan.row);

    plan.grid.z0 = z0;
    plan.grid.z1 = z1;
    const auto width = std::size_t(vs.width);
    for (std::size_t y = 0; y < plan.row.size(); ++y) {
        if (!used(plan.row[y]))
            continue;
        if (!dense) {
            for (std::size_t x : usedColumns)
                plan.grid.gather.push_back(y * width + x);
            continue;
        }
        const std::size_t offset = y * width + lo;
        // Whole voxel rows one under the other are one run.
        if (!plan.grid.runs.empty() &&
            plan.grid.runs.back().offset + plan.grid.runs.back().length == offset)
            plan.grid.runs.back().length += across;
        else
            plan.grid.runs.push_back({offset, across});
    }

    for (std::size_t i = 0; i < pixels; ++i)
        if (plan.cells[i] >= 0)
            plan.cells[i] =
                std::int64_t(plan.row[std::size_t(spans[i].y0)]) * std::int64_t(across) +
                plan.column[std::size_t(spans[i].x0)];
    return true;
}

} // namespace volrender
