#include "plot_frame.h"

#include "plot_blocks.h"
#include "plot_text_file.h"
#include "progress.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace regionkit {

std::string Formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = FormattedArgs(format, args).value_or(std::string());
    va_end(args);
    return out;
}

std::vector<double> TickValues(double& lo, double& hi) {
    if (hi == lo) {
        lo -= 1;
        hi += 1;
    }
    const double range = hi - lo;
    const double rangeScale = std::pow(10.0, std::floor(std::log10(range)));
    const double from = std::floor(lo / rangeScale) * rangeScale;
    const double to = std::ceil(hi / rangeScale) * rangeScale;
    double ticks = std::trunc((to - from) / (rangeScale * 0.999999));
    if (ticks < 5)
        ticks *= 2;
    if (ticks < 2)
        ticks *= 2;
    std::vector<double> out;
    // The rule gives at most a few dozen ticks; limits no tick can be
    // computed from (infinite, NaN) give none.
    if (!(ticks >= 0 && ticks <= 1000))
        return out;
    const double interval = (to - from) / ticks;
    double value = from;
    for (int j = 0; j <= int(ticks); ++j) {
        if (lo <= value && value <= hi)
            out.push_back(value);
        value += interval;
    }
    return out;
}

namespace {

class CurvePlotPainter {
public:
    CurvePlotPainter(HWND window, HDC dc, const PlotLook& look) : dc_(dc), look_(look) {
        RECT rect{};
        GetWindowRect(window, &rect);
        width_ = rect.right - rect.left;
        height_ = rect.bottom - rect.top;
        xOffset_ = width_ / 10;
        yOffset_ = height_ / 10;
    }

    void setLimits(double xMin, double xMax, double yMin, double yMax) {
        xMin_ = xMin;
        xMax_ = xMax;
        yMin_ = yMin;
        yMax_ = yMax;
        const double xSpan = double(width_ - width_ / 5 + 1);
        const double ySpan = double(height_ - height_ / 5 + 1);
        xScale_ = xMax != xMin ? xSpan / (xMax - xMin) : xSpan;
        yScale_ = yMax != yMin ? ySpan / (yMax - yMin) : ySpan;
    }

    void clear() { Rectangle(dc_, -1, -1, width_ + 2, height_ + 2); }

    // percent(i) gives the report after point i.
    template <class Percent> void curve(const PlotCurve& c, Percent&& percent) {
        HPEN pen = 0, previous = 0;
        if (c.colour) {
            pen = CreatePen(PS_SOLID, 1, *c.colour);
            if (pen != 0)
                previous = SelectObject(dc_, pen);
        }
        const double x0 = look_.fromZero ? 0.0 : xMin_;
        for (std::uint32_t i = 0; i < c.count; ++i) {
            const int px = TruncToInt(xOffset_ + (c.points[i].x - x0) * xScale_);
            const int py = TruncToInt(
                double(height_) - double(TruncToInt(yOffset_ + (c.points[i].y - yMin_) * yScale_)));
            if (i == 0)
                MoveToEx(dc_, px == std::numeric_limits<int>::min() ? px : px - 1, py, nullptr);
            LineTo(dc_, px, py);
            percent(i);
        }
        if (pen != 0) {
            SelectObject(dc_, previous);
            DeleteObject(pen);
        }
    }

    void axes() {
        const double e = large() ? 20 : 10;
        const double h = height_, w = width_;
        MoveToEx(dc_, TruncToInt(xOffset_ - e), TruncToInt(yOffset_), nullptr);
        LineTo(dc_, TruncToInt(xOffset_ - 1), TruncToInt(yOffset_));
        LineTo(dc_, TruncToInt(xOffset_ - 1), TruncToInt(h - yOffset_));
        LineTo(dc_, TruncToInt(w - xOffset_), TruncToInt(h - yOffset_));
        LineTo(dc_, TruncToInt(w - xOffset_), TruncToInt(h + e - yOffset_));
    }

    void ticks() {
        const double h = height_;
        const double tx = large() ? 10 : 5;
        for (double value : TickValues(xMin_, xMax_)) {
            const int c = TruncToInt(xOffset_ + (value - xMin_) * xScale_);
            MoveToEx(dc_, c, TruncToInt(h - yOffset_), nullptr);
            LineTo(dc_, c, TruncToInt(h - yOffset_ + tx));
        }
        for (double value : TickValues(yMin_, yMax_)) {
            const int r = TruncToInt(h - (yOffset_ + (value - yMin_) * yScale_));
            MoveToEx(dc_, TruncToInt(xOffset_ - 1), r, nullptr);
            LineTo(dc_, TruncToInt(xOffset_ - look_.yTick), r);
        }
    }

    void text(int x, int y, const std::string& s) { TextOutA(dc_, x, y, s.c_str(), int(s.size())); }

    void smallLabels(double z) {
        text(0, 0, Formatted("%.5g", yMax_ * z));
        text(0, TruncToInt(height_ - yOffset_), Formatted("%.5g", yMin_ * z));
    }

    // `shown` are the limits the labels give.
    void largeLabels(double z, const std::string& zName, const PlotRecordCurves& shown) {
        const int below = TruncToInt(height_ - yOffset_ * 0.5);
        text(0, TruncToInt(yOffset_), Formatted("%.5g", shown.yMax * z));
        text(0, height_ / 2, Formatted(look_.zNameFormat, zName.c_str()));
        text(0, TruncToInt(height_ - yOffset_), Formatted("%.5g", shown.yMin * z));
        text(TruncToInt(xOffset_), below, Formatted("%.5g", shown.xMin));
        text(TruncToInt(double(width_ / 2) - xOffset_), below, look_.xCaption);
        text(TruncToInt(width_ - xOffset_), below, Formatted("%.5g", shown.xMax));
    }

    bool large() const { return look_.variant == PlotVariant::Large; }
    PlotRecordCurves working() const { return {{}, xMin_, xMax_, yMin_, yMax_}; }

private:
    HDC dc_;
    const PlotLook& look_;
    int width_ = 0, height_ = 0;
    double xOffset_ = 0, yOffset_ = 0;
    double xMin_ = 0, xMax_ = 0, yMin_ = 0, yMax_ = 0;
    double xScale_ = 1, yScale_ = 1;
};

// i x span div n, held within a short.
int PlotPercent(std::uint32_t i, int span, std::uint32_t n) {
    return n == 0 ? 0 : int(std::int64_t(i) * span / std::int64_t(n));
}

} // namespace

void DrawCurvePlot(HWND window, HDC dc, const PlotLook& look, const PlotRecordCurves& first,
                   const PlotRecordCurves* second, double zUnitsPerPixel,
                   const std::string& zName) {
    Progress().percent(0);
    Progress().message(look.message);
    CurvePlotPainter painter(window, dc, look);
    if (second)
        painter.setLimits(std::min(first.xMin, second->xMin), std::max(first.xMax, second->xMax),
                          std::min(first.yMin, second->yMin), std::max(first.yMax, second->yMax));
    else
        painter.setLimits(first.xMin, first.xMax, first.yMin, first.yMax);
    painter.clear();
    const int span = second ? 50 : 100;
    for (const PlotCurve& c : first.curves)
        painter.curve(c, [&](std::uint32_t i) {
            Progress().percent(std::int16_t(PlotPercent(i, span, c.count)));
        });
    if (second)
        for (const PlotCurve& c : second->curves)
            painter.curve(c, [&](std::uint32_t i) {
                Progress().percent(std::int16_t(50 + PlotPercent(i, 50, c.count)));
            });
    if (!painter.large() || second)
        Progress().percent(100);
    painter.axes();
    painter.ticks();
    if (!painter.large())
        painter.smallLabels(zUnitsPerPixel);
    else
        painter.largeLabels(zUnitsPerPixel, zName, second ? painter.working() : first);
}

} // namespace regionkit
