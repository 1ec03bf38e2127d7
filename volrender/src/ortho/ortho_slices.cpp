// The single-slice panes and the painting of projections into the view
// bitmap, and the read-out.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "ortho/ortho_viewer.h"
#include "pixel/type_sets.h"
#include "volume/dimension_names.h"
#include "volume/voxel_reader.h"

namespace volrender {
namespace {

// Milliseconds from the viewer's own clock when one is set, else from the steady clock, which
// changes to the system time cannot move. Only differences between two calls have a meaning.
std::int64_t Now(const OrthoViewer& v) {
    if (v.clock)
        return v.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The colour of every value of a one-channel grey volume, values outside
// the window as 0: one table read per pixel.
struct ShadeTable {
    std::vector<std::uint8_t> bgr;
    bool usable = false;
};

ShadeTable BuildShadeTable(const OrthoViewer& v, double low, double high) {
    ShadeTable table;
    const std::int32_t type = v.vs.pixelType;
    // An unusable table sends ShadeRun to the per-pixel path through ShadeOrthoPixel, which
    // handles several channels, colour and float.
    if (v.tables.count != 1 || !pixel::kGreyLevelTypes.contains(type))
        return table;
    // Every value the type's pixel holds (12-bit pixels may hold more), as
    // ShadeSamples shades it: 0 outside the window, else held to the
    // type's top, through the channel's map and LUT.
    const display::Channel& channel = v.tables.channels[0];
    pixel::VisitPixelType(type, [&](auto tag) {
        using P = typename decltype(tag)::Pixel;
        if constexpr (pixel::kGreyLevelTypes.contains(decltype(tag)::kType)) {
            // One entry for each bit pattern of the pixel: 256 for one byte, 65536 for two. A
            // stored value can therefore index the table without a range check.
            const std::size_t values = std::size_t{1} << (8 * sizeof(P));
            const auto top = P(decltype(tag)::kMaximum);
            std::vector<P> samples(values);
            for (std::size_t value = 0; value < values; ++value)
                samples[value] =
                    double(value) < low || double(value) > high ? P(0) : std::min(P(value), top);
            std::vector<std::uint8_t> levels(values);
            channel.Levels(samples.data(), values, levels.data());
            table.bgr.resize(values * 3);
            for (std::size_t value = 0; value < values; ++value) {
                // The channel's visibility is not asked, which matches ShadeSamples for a single
                // channel.
                const display::Bgr colour = channel.Colour(levels[value]);
                table.bgr[3 * value] = colour.blue;
                table.bgr[3 * value + 1] = colour.green;
                table.bgr[3 * value + 2] = colour.red;
            }
            table.usable = true;
        }
    });
    return table;
}

// Shades `count` pixels into dst; pixel i is voxel at(i) = {x, y, z}.
template <class At>
void ShadeRun(const OrthoViewer& v, const ShadeTable& table, std::uint8_t* dst, int count, At at) {
    const VolumeSource& vs = v.vs;
    if (table.usable) {
        const std::size_t width = std::size_t(vs.width);
        const std::uint8_t* colours = table.bgr.data();
        const auto run = [&](auto tag) {
            using P = decltype(tag);
            for (int i = 0; i < count; ++i) {
                const OrthoPoint p = at(i);
                // Slices are stored depth by depth with the channels inside, so z alone is the
                // right index only because a usable table implies one channel.
                const P value = static_cast<const P*>(
                    vs.slices[std::size_t(p.z)])[std::size_t(p.y) * width + std::size_t(p.x)];
                std::memcpy(dst + 3 * std::size_t(i), colours + 3 * std::size_t(value), 3);
            }
        };
        // The pixel width read here has to match the one the table was sized for: 256 entries for
        // bytes, 65536 for words.
        if (pixel::PixelBytes(vs.pixelType) == 1)
            run(std::uint8_t{});
        else
            run(std::uint16_t{});
        return;
    }
    for (int i = 0; i < count; ++i) {
        const OrthoPoint p = at(i);
        ShadeOrthoPixel(vs, v.tables, v.windowLow, v.windowHigh, dst + 3 * std::size_t(i), p.x, p.y,
                        p.z);
    }
}

// Pumps when kPumpIntervalMs have passed since the last pump; true when an
// abort arrived or was requested.
struct Pumper {
    // The abort count is taken when the Pumper is made, so aborts counted before the update
    // started do not stop it.
    OrthoViewer& v;
    std::uint64_t aborts = AbortCount();
    std::int64_t last = Now(v);

    bool aborted() {
        // Without a pump, or before the interval has passed, the answer is false even if an abort
        // is already requested; it is noticed at the next pump.
        if (!v.pump || Now(v) - last < kPumpIntervalMs)
            return false;
        v.pump();
        // Read again after the pump, so the time spent inside it does not count towards the next
        // interval.
        last = Now(v);
        return AbortCount() != aborts || v.abortRequest;
    }
};

} // namespace

// Must run before anything is shaded. Without an image it returns false and leaves the old tables
// in place.
bool BuildViewerTables(OrthoViewer& v) {
    if (v.vs.image == 0)
        return false;
    BuildChannelTables(v.vs, v.tables);
    return true;
}

std::string OrthoReadout(const OrthoViewer& v, int x, int y, int z) {
    const MM_IMAGE_HANDLE image = v.vs.image;
    // Origin plus resolution times index: an origin of 10 and a resolution of 0.5 put x = 4 at 12.
    const double X = MM_GetXorg(image) + MM_GetXres(image) * x;
    const double Y = MM_GetYorg(image) + MM_GetYres(image) * y;
    const DimensionTable& table = v.context.table;
    if (table.count == 0) // no depth dimension: the plane index
        return ReadoutText(X, Y, z, false);
    const DimensionEntry& row = table.rows[std::size_t(table.depthRow)];
    // The position starts from the viewer's context, so the dimensions other than depth keep their
    // current index and only the depth index is replaced by z.
    MM_VECTOR at = v.context.position;
    at.Position[row.dimension] = std::uint32_t(z);
    MM_STAMP stamp{};
    MM_GetStamp(image, &stamp, at);
    // The stamp's positions begin at dimension 2, hence the offset of 2. The stamp value is scaled
    // by the dimension's resolution and shifted by its origin.
    const double t =
        stamp.SpatialPosition[row.dimension - 2] * MM_GetResolution(image, row.dimension) +
        MM_GetOrigin(image, row.dimension);
    return ReadoutText(X, Y, t, SameNameNoCase(row.name, "time") || SameNameNoCase(row.name, "t"));
}

// Returns 1 when there is no bitmap to paint and 0 otherwise, also after an abort. The updating
// flag is raised for the whole call and has to be lowered on both ways out.
int UpdateSliceViews(OrthoViewer& v, int x, int y, int z) {
    v.updating = true;
    BuildViewerTables(v);
    if (v.bitmap.bits.empty()) {
        v.updating = false;
        return 1;
    }
    const OrthoGeometry& g = v.geo;
    // The outer max makes 0 win for an empty dimension: a width of 0 gives min(x, -1), then 0.
    x = std::max(std::min(x, v.vs.width - 1), 0);
    y = std::max(std::min(y, v.vs.height - 1), 0);
    z = std::max(std::min(z, v.vs.depth - 1), 0);
    if (v.readout)
        v.readout(OrthoReadout(v, x, y, z));
    ProgressReport* panel = SharedProgress();
    if (panel != nullptr) {
        panel->SetText("Preparing Views");
        // The first loop reports volume rows from 0 up, the second continues at the height, so the
        // bar does not run backwards between the panes.
        panel->SetRange(0, v.vs.height + v.vs.depth);
        panel->SetPosition(0);
    }
    bool aborted = false;
    // In the projection modes this call only moves the cursor and the read-out;
    // RenderProjectionViews does the painting.
    if (v.displayMode == kSingleSlice) {
        const ShadeTable table = BuildShadeTable(v, v.windowLow, v.windowHigh);
        const int xs = g.xyStep, zs = g.zStep;
        Pumper pumper{v};
        // Each bitmap row holds the XY pane's sW pixels followed at once by the ZY pane's sD
        // pixels. With an xyStep of 2, bitmap row 3 shows volume row 6.
        for (int j = 0; j < g.sH && !aborted; ++j) {
            const int yy = j * xs;
            std::uint8_t* row =
                v.bitmap.bits.data() + std::size_t(j) * std::size_t(v.bitmap.stride);
            ShadeRun(v, table, row, g.sW, [&](int i) { return OrthoPoint{i * xs, yy, z}; });
            ShadeRun(v, table, row + 3 * std::size_t(g.sW), g.sD, [&](int k) {
                return OrthoPoint{x, yy, k * zs};
            });
            if (panel != nullptr)
                panel->SetPosition(yy);
            // Asked after a whole row is done, so an abort leaves complete rows above and old
            // content below.
            aborted = pumper.aborted();
        }
        // The XZ pane lies under the XY pane, starting at bitmap row sH. It is skipped when the
        // first loop was aborted.
        for (int k = 0; k < g.sD && !aborted; ++k) {
            std::uint8_t* row =
                v.bitmap.bits.data() + std::size_t(g.sH + k) * std::size_t(v.bitmap.stride);
            ShadeRun(v, table, row, g.sW, [&](int i) { return OrthoPoint{i * xs, y, k * zs}; });
            if (panel != nullptr)
                panel->SetPosition(v.vs.height + k * zs);
            aborted = pumper.aborted();
        }
    }
    // The cursor moves even after an abort, whereas viewsComplete is only ever raised here, so an
    // aborted update leaves it as it was.
    v.cursor = {x, y, z};
    if (!aborted)
        v.viewsComplete = true;
    if (v.displayMode == kSingleSlice && v.repaint)
        v.repaint();
    v.updating = false;
    return 0;
}

void RenderProjectionViews(OrthoViewer& v) {
    const OrthoGeometry& g = v.geo;
    if (g.xyZoom != v.lastXyZoom || g.zZoom != v.lastZZoom) {
        v.lastXyZoom = g.xyZoom;
        v.lastZZoom = g.zZoom;
        if (v.rescroll)
            v.rescroll();
    }
    // Only the steps and the window are compared. A change of section or volume is not seen here,
    // so the old projections have to be emptied, as FreeProjectionBuffers does, before they are
    // made anew.
    const bool current = !v.maxima[kPaneXY].empty() && v.projectionXyStep == g.xyStep &&
                         v.projectionZStep == g.zStep && v.projectionLow == v.windowLow &&
                         v.projectionHigh == v.windowHigh;
    if (!current) {
        v.projectionXyStep = g.xyStep;
        v.projectionZStep = g.zStep;
        v.projectionLow = v.windowLow;
        v.projectionHigh = v.windowHigh;
        // Each call fills the pane's maxima and minima together, so switching between the two
        // projection modes needs no new pass over the volume.
        GenerateProjection(v, kPaneXY);
        GenerateProjection(v, kPaneZY);
        GenerateProjection(v, kPaneXZ);
    }
    // Rebuilt even when the projections are current, so a changed map or LUT shows without
    // projecting again.
    BuildViewerTables(v);
    if (v.bitmap.bits.empty())
        return;
    const auto& panes = v.displayMode == kMinimumProjection ? v.minima : v.maxima;
    const int planes = panes[kPaneXY].planes;
    double samples[kMaxComponents] = {};
    // The window was already applied while projecting, so the values go straight to ShadeSamples.
    // The plane order of a pane is the sample order it expects: channel by channel, with the
    // components inside.
    const auto shade = [&](const PaneValues& pane, int row, int column, std::uint8_t* dst) {
        for (int p = 0; p < planes; ++p)
            samples[p] = pane.at(p, row, column);
        ShadeSamples(v.tables, samples, dst);
    };
    for (int t = 0; t < g.sH; ++t) {
        std::uint8_t* row = v.bitmap.bits.data() + std::size_t(t) * std::size_t(v.bitmap.stride);
        for (int u = 0; u < g.sW; ++u)
            shade(panes[kPaneXY], t, u, row + 3 * std::size_t(u));
        for (int d = 0; d < g.sD; ++d)
            shade(panes[kPaneZY], t, d, row + 3 * std::size_t(g.sW + d));
    }
    for (int d = 0; d < g.sD; ++d) {
        std::uint8_t* row =
            v.bitmap.bits.data() + std::size_t(g.sH + d) * std::size_t(v.bitmap.stride);
        for (int u = 0; u < g.sW; ++u)
            shade(panes[kPaneXZ], d, u, row + 3 * std::size_t(u));
    }
    if (v.repaint)
        v.repaint();
}

} // namespace volrender
