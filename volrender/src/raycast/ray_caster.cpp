#include "raycast/ray_caster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <vector>

#include "raycast/column_runs.h"
#include "raycast/resampled_rows.h"
#include "raycast/voxel_walk.h"
#include "volume/voxel_reader.h"

namespace volrender {
namespace {

constexpr double kMinimumStart = 1073741824.0; // 2^30

int VoxelIndex(float p, int size) {
    const float mapped = 0.5f * p + 0.5f;
    const int i = int(float(size - 1) * mapped + 0.5f);
    return std::clamp(i, 0, size - 1);
}

// Method -1 stands for any method outside 0..3: voxels pass, nothing changes.
template <class Reader, int Method>
inline bool Combine(const VolumeSource& vs, RayState& st, int x, int y, int z) {
    if (x < vs.sectionX0 || x > vs.sectionX1 || y < vs.sectionY0 || y > vs.sectionY1)
        return false;
    const int plane = vs.depth - 1 - z;
    if (plane < vs.sectionZ0 || plane > vs.sectionZ1)
        return false;
    double* samples = st.samples.data();
    Reader::read(vs.slices.data() + std::size_t(plane) * std::size_t(vs.channels), vs.channels,
                 std::size_t(y) * std::size_t(vs.width) + std::size_t(x), samples);
    const int n = vs.components;
    bool inWindow = false;
    for (int i = 0; i < n; ++i)
        inWindow |= samples[i] >= vs.windowLow && samples[i] <= vs.windowHigh;
    if (!inWindow)
        return false;
    ++st.passCount;
    for (int i = 0; i < n; ++i) {
        if constexpr (Method == kMaximumIntensity) {
            if (samples[i] > st.extremes[i])
                st.result[i] = st.extremes[i] = samples[i];
        } else if constexpr (Method == kMinimumIntensity) {
            if (samples[i] < st.extremes[i])
                st.result[i] = st.extremes[i] = samples[i];
        } else if constexpr (Method == kOpacityBlending) {
            st.result[i] += samples[i];
        } else if constexpr (Method == kFirstIntersection) {
            st.result[i] = samples[i];
        }
    }
    return Method == kFirstIntersection;
}

// How a one-channel walk reads the voxel at (x, y) of ray z, plane
// lastPlane - z: from its plane, or from the volume's bricked copy.
template <class P> struct PlaneVoxels {
    const P* const* planes;
    std::size_t width;
    P operator()(int x, int y, int, int plane) const {
        return planes[plane][std::size_t(y) * width + std::size_t(x)];
    }
};
template <class P> struct BrickVoxels {
    const P* voxels;
    const std::uint32_t* offsetX;
    const std::uint32_t* offsetY;
    const std::uint32_t* offsetZ;
    P operator()(int x, int y, int z, int) const {
        return voxels[std::size_t(offsetX[x]) + offsetY[y] + offsetZ[z]];
    }
};

// The walk for a volume of one channel of one number per voxel: each voxel
// read straight into locals. kBox and kWindow: whether the section box and
// the window can exclude a voxel (a whole box, or a window holding every
// value of the type, cannot). Same voxels, same order, same combination as
// the general walk.
template <class Reader, int Method, int K, bool kBox, bool kWindow, class Voxels>
void TraverseOneChannel(const VolumeSource& vs, RayState& st, const VoxelSpan& span,
                        const Voxels& voxel) {
    using P = typename Reader::Pixel;
    const int lastPlane = vs.depth - 1;
    const int x0 = vs.sectionX0, x1 = vs.sectionX1, y0 = vs.sectionY0, y1 = vs.sectionY1;
    const int z0 = vs.sectionZ0, z1 = vs.sectionZ1;
    const double low = vs.windowLow, high = vs.windowHigh;
    // Extremes and sums in the pixel's own terms, exact as the doubles they
    // become: integers (every value below a minimum's 2^30 start), floats
    // compared as floats.
    using Extreme = std::conditional_t<std::is_integral_v<P>, std::int32_t, P>;
    using Sum = std::conditional_t<std::is_integral_v<P>, std::int64_t, double>;
    Extreme extreme = Method == kMinimumIntensity ? Extreme(kMinimumStart) : Extreme(0);
    Sum sum = 0;
    P first{};
    std::int32_t passCount = 0;
    WalkVoxels<K>(span, [&](int x, int y, int z) {
        const int plane = lastPlane - z;
        if (kBox && (x < x0 || x > x1 || y < y0 || y > y1 || plane < z0 || plane > z1))
            return false;
        const P v = voxel(x, y, z, plane);
        if (kWindow && !(double(v) >= low && double(v) <= high))
            return false;
        ++passCount;
        if constexpr (Method == kMaximumIntensity) {
            extreme = Extreme(v) > extreme ? Extreme(v) : extreme;
        } else if constexpr (Method == kMinimumIntensity) {
            extreme = Extreme(v) < extreme ? Extreme(v) : extreme;
        } else if constexpr (Method == kOpacityBlending) {
            sum += Sum(v);
        } else if constexpr (Method == kFirstIntersection) {
            first = v;
            return true;
        }
        return false;
    });
    double result = 0.0;
    if constexpr (Method == kMaximumIntensity)
        result = double(extreme);
    else if constexpr (Method == kMinimumIntensity)
        result = double(extreme) < kMinimumStart ? double(extreme) : 0.0;
    else if constexpr (Method == kOpacityBlending)
        result = passCount > 0 ? double(sum) / double(passCount) : 0.0;
    else
        result = passCount > 0 ? double(first) : 0.0;
    st.passCount = passCount;
    st.extremes.fill(Method == kMinimumIntensity ? kMinimumStart : 0.0);
    if constexpr (Method == kMaximumIntensity || Method == kMinimumIntensity)
        st.extremes[0] = double(extreme);
    st.result[0] = result;
}

template <class Reader, int Method>
void Traverse(const VolumeSource& vs, RayState& st, const VoxelSpan& span,
              const VolumeBricks* bricks = nullptr) {
    if constexpr (!Reader::kColour && !Reader::kZero && Method >= 0) {
        if (vs.channels == 1) {
            using P = typename Reader::Pixel;
            const bool box = vs.sectionX0 > 0 || vs.sectionX1 < vs.width - 1 || vs.sectionY0 > 0 ||
                             vs.sectionY1 < vs.height - 1 || vs.sectionZ0 > 0 ||
                             vs.sectionZ1 < vs.depth - 1;
            bool window = true;
            if constexpr (std::is_integral_v<P>)
                window = vs.windowLow > 0.0 ||
                         vs.windowHigh < double(std::numeric_limits<P>::max()) ||
                         std::isnan(vs.windowLow) || std::isnan(vs.windowHigh);
            auto walk = [&](const auto& voxels) {
                WithDrivingAxis(span, [&]<int K>() {
                    if (box && window)
                        TraverseOneChannel<Reader, Method, K, true, true>(vs, st, span, voxels);
                    else if (box)
                        TraverseOneChannel<Reader, Method, K, true, false>(vs, st, span, voxels);
                    else if (window)
                        TraverseOneChannel<Reader, Method, K, false, true>(vs, st, span, voxels);
                    else
                        TraverseOneChannel<Reader, Method, K, false, false>(vs, st, span, voxels);
                });
            };
            if (bricks != nullptr && bricks->pixelBytes == std::int32_t(sizeof(P)))
                walk(BrickVoxels<P>{bricks->voxels<P>(), bricks->offsetX.data(),
                                    bricks->offsetY.data(), bricks->offsetZ.data()});
            else
                walk(PlaneVoxels<P>{reinterpret_cast<const P* const*>(vs.slices.data()),
                                    std::size_t(vs.width)});
            return;
        }
    }
    st.passCount = 0;
    st.extremes.fill(Method == kMinimumIntensity ? kMinimumStart : 0.0);
    WithDrivingAxis(span, [&]<int K>() {
        WalkVoxels<K>(
            span, [&](int x, int y, int z) { return Combine<Reader, Method>(vs, st, x, y, z); });
    });
    if (Method == kMinimumIntensity && st.passCount == 0)
        std::fill_n(st.result.begin(), vs.components, 0.0);
    if (Method == kOpacityBlending && st.passCount > 0)
        for (int c = 0; c < vs.components; ++c)
            st.result[std::size_t(c)] /= double(st.passCount);
}

// Calls f.template operator()<Reader, Method>() for the volume's type and
// method.
template <class F> void VisitRayKind(const VolumeSource& vs, F&& f) {
    VisitVolumeType(vs.pixelType, [&](auto reader) {
        using Reader = decltype(reader);
        switch (vs.method) {
        case kMaximumIntensity:
            f.template operator()<Reader, kMaximumIntensity>();
            break;
        case kMinimumIntensity:
            f.template operator()<Reader, kMinimumIntensity>();
            break;
        case kOpacityBlending:
            f.template operator()<Reader, kOpacityBlending>();
            break;
        case kFirstIntersection:
            f.template operator()<Reader, kFirstIntersection>();
            break;
        default:
            f.template operator()<Reader, -1>();
        }
    });
}

} // namespace

bool ClipRaySlab(float origin, float direction, float& near, float& far) {
    if (direction > -0.001f && direction < 0.001f)
        return origin > -1.0f && origin < 1.0f;
    float t1 = (-1.0f - origin) / direction;
    float t2 = (1.0f - origin) / direction;
    if (t1 > t2)
        std::swap(t1, t2);
    near = std::max(near, t1);
    far = std::min(far, t2);
    return !(near > far);
}

bool RayVoxelSpan(const VolumeSource& vs, const Ray& ray, VoxelSpan& span) {
    float near = 0.0f;
    float far = 1073741824.0f;
    for (int axis = 0; axis < 3; ++axis)
        if (!ClipRaySlab(ray.origin[axis], ray.direction[axis], near, far))
            return false;
    const int sizes[3] = {vs.width, vs.height, vs.depth};
    int entry[3], exit[3];
    for (int axis = 0; axis < 3; ++axis) {
        entry[axis] = VoxelIndex(ray.origin[axis] + near * ray.direction[axis], sizes[axis]);
        exit[axis] = VoxelIndex(ray.origin[axis] + far * ray.direction[axis], sizes[axis]);
    }
    span = VoxelSpan{entry[0], entry[1], entry[2], exit[0], exit[1], exit[2]};
    return true;
}

bool CombineSample(const VolumeSource& vs, RayState& state, int x, int y, int z) {
    bool stop = false;
    VisitRayKind(vs, [&]<class Reader, int Method>() {
        stop = Combine<Reader, Method>(vs, state, x, y, z);
    });
    return stop;
}

void TraverseRay(const VolumeSource& vs, RayState& state, const VoxelSpan& span) {
    VisitRayKind(vs,
                 [&]<class Reader, int Method>() { Traverse<Reader, Method>(vs, state, span); });
}

void CastVolumeRay(const VolumeSource& vs, const Ray& ray, RayState& state) {
    state.result.fill(0.0);
    VoxelSpan span;
    if (RayVoxelSpan(vs, ray, span))
        TraverseRay(vs, state, span);
}

void CastVolumeRay(VolumeSource& vs, const Ray& ray) {
    CastVolumeRay(vs, ray, vs.ray);
}

namespace {

// Oblique rays are cast a tile of rows this many pixels wide at a time:
// neighbouring rays cross the same cache lines and pages of the planes while
// those are still at hand, which a whole row's rays, spread over many more
// pages, do not.
constexpr int kTileColumns = 16;

// The pixels of one row from their spans: runs of side-by-side column rays
// together, every other ray alone.
template <class Reader, int Method>
void CastRowSpans(const VolumeSource& vs, const VolumeBricks* bricks, const VoxelSpan* spans,
                  const char* hits, int width, RayState& state, double* results) {
    const std::size_t n = std::size_t(vs.components);
    int x = 0;
    while (x < width) {
        const int length = ColumnRunLength<Reader, Method>(vs, spans + x, hits + x, width - x);
        if (length > 0) {
            CastColumnRun<Reader, Method>(vs, spans[x], length, results + std::size_t(x) * n);
            x += length;
            continue;
        }
        if (hits[x]) {
            state.result.fill(0.0);
            Traverse<Reader, Method>(vs, state, spans[x], bricks);
            std::copy_n(state.result.begin(), n, results + std::size_t(x) * n);
        }
        ++x;
    }
}

// Whether a pixel's voxel x follows its column alone and its voxel y its
// row alone, over the same planes: a parallel view along z whose inverse
// mixes no row into x, no column into y and neither into z (exact zeros, so
// the rays' sums are exact too).
bool SeparableView(const Camera& camera, const CameraSettings& settings) {
    const Matrix4& r = camera.inverse;
    return settings.perspective != 1 && std::fabs(r[2][0]) < 0.001f &&
           std::fabs(r[2][1]) < 0.001f && r[1][0] == 0.0f && r[0][1] == 0.0f && r[0][2] == 0.0f &&
           r[1][2] == 0.0f;
}

// The spans and hits of rows [firstRow, firstRow + rows). A separable view
// takes them from the first row's rays and one column's: the pixel at
// (x, r) has x's span in the first row with r's voxel y, and hits when both
// those rays do.
void RowSpans(const VolumeSource& vs, const Camera& camera, const CameraSettings& settings,
              int firstRow, int rows, std::vector<VoxelSpan>& spans, std::vector<char>& hits) {
    const int width = settings.outputWidth;
    const std::size_t pixels = std::size_t(width) * std::size_t(rows);
    spans.resize(pixels);
    hits.resize(pixels);
    for (int x = 0; x < width; ++x)
        hits[std::size_t(x)] =
            RayVoxelSpan(vs, PixelRay(camera, settings, x, firstRow), spans[std::size_t(x)]);
    const int column = int(std::find(hits.begin(), hits.begin() + width, 1) - hits.begin());
    if (column < width && SeparableView(camera, settings)) {
        for (int r = 1; r < rows; ++r) {
            VoxelSpan own;
            const bool hit =
                RayVoxelSpan(vs, PixelRay(camera, settings, column, firstRow + r), own);
            VoxelSpan* row = spans.data() + std::size_t(r) * std::size_t(width);
            char* rowHits = hits.data() + std::size_t(r) * std::size_t(width);
            for (int x = 0; x < width; ++x) {
                row[x] = spans[std::size_t(x)];
                row[x].y0 = own.y0;
                row[x].y1 = own.y1;
                rowHits[x] = char(hit && hits[std::size_t(x)]);
            }
        }
        return;
    }
    for (int r = 1; r < rows; ++r)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(r) * std::size_t(width) + std::size_t(x);
            hits[at] = RayVoxelSpan(vs, PixelRay(camera, settings, x, firstRow + r), spans[at]);
        }
}

// The spans and hits of a block of rows, kept by each thread from block to
// block: made afresh, a block's few hundred kilobytes were mapped and zeroed
// every time.
struct RowSpanScratch {
    std::vector<VoxelSpan> spans;
    std::vector<char> hits;
    ResampledRows plan;
    std::vector<double> values;        // each grid cell's combined values
    std::vector<std::uint16_t> maxima; // each grid cell's maximum, 8 or 16 bits
};

RowSpanScratch& ThreadRowSpans() {
    thread_local RowSpanScratch scratch;
    return scratch;
}

} // namespace

bool CastMaximumRows(const VolumeSource& vs, const Camera& camera, const CameraSettings& settings,
                     int firstRow, int rows, void* maxima) {
    if (vs.method != kMaximumIntensity || vs.channels != 1 || !SeparableView(camera, settings))
        return false;
    bool cast = false;
    VisitVolumeType(vs.pixelType, [&](auto reader) {
        using Reader = decltype(reader);
        using P = typename Reader::Pixel;
        if constexpr (!kCopiedSamples<Reader> && std::is_integral_v<P>) {
            const std::size_t pixels = std::size_t(settings.outputWidth) * std::size_t(rows);
            RowSpanScratch& scratch = ThreadRowSpans();
            RowSpans(vs, camera, settings, firstRow, rows, scratch.spans, scratch.hits);
            ResampledRows& plan = scratch.plan;
            const bool grid =
                PlanResampledRows(vs, scratch.spans.data(), scratch.hits.data(), pixels, plan);
            if (plan.ownRays)
                return;
            auto* out = static_cast<P*>(maxima);
            std::fill_n(out, pixels, P(0));
            if (grid) {
                scratch.maxima.resize(plan.grid.rays());
                auto* cells = reinterpret_cast<P*>(scratch.maxima.data());
                FoldColumnBlockMaxima<Reader>(vs, plan.grid, cells);
                for (std::size_t i = 0; i < pixels; ++i)
                    if (plan.cells[i] >= 0)
                        out[i] = cells[std::size_t(plan.cells[i])];
            }
            cast = true;
        }
    });
    return cast;
}

void CastRows(const VolumeSource& vs, const Camera& camera, const CameraSettings& settings,
              int firstRow, int rows, RayState& state, double* results,
              const VolumeBricks* bricks) {
    const int width = settings.outputWidth;
    const std::size_t pixels = std::size_t(width) * std::size_t(rows);
    const std::size_t n = std::size_t(vs.components);
    std::fill_n(results, pixels * n, 0.0);
    // Named references rather than structured bindings: the lambda below
    // captures them, which clang before version 16 refuses for bindings.
    RowSpanScratch& scratch = ThreadRowSpans();
    std::vector<VoxelSpan>& spans = scratch.spans;
    std::vector<char>& hits = scratch.hits;
    RowSpans(vs, camera, settings, firstRow, rows, spans, hits);
    if (bricks != nullptr && !bricks->fits(vs))
        bricks = nullptr;
    if (SeparableView(camera, settings)) {
        // Rows resampled from the grid of voxel columns their pixels cover.
        ResampledRows& plan = scratch.plan;
        const bool grid = PlanResampledRows(vs, spans.data(), hits.data(), pixels, plan);
        VisitRayKind(vs, [&]<class Reader, int Method>() {
            if (grid) {
                scratch.values.resize(plan.grid.rays() * n);
                CastColumnBlock<Reader, Method>(vs, plan.grid, scratch.values.data());
                for (std::size_t i = 0; i < pixels; ++i)
                    if (plan.cells[i] >= 0)
                        std::copy_n(scratch.values.data() + std::size_t(plan.cells[i]) * n, n,
                                    results + i * n);
            }
            if (!plan.ownRays)
                return;
            for (std::size_t i = 0; i < pixels; ++i) {
                if (plan.cells[i] != kOwnRay)
                    continue;
                state.result.fill(0.0);
                Traverse<Reader, Method>(vs, state, spans[i], bricks);
                std::copy_n(state.result.begin(), n, results + i * n);
            }
        });
        return;
    }
    VisitRayKind(vs, [&]<class Reader, int Method>() {
        for (int x0 = 0; x0 < width; x0 += kTileColumns) {
            const int w = std::min(kTileColumns, width - x0);
            for (int r = 0; r < rows; ++r) {
                const std::size_t at = std::size_t(r) * std::size_t(width) + std::size_t(x0);
                CastRowSpans<Reader, Method>(vs, bricks, spans.data() + at, hits.data() + at, w,
                                             state, results + at * n);
            }
        }
    });
}

void CastRow(const VolumeSource& vs, const Camera& camera, const CameraSettings& settings, int row,
             RayState& state, double* results) {
    CastRows(vs, camera, settings, row, 1, state, results);
}

} // namespace volrender
