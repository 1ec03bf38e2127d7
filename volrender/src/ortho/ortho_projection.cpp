// Maximum and minimum projections of the three panes: each pane position
// walks the third axis through the section box; only samples inside the
// intensity window count, and a position where none counted gets the
// minimum 0. Grey values and colour components are compared as integers
// (components reduced to their byte), floats as 32-bit floats.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ortho/ortho_viewer.h"
#include "pixel/type_sets.h"
#include "volume/voxel_reader.h"

namespace volrender {
namespace {

// How one plane of samples is read: `components` values per pixel, the
// j-th at byte offset componentOffset[j] within its pixel.
template <class P> struct SampleLayout {
    int components = 1;
    int pixelStride = 1; // in P
    int componentOffset[3] = {0, 0, 0};
};

// The window as bounds of the value type: integers count within
// [ceil(low), floor(high)], nothing for a NaN bound.
template <class V> struct Window { V low, high; };

template <class V> Window<V> MakeWindow(double low, double high) {
    if constexpr (std::is_floating_point_v<V>) {
        return {V(low), V(high)};
    } else {
        if (std::isnan(low) || std::isnan(high))
            return {1, 0};
        const double lo = std::clamp(std::ceil(low), -1.0, 70000.0);
        const double hi = std::clamp(std::floor(high), -1.0, 70000.0);
        return {V(lo), V(hi)};
    }
}

// 16-bit values fold as signed keys (the top bit flipped), which order as
// the values do and which the vector units compare directly; every other
// value folds as itself.
template <class V, class P> inline V Key(P value) {
    if constexpr (std::is_same_v<V, std::int16_t>)
        return std::int16_t(std::uint16_t(value ^ 0x8000u));
    else
        return V(value);
}
template <class V> inline double Unkey(V key) {
    if constexpr (std::is_same_v<V, std::int16_t>)
        return double(std::uint16_t(std::uint16_t(key) ^ 0x8000u));
    else
        return double(key);
}

// Accumulates one pane's positions. kAll: every sample counts (a window
// holding the type's whole range), so the extremes fold without masks, in
// the pixel type itself.
template <class V, bool kAll> struct Fold {
    std::vector<V>& maxima;
    std::vector<V>& minima;
    std::vector<std::uint8_t>& counted;

    void reset(std::size_t n, V maxStart, V minStart) {
        maxima.assign(n, maxStart);
        minima.assign(n, minStart);
        // With every sample counting, every position takes at least one.
        if (!kAll)
            counted.assign(n, 0);
    }
    // Folds `n` samples src[i * stride] into positions at .. at + n - 1.
    template <class P>
    void row(std::size_t at, const P* src, std::ptrdiff_t stride, int n, Window<V> w) {
        V* mx = maxima.data() + at;
        V* mn = minima.data() + at;
        if constexpr (kAll) {
            if (stride == 1) {
                for (int i = 0; i < n; ++i) {
                    mx[i] = std::max(mx[i], Key<V>(src[i]));
                    mn[i] = std::min(mn[i], Key<V>(src[i]));
                }
            } else {
                for (int i = 0; i < n; ++i) {
                    mx[i] = std::max(mx[i], Key<V>(src[std::ptrdiff_t(i) * stride]));
                    mn[i] = std::min(mn[i], Key<V>(src[std::ptrdiff_t(i) * stride]));
                }
            }
            return;
        }
        std::uint8_t* seen = counted.data() + at;
        for (int i = 0; i < n; ++i) {
            const V s = V(src[std::ptrdiff_t(i) * stride]);
            const bool in = s >= w.low && s <= w.high;
            mx[i] = in && s > mx[i] ? s : mx[i];
            mn[i] = in && s < mn[i] ? s : mn[i];
            seen[i] |= std::uint8_t(in);
        }
    }
    // Folds `n` samples src[i * stride] into the one position at.
    template <class P>
    void reduce(std::size_t at, const P* src, std::ptrdiff_t stride, int n, Window<V> w) {
        V mx = maxima[at], mn = minima[at];
        if constexpr (kAll) {
            if (stride == 1) {
                for (int i = 0; i < n; ++i) {
                    mx = std::max(mx, Key<V>(src[i]));
                    mn = std::min(mn, Key<V>(src[i]));
                }
            } else {
                for (int i = 0; i < n; ++i) {
                    mx = std::max(mx, Key<V>(src[std::ptrdiff_t(i) * stride]));
                    mn = std::min(mn, Key<V>(src[std::ptrdiff_t(i) * stride]));
                }
            }
            maxima[at] = mx;
            minima[at] = mn;
            return;
        }
        std::uint8_t seen = counted[at];
        for (int i = 0; i < n; ++i) {
            const V s = V(src[std::ptrdiff_t(i) * stride]);
            const bool in = s >= w.low && s <= w.high;
            mx = in && s > mx ? s : mx;
            mn = in && s < mn ? s : mn;
            seen |= std::uint8_t(in);
        }
        maxima[at] = mx;
        minima[at] = mn;
        counted[at] = seen;
    }
};

template <class P, class V, bool kAll>
void ProjectWith(OrthoViewer& v, OrthoPane pane, const SampleLayout<P>& layout, V maxStart,
                 V minStart, ProgressReport* panel) {
    const VolumeSource& vs = v.vs;
    const OrthoGeometry& g = v.geo;
    const int xs = g.xyStep, zs = g.zStep;
    const std::ptrdiff_t width = vs.width;
    const Window<V> w = kAll ? Window<V>{} : MakeWindow<V>(v.windowLow, v.windowHigh);
    const int planes = vs.channels * layout.components;
    int rows = 0, columns = 0;
    switch (pane) {
    case kPaneXY:
        rows = g.sH, columns = g.sW;
        break;
    case kPaneZY:
        rows = g.sH, columns = g.sD;
        break;
    case kPaneXZ:
        rows = g.sD, columns = g.sW;
        break;
    }
    const std::size_t perPlane = std::size_t(rows) * std::size_t(columns);
    auto& extremes = std::get<ExtremesOf<V>>(v.projectionScratch.extremes);
    Fold<V, kAll> fold{extremes.maxima, extremes.minima, v.projectionScratch.counted};
    fold.reset(perPlane * std::size_t(planes), maxStart, minStart);
    const std::ptrdiff_t ps = layout.pixelStride;
    const auto planeAt = [&](int depthIndex, int channel, int component) {
        return static_cast<const P*>(vs.slices[std::size_t(depthIndex) * std::size_t(vs.channels) +
                                               std::size_t(channel)]) +
               layout.componentOffset[component];
    };
    // Rows go in blocks, each source plane's rows of a block read in one
    // contiguous run, rather than a short run of every plane per row.
    constexpr int kRowBlock = 16;
    for (int first = 0; first < rows; first += kRowBlock) {
        const int last = std::min(rows, first + kRowBlock);
        for (int row = first; row < last && panel != nullptr; ++row)
            panel->SetPosition(row);
        for (int c = 0; c < vs.channels; ++c)
            for (int j = 0; j < layout.components; ++j) {
                const std::size_t planeBase = std::size_t(c * layout.components + j) * perPlane;
                const auto base = [&](int row) {
                    return planeBase + std::size_t(row) * std::size_t(columns);
                };
                if (pane == kPaneXY) {
                    for (int k = 0; k < g.secD; ++k) {
                        const P* plane = planeAt((g.z0 + k) * zs, c, j);
                        for (int row = first; row < last; ++row)
                            fold.row(base(row), plane + std::ptrdiff_t(row) * xs * width * ps,
                                     xs * ps, columns, w);
                    }
                } else if (pane == kPaneZY) {
                    for (int d = 0; d < columns; ++d) {
                        const P* plane = planeAt(d * zs, c, j) + std::ptrdiff_t(g.x0) * xs * ps;
                        for (int row = first; row < last; ++row)
                            fold.reduce(base(row) + std::size_t(d),
                                        plane + std::ptrdiff_t(row) * xs * width * ps, xs * ps,
                                        g.secW, w);
                    }
                } else {
                    for (int row = first; row < last; ++row) {
                        const P* plane = planeAt(row * zs, c, j);
                        for (int k = 0; k < g.secH; ++k)
                            fold.row(base(row), plane + std::ptrdiff_t(g.y0 + k) * xs * width * ps,
                                     xs * ps, columns, w);
                    }
                }
            }
    }
    PaneValues& mx = v.maxima[pane];
    PaneValues& mn = v.minima[pane];
    for (PaneValues* p : {&mx, &mn}) {
        p->planes = planes;
        p->rows = rows;
        p->columns = columns;
        p->values.resize(perPlane * std::size_t(planes));
    }
    for (std::size_t i = 0; i < perPlane * std::size_t(planes); ++i) {
        mx.values[i] = float(Unkey(fold.maxima[i]));
        mn.values[i] = kAll || fold.counted[i] ? float(Unkey(fold.minima[i])) : 0.0f;
    }
}

// Integer samples are folded in their own type when the window holds the
// type's whole range (every sample counts and no position goes without).
template <class P, class V>
void Project(OrthoViewer& v, OrthoPane pane, const SampleLayout<P>& layout, V maxStart, V minStart,
             ProgressReport* panel) {
    if constexpr (std::is_integral_v<P>) {
        if (v.windowLow <= 0.0 && v.windowHigh >= double(std::numeric_limits<P>::max())) {
            if constexpr (std::is_same_v<P, std::uint16_t>)
                ProjectWith<P, std::int16_t, true>(v, pane, layout, Key<std::int16_t>(P(0)),
                                                   Key<std::int16_t>(P(65535)), panel);
            else
                ProjectWith<P, P, true>(v, pane, layout, P(0), std::numeric_limits<P>::max(),
                                        panel);
            return;
        }
    }
    ProjectWith<P, V, false>(v, pane, layout, maxStart, minStart, panel);
}

const char* PaneText(OrthoPane pane) {
    switch (pane) {
    case kPaneXY:
        return "Generating XY View";
    case kPaneZY:
        return "Generating ZY View";
    default:
        return "Generating XZ View";
    }
}

} // namespace

void GenerateProjection(OrthoViewer& v, OrthoPane pane) {
    // The new values reuse the old buffers' memory.
    for (PaneValues* p : {&v.maxima[pane], &v.minima[pane]}) {
        p->planes = p->rows = p->columns = 0;
    }
    if (v.vs.slices.empty())
        return;
    std::shared_ptr<ProgressReport> panel;
    if (!v.animating && v.openPanel) {
        panel = v.openPanel();
        if (panel) {
            panel->SetText(PaneText(pane));
            panel->SetRange(0, pane == kPaneXZ ? v.geo.sD : v.geo.sH);
        }
    }
    pixel::VisitPixelType(v.vs.pixelType, [&](auto tag) {
        constexpr ImageType kType = decltype(tag)::kType;
        using P = typename decltype(tag)::Pixel;
        if constexpr (pixel::kGreyLevelTypes.contains(kType))
            Project<P, int>(v, pane, {}, 0, 65535, panel.get());
        else if constexpr (kType == MM_32_BIT_FLOAT)
            Project<float, float>(v, pane, {}, 0.0f, 65535.0f, panel.get());
        else if constexpr (kType == MM_24_BIT_COLOUR)
            // Components in FetchVoxel's order: red (byte 2), green, blue.
            Project<std::uint8_t, int>(v, pane, {3, 3, {2, 1, 0}}, 0, 255, panel.get());
    });
}

void FreeProjectionBuffers(OrthoViewer& v) {
    for (auto* panes : {&v.maxima, &v.minima})
        for (PaneValues& p : *panes)
            p = PaneValues{};
}

} // namespace volrender
