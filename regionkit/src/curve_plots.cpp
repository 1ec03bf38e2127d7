// The small and large plots of line profiles and of average and
// integrated intensity traces.
#include "plot_blocks.h"
#include "plot_frame.h"
#include "plots.h"

#include <cstring>

namespace regionkit {
namespace {

// The points of a profile or trace record, locked while the object lives.
class CurveRecordView {
public:
    // The point count comes from the record, so the size it implies is passed along with the
    // handle. The view must be tested before points() is used.
    CurveRecordView(std::uint32_t handle, std::uint64_t points)
        : block_(handle, CheckedBytes(points, sizeof(TracePoint), 1)) {}
    explicit operator bool() const { return bool(block_); }
    const TracePoint* points() const { return block_.as<TracePoint>(); }

private:
    LockedPlotBlock block_;
};

// One caption can name only one unit, so unequal x and y texts give pixels, the unit in which
// PixelSizeOf then measures.
std::string PositionUnit(const ROI_CALIBRATION& c) {
    const std::string x = FieldText(c.XUnits);
    return x != FieldText(c.YUnits) ? std::string("pixels") : x;
}

// The curve borrows its points from the view, which has to stay alive until the drawing is done.
// An empty colour means that the curve brings none of its own.
PlotRecordCurves ProfileCurves(const ROI_PROFILE& p, const CurveRecordView& view,
                               std::optional<COLORREF> colour) {
    return {{PlotCurve{view.points(), p.NoPoints, colour}}, p.xMin, p.xMax, p.yMin, p.yMax};
}

int PlotProfiles(HWND window, HDC dc, const ROI_PROFILE* first, const ROI_PROFILE* second,
                 const ROI_CALIBRATION* calibration, PlotVariant variant) {
    // The first record needs a block. The second must be present but may have a zero hProfile,
    // which means a plot of one curve.
    if (first == nullptr || second == nullptr || calibration == nullptr || first->hProfile == 0)
        return 0;
    CurveRecordView a(first->hProfile, first->NoPoints);
    if (!a)
        return 0;
    const bool two = second->hProfile != 0;
    CurveRecordView b(two ? second->hProfile : 0, two ? second->NoPoints : 0);
    // A second block that is named but cannot be locked refuses the whole plot; the first curve is
    // not drawn alone.
    if (two && !b)
        return 0;
    PlotLook look;
    look.variant = variant;
    look.message = "Draw Line Profile";
    look.fromZero = true;
    look.yTick = 5;
    // The blank after the value name is dropped when two profiles are drawn.
    look.zNameFormat = two ? "%s" : "%s ";
    look.xCaption = Formatted("%s %s", "Position", PositionUnit(*calibration).c_str());
    const PlotRecordCurves firstCurves = ProfileCurves(*first, a, std::nullopt);
    PlotRecordCurves secondCurves;
    if (two)
        secondCurves = ProfileCurves(*second, b, RGB(255, 0, 0));
    // The views a and b are still in scope here, so the pointers inside both curve sets refer to
    // locked memory.
    DrawCurvePlot(window, dc, look, firstCurves, two ? &secondCurves : nullptr,
                  calibration->ZUnitsPerPixel, FieldText(calibration->ZName));
    return 1;
}

// A trace record's blocks hold NoProfiles runs of NoPoints points, one
// curve per region in its TraceColour entry.
class TraceView {
public:
    // Keeps a reference to the record, which must outlive the view. A region count above
    // kMaxTraceRegions passes handle 0 in place of the real one; for a view that tests true, the
    // limit also bounds the index into TraceColour in curves().
    TraceView(const ROI_TRACE& t)
        : record_(t), block_(t.NoProfiles <= kMaxTraceRegions ? t.hProfile : 0,
                             CheckedBytes(t.NoProfiles, t.NoPoints, sizeof(TracePoint))) {}
    explicit operator bool() const { return bool(block_); }
    PlotRecordCurves curves() const {
        PlotRecordCurves out{{}, record_.xMin, record_.xMax, record_.yMin, record_.yMax};
        // Region j starts j x NoPoints entries into the block: 3 regions of 50 points start at 0,
        // 50 and 100. The curves point into the block and copy no points.
        for (std::uint32_t j = 0; j < record_.NoProfiles; ++j)
            out.curves.push_back(
                PlotCurve{block_.as<TracePoint>() + std::size_t(j) * record_.NoPoints,
                          record_.NoPoints, record_.TraceColour[j]});
        return out;
    }

private:
    const ROI_TRACE& record_;
    LockedPlotBlock block_;
};

enum class TraceKind { Average, Integrated };

int PlotTraces(HWND window, HDC dc, const ROI_TRACE* first, const ROI_TRACE* second,
               const ROI_CALIBRATION* calibration, PlotVariant variant, TraceKind kind) {
    if (first == nullptr || second == nullptr || calibration == nullptr || first->hProfile == 0)
        return 0;
    TraceView a(*first);
    if (!a)
        return 0;
    const bool two = second->hProfile != 0;
    // A TraceView locks as it is built, so the second one is made only when its record has a
    // block.
    std::optional<TraceView> b;
    if (two) {
        b.emplace(*second);
        if (!*b)
            return 0;
    }
    PlotLook look;
    look.variant = variant;
    look.message = "Draw Line Trace";
    look.fromZero = false;
    // The tick value depends on the variant for traces, whereas profiles use 5 in both.
    look.yTick = variant == PlotVariant::Large ? 10 : 5;
    look.zNameFormat = "%s ";
    // The kind matters only here: integrated traces show the x unit text as it is, average traces
    // change to pixels when the x and y units differ.
    const std::string unit =
        kind == TraceKind::Average ? PositionUnit(*calibration) : FieldText(calibration->XUnits);
    look.xCaption = Formatted("%s %s", FieldText(calibration->XName).c_str(), unit.c_str());
    const PlotRecordCurves firstCurves = a.curves();
    PlotRecordCurves secondCurves;
    // b holds a value only when two is set, so it must not be dereferenced otherwise.
    if (two)
        secondCurves = b->curves();
    DrawCurvePlot(window, dc, look, firstCurves, two ? &secondCurves : nullptr,
                  calibration->ZUnitsPerPixel, FieldText(calibration->ZName));
    return 1;
}

} // namespace

// This and the five functions after it only choose the variant and, for traces, the kind. They
// return 1 once the plot has been handed to DrawCurvePlot and 0 when a record is refused.
int ROI_PlotProfile(HWND hWnd, HDC hDC, ROI_PROFILE* lpProfile, ROI_PROFILE* lpProfile2,
                    ROI_CALIBRATION* Calibration) {
    return PlotProfiles(hWnd, hDC, lpProfile, lpProfile2, Calibration, PlotVariant::Small);
}

int ROI_PlotLargeProfile(HWND hWnd, HDC hDC, ROI_PROFILE* lpProfile, ROI_PROFILE* lpProfile2,
                         ROI_CALIBRATION* Calibration) {
    return PlotProfiles(hWnd, hDC, lpProfile, lpProfile2, Calibration, PlotVariant::Large);
}

int ROI_PlotAverageIntensity(HWND hWnd, HDC hDC, ROI_TRACE* lpTrace, ROI_TRACE* lpTrace2,
                             ROI_CALIBRATION* Calibration) {
    return PlotTraces(hWnd, hDC, lpTrace, lpTrace2, Calibration, PlotVariant::Small,
                      TraceKind::Average);
}

int ROI_PlotLargeAverageIntensity(HWND hWnd, HDC hDC, ROI_TRACE* lpTrace, ROI_TRACE* lpTrace2,
                                  ROI_CALIBRATION* Calibration) {
    return PlotTraces(hWnd, hDC, lpTrace, lpTrace2, Calibration, PlotVariant::Large,
                      TraceKind::Average);
}

// Takes the same path as the average plot; only the unit in the x caption can differ. The caller
// chooses which of the two traces to pass.
int ROI_PlotIntegratedIntensity(HWND hWnd, HDC hDC, ROI_TRACE* lpTrace, ROI_TRACE* lpTrace2,
                                ROI_CALIBRATION* Calibration) {
    return PlotTraces(hWnd, hDC, lpTrace, lpTrace2, Calibration, PlotVariant::Small,
                      TraceKind::Integrated);
}

int ROI_PlotLargeIntegratedIntensity(HWND hWnd, HDC hDC, ROI_TRACE* lpTrace, ROI_TRACE* lpTrace2,
                                     ROI_CALIBRATION* Calibration) {
    return PlotTraces(hWnd, hDC, lpTrace, lpTrace2, Calibration, PlotVariant::Large,
                      TraceKind::Integrated);
}

} // namespace regionkit
