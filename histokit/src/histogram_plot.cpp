/*
 * Draws one or two histograms as curves scaled to a window's size. PlotHistogram checks and
 * normalises the records, joins their ranges into one Frame and works out pixels per bin and per
 * count. DrawCurve then draws each record with its own pen, and DrawLabels adds axes, ticks and
 * texts from the same Frame, so that margins and scales agree. The background is filled once,
 * before the first curve, since filling it later would wipe out what is drawn.
 */
#include "histogram_plot.h"

#include "histogram_counts.h"
#include "progress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace histokit {

namespace {

// The inclusive range of bins and counts that the scales are based on; for two records it spans
// both.
struct Range {
    std::uint32_t firstBin, lastBin, lowCount, highCount;
};

// Measures shared by curves and labels. plotWidth is the number of pixel columns of a curve,
// xScale is pixels per bin and yScale pixels per count.
struct Frame {
    PlotKind kind;
    int width = 0;
    int height = 0;
    int plotWidth = 0;
    double xScale = 0;
    double yScale = 0;
    Range range{};
};

struct CurveStyle {
    std::uint32_t lo, hi; // count limits of the curve
    int percentScale;     // 100 for one record, 50 for each of two
    int percentOffset;    // 0, or 50 for the second curve
};

// Replaces the context's pen with a new solid pen of width 1 for the
// object's lifetime; the old one is selected back before the new one is
// deleted.
class ScopedPen {
public:
    ScopedPen(HDC dc, COLORREF colour) : dc_(dc), pen_(CreatePen(PS_SOLID, 1, colour)) {
        previous_ = SelectObject(dc_, pen_);
    }
    ~ScopedPen() {
        SelectObject(dc_, previous_);
        DeleteObject(pen_);
    }
    ScopedPen(const ScopedPen&) = delete;
    ScopedPen& operator=(const ScopedPen&) = delete;

private:
    HDC dc_;
    HPEN pen_;
    HGDIOBJ previous_ = 0;
};

// Draws one point per pixel column, at the highest count among the bins that the column covers, so
// narrow peaks survive when bins outnumber columns. With 256 bins from 0 over 128 columns, xScale
// is 0.5: column 0 covers bins 0 to 2, column 1 covers bins 3 and 4.
void DrawCurve(const Frame& f, HDC dc, const HC_HistoData& record, const std::uint32_t* counts,
               const CurveStyle& style) {
    std::uint32_t firstInBin = record.FirstIndex;
    const bool labelled = f.kind == PlotKind::Labelled;
    for (int x = 0; x < f.plotWidth; ++x) {
        std::uint32_t lastInBin =
            record.FirstIndex + static_cast<std::uint32_t>(double(x + 1) / f.xScale);
        // With more columns than bins, neighbouring columns repeat a bin: at xScale 4, columns 0
        // to 2 all show the first bin.
        if (lastInBin < firstInBin)
            firstInBin = lastInBin;
        // Starting at the lower limit puts a column without bins on that limit. It also keeps
        // value at or above lowCount, so the unsigned subtraction below cannot wrap.
        std::uint32_t value = style.lo;
        for (std::uint32_t j = firstInBin; j <= lastInBin && j <= record.LastIndex; ++j)
            value = std::max(value, std::min(counts[j], style.hi));
        firstInBin = lastInBin + 1;
        const int h = static_cast<int>(double(value - f.range.lowCount) * f.yScale);
        // Device y grows downwards, so the height is taken off the baseline, which lies a tenth of
        // the height above the bottom in a labelled plot.
        const int y = labelled ? f.height - f.height / 10 - h : f.height - h;
        const int px = labelled ? f.width / 10 + x : x;
        // LineTo leaves out its end point, so the line starts one pixel to the left to have a
        // first segment.
        if (x == 0)
            MoveToEx(dc, px - 1, y, nullptr);
        LineTo(dc, px, y);
        // With two records the first curve reports 0 to 49 at most and the second starts at 50.
        Progress().percent(
            static_cast<std::int16_t>(x * style.percentScale / f.width + style.percentOffset));
    }
}

// Tick marks between a and b: a round step of the axis's decade, at least
// two and mostly five or more ticks.
template <class DrawTick> void Ticks(double a, double b, DrawTick&& draw) {
    // Equal ends are widened, as the logarithm of 0 has no finite value.
    if (a == b) {
        a -= 1;
        b += 1;
    }
    // For 0 to 255 the step starts as 100 and the rounded range is 0 to 300. That makes 3 ticks,
    // doubled to 6, so the interval is 50 and marks appear at 0, 50 and so on up to 250.
    const double rangeScale = std::pow(10.0, std::floor(std::log10(b - a)));
    const double from = std::floor(a / rangeScale) * rangeScale;
    const double to = std::ceil(b / rangeScale) * rangeScale;
    // The factor just below 1 keeps a quotient such as 2.9999999 from being cut to 2.
    int ticks = static_cast<int>((to - from) / (rangeScale * 0.999999));
    if (ticks < 5)
        ticks *= 2;
    if (ticks < 2)
        ticks *= 2;
    if (ticks <= 0)
        return;
    const double interval = (to - from) / ticks;
    double value = from;
    for (int i = 0; i <= ticks; ++i) {
        // The rounded range can reach past both ends, so ticks outside a to b are skipped. The
        // callback gets the distance from a, not the value.
        if (a <= value && value <= b)
            draw(value - a);
        value += interval;
    }
}

void Text(HDC dc, int x, int y, const char* text) {
    TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text)));
}

void Number(HDC dc, int x, int y, std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(value));
    Text(dc, x, y, text);
}

void DrawLabels(const Frame& f, HDC dc) {
    const int w = f.width, h = f.height;
    Number(dc, 0, h / 10, f.range.highCount);
    Text(dc, 0, h / 2, "Count ");
    Number(dc, 0, h - h / 10, f.range.lowCount);
    Number(dc, w / 10, h - h / 20, f.range.firstBin);
    Text(dc, w / 2 - w / 10, h - h / 20, "Grey Level");
    Number(dc, w - w / 10, h - h / 20, f.range.lastBin);

    // One connected line: a mark at the highest count, down the count axis, along the grey level
    // axis, and a mark at the last bin. The count axis is one pixel left of w / 10, where the
    // curve's first column is.
    MoveToEx(dc, w / 10 - 20, h / 10, nullptr);
    LineTo(dc, w / 10 - 1, h / 10);
    LineTo(dc, w / 10 - 1, h - h / 10);
    LineTo(dc, w - w / 10, h - h / 10);
    LineTo(dc, w - w / 10, h - h / 10 + 20);

    Ticks(f.range.firstBin, f.range.lastBin, [&](double offset) {
        const int x = static_cast<int>(offset * f.xScale + w / 10);
        MoveToEx(dc, x, h - h / 10, nullptr);
        LineTo(dc, x, h - h / 10 + 10);
    });
    Ticks(f.range.lowCount, f.range.highCount, [&](double offset) {
        const int y = static_cast<int>(h - (offset * f.yScale + h / 10));
        MoveToEx(dc, w / 10 - 1, y, nullptr);
        LineTo(dc, w / 10 - 10, y);
    });
}

} // namespace

int PlotHistogram(PlotKind kind, HWND window, HDC dc, HC_HistoData& first, HC_HistoData* second) {
    if (first.Histogram == 0)
        return 0;
    const bool two = second && second->Histogram != 0;
    // These locks are only a test and end with the statement; each curve locks its counts again
    // while it is drawn.
    if (!LockedCounts(first) || (two && !LockedCounts(*second)))
        return 0;
    Progress().percent(0);
    Progress().message("Plotting Histogram");
    Normalise(first);
    Frame f;
    f.kind = kind;
    f.range = {first.FirstIndex, first.LastIndex, first.MinimumCount, first.MaximumCount};
    if (two) {
        Normalise(*second);
        // Both curves share the joined range, so equal counts reach equal heights.
        f.range = {std::min(first.FirstIndex, second->FirstIndex),
                   std::max(first.LastIndex, second->LastIndex),
                   std::min(first.MinimumCount, second->MinimumCount),
                   std::max(first.MaximumCount, second->MaximumCount)};
    }
    RECT r{};
    if (kind == PlotKind::Plain)
        GetClientRect(window, &r);
    else
        GetWindowRect(window, &r);
    // Only the size of the rectangle is used; a window rectangle is in screen coordinates.
    f.width = r.right - r.left;
    f.height = r.bottom - r.top;
    f.plotWidth = kind == PlotKind::Plain ? f.width : f.width - f.width / 5;
    // The bin range is inclusive, hence the + 1: bins 0 to 255 over 512 columns give 2 pixels per
    // bin.
    f.xScale = f.plotWidth / (double(f.range.lastBin) - f.range.firstBin + 1);
    // When all counts in the range are equal, 1.0 avoids a division by zero and the curve lies
    // flat on the baseline.
    const double d =
        f.range.highCount == f.range.lowCount ? 1.0 : double(f.range.highCount) - f.range.lowCount;
    const double rows = f.height + 1;
    // A labelled plot uses 80 percent of the height, which leaves a tenth above and a tenth below.
    f.yScale = (kind == PlotKind::Plain ? rows : rows - 0.2 * rows) / d;

    const bool labelled = kind == PlotKind::Labelled;
    {
        LockedCounts counts(first);
        ScopedPen blue(dc, RGB(0, 0, 255));
        // Fills the area with the context's current brush. The outline falls just outside the
        // area, so the blue pen leaves no frame.
        Rectangle(dc, -1, -1, f.width + 2, f.height + 2);
        // In a plain plot of two records the joined count limits apply to the first curve;
        // otherwise it is held to its own count range.
        const CurveStyle style =
            two && !labelled
                ? CurveStyle{f.range.lowCount, f.range.highCount, 50, 0}
                : CurveStyle{first.MinimumCount, first.MaximumCount, two ? 50 : 100, 0};
        DrawCurve(f, dc, first, counts.data(), style);
    }
    if (two) {
        LockedCounts counts(*second);
        ScopedPen red(dc, RGB(255, 0, 0));
        DrawCurve(f, dc, *second, counts.data(),
                  CurveStyle{f.range.lowCount, f.range.highCount, 50, 50});
    }
    // Both coloured pens are out of scope by now, so the axes are drawn with the context's own
    // pen.
    if (labelled)
        DrawLabels(f, dc);
    Progress().percent(100);
    return 1;
}

} // namespace histokit
