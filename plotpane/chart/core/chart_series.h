// The chart's own store of traces: one series per series number, in the
// order they were made, plus the two-point "Event" lines. Points are kept in
// ascending x; the smallest and largest y of a series are tracked as points
// come and go at its ends, so adding a time point to long series costs no
// more than to short ones. The window draws from this store.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace chart {

enum class Axis { Left, Right };
enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot };

struct ChartPoint {
    double x = 0.0;
    double y = 0.0;
};

inline constexpr const char* kEventTitle = "Event";

class Series {
public:
    Series(int number, Axis axis) : number_(number), axis_(axis) {}

    // -1 for an event line.
    int number() const { return number_; }
    Axis axis() const { return axis_; }
    bool isEvent() const { return number_ < 0; }

    std::string title;
    std::int32_t colour = 0;
    PenStyle pen = PenStyle::Solid;
    bool smallDots = false;
    bool lineVisible = true;
    bool inLegend = true;
    // Event lines: the text of both points and whether it is drawn.
    std::string label;
    bool marksVisible = false;

    const std::deque<ChartPoint>& points() const { return points_; }
    std::size_t count() const { return points_.size(); }
    bool empty() const { return points_.empty(); }
    double minY() const;
    double maxY() const;

    // Inserts in x order (after points of equal x).
    void add(ChartPoint p);
    void removeFirst();
    // Deletes the first point whose x equals x; false when none does.
    bool removeAtX(double x);
    void clearPoints();

private:
    struct Extreme {
        std::uint64_t seq;
        double y;
    };
    void rebuildExtremes();
    void pushExtremes(std::uint64_t seq, double y);

    int number_;
    Axis axis_;
    std::deque<ChartPoint> points_;
    std::uint64_t frontSeq_ = 0;
    std::deque<Extreme> minQueue_;
    std::deque<Extreme> maxQueue_;
};

struct AxisRange {
    double minimum = 0.0;
    double maximum = 0.0;
};

// The accessors of the options that the store's steps read.
struct LineStyleSource {
    std::function<int(int row)> channel;
    std::function<int(int row)> ratio;
};

class SeriesStore {
public:
    const std::vector<std::unique_ptr<Series>>& all() const { return series_; }
    Series* find(int number) const;
    std::size_t size() const { return series_.size(); }

    // The series of the number, made on the given axis when missing; then
    // title and colour set and the point added.
    Series& addPoint(int number, const std::string& title, std::int32_t colour, Axis axis,
                     ChartPoint p);
    // In every series, the first point at exactly x is deleted.
    void removePoint(double x);
    // A new event line without points; the caller adds its two points at
    // one x, the bottom and top of the left axis.
    Series& addEvent(std::int32_t colour, const std::string& label, bool marks);
    void clear();

    // History of n points: the common cut-off x of the series that hold more
    // than n points, then every point at or below it deleted and emptied
    // series freed.
    void clipHistory(int n);

    // Auto scale: the y range of the non-event series with points on the
    // axis, widened by a tenth each side (0..0 when there is none).
    AxisRange autoRange(Axis axis) const;
    // Event lines redrawn at their truncated x between the left axis' limits;
    // the other series enter the legend as asked.
    void redrawEvents(const AxisRange& left, std::int32_t markerColour, bool marks,
                      bool legendShown);
    // Series without points and event lines leave the legend; the rest join.
    void refreshLegend();
    // Pens by the row's style: series number modulo channel count.
    void applyLineStyles(int channelCount, const LineStyleSource& styles);
    // Lines visible by axis, the others hidden; with a filter, only the
    // series it accepts keep their line. Event lines are left alone.
    void showLines(bool channels, bool ratios, const std::function<bool(const Series&)>& filter);

    // Smallest and largest x over every series; false when all are empty.
    bool xRange(double& low, double& high) const;

private:
    std::vector<std::unique_ptr<Series>> series_;
    std::unordered_map<int, Series*> byNumber_;
};

// The style number's pen: 0 to 4 solid, dash, dot, dash-dot, dash-dot-dot;
// 5 dot with small dots; anything else solid.
std::pair<PenStyle, bool> PenOfStyle(int style);

// At most two points per column of the given width over [low, high]: the
// first point, then each column's lowest and highest in x order, then the
// last point. Series with fewer points than 4 columns come back whole.
std::vector<ChartPoint> ReducedPoints(const Series& s, double low, double high, int columns);

} // namespace chart
