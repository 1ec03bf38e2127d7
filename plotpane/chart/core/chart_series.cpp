/*
 * Stores the chart's traces and prepares them for drawing. A series keeps its points in ascending
 * x, and two queues beside them hold the candidates for smallest and largest y, tied to the points
 * by running sequence numbers. The store owns the series in creation order, with a map from number
 * to series for lookup; event lines are in the list but not in the map. Range, legend, pen and
 * visibility steps then walk the list, and point reduction thins a series to the drawing width.
 */
#include "chart_series.h"

#include <algorithm>
#include <cmath>

namespace chart {

double Series::minY() const {
    return minQueue_.empty() ? 0.0 : minQueue_.front().y;
}

double Series::maxY() const {
    return maxQueue_.empty() ? 0.0 : maxQueue_.front().y;
}

// Drops the older candidates that the new value equals or beats, since they would leave first and
// can never be the extreme again. The front is thus the current extreme. For y = 3, 1, 2 the
// smallest queue ends as 1, 2 and the largest as 3, 2.
void Series::pushExtremes(std::uint64_t seq, double y) {
    while (!minQueue_.empty() && minQueue_.back().y >= y)
        minQueue_.pop_back();
    minQueue_.push_back({seq, y});
    while (!maxQueue_.empty() && maxQueue_.back().y <= y)
        maxQueue_.pop_back();
    maxQueue_.push_back({seq, y});
}

// Point i has sequence number frontSeq_ + i, so an insertion or removal in the middle shifts all
// later numbers and both queues have to be refilled from every point.
void Series::rebuildExtremes() {
    minQueue_.clear();
    maxQueue_.clear();
    for (std::size_t i = 0; i < points_.size(); ++i)
        pushExtremes(frontSeq_ + i, points_[i].y);
}

void Series::add(ChartPoint p) {
    if (points_.empty() || points_.back().x <= p.x) {
        points_.push_back(p);
        // The point is already stored, so its index is the size less 1.
        pushExtremes(frontSeq_ + points_.size() - 1, p.y);
        return;
    }
    const auto at = std::upper_bound(points_.begin(), points_.end(), p.x,
                                     [](double x, const ChartPoint& q) { return x < q.x; });
    points_.insert(at, p);
    rebuildExtremes();
}

void Series::removeFirst() {
    if (points_.empty())
        return;
    // Both queues hold an entry whenever points exist, because the newest point is always in them.
    // The comparison has to come before frontSeq_ moves on.
    if (minQueue_.front().seq == frontSeq_)
        minQueue_.pop_front();
    if (maxQueue_.front().seq == frontSeq_)
        maxQueue_.pop_front();
    points_.pop_front();
    ++frontSeq_;
}

bool Series::removeAtX(double x) {
    const auto at =
        std::find_if(points_.begin(), points_.end(), [x](const ChartPoint& q) { return q.x == x; });
    if (at == points_.end())
        return false;
    // Removing at the front keeps the remaining sequence numbers valid and avoids the full
    // rebuild.
    if (at == points_.begin()) {
        removeFirst();
        return true;
    }
    points_.erase(at);
    rebuildExtremes();
    return true;
}

void Series::clearPoints() {
    points_.clear();
    minQueue_.clear();
    maxQueue_.clear();
    frontSeq_ = 0;
}

Series* SeriesStore::find(int number) const {
    const auto it = byNumber_.find(number);
    return it == byNumber_.end() ? nullptr : it->second;
}

Series& SeriesStore::addPoint(int number, const std::string& title, std::int32_t colour, Axis axis,
                              ChartPoint p) {
    Series* s = find(number);
    if (s == nullptr) {
        // The axis counts only here, when the series is made; title and colour are overwritten
        // with each point. The map can keep a plain pointer because the series stays in place when
        // the list grows.
        series_.push_back(std::make_unique<Series>(number, axis));
        s = series_.back().get();
        byNumber_[number] = s;
    }
    s->title = title;
    s->colour = colour;
    s->add(p);
    return *s;
}

void SeriesStore::removePoint(double x) {
    for (const auto& s : series_)
        s->removeAtX(x);
}

Series& SeriesStore::addEvent(std::int32_t colour, const std::string& label, bool marks) {
    series_.push_back(std::make_unique<Series>(-1, Axis::Left));
    Series& s = *series_.back();
    s.title = kEventTitle;
    s.colour = colour;
    s.label = label;
    s.marksVisible = marks;
    return s;
}

void SeriesStore::clear() {
    series_.clear();
    byNumber_.clear();
}

// The cut-off is the largest one any overlong series asks for. With n = 3 and x = 1 to 5, the cut
// is 3 and points 4 and 5 stay. Other series and event lines lose their points up to the same x,
// and a negative n cuts nothing.
void SeriesStore::clipHistory(int n) {
    bool cutting = false;
    double cut = 0.0;
    for (auto it = series_.rbegin(); it != series_.rend(); ++it) {
        const Series& s = **it;
        if (n >= 0 && s.count() > std::size_t(n)) {
            const double x = s.points()[s.count() - std::size_t(n)].x;
            cut = cutting ? std::max(cut, x) : x;
            cutting = true;
        }
    }
    if (!cutting)
        return;
    // Walks backwards so that erasing an entry does not shift those still to be visited.
    for (std::size_t i = series_.size(); i-- > 0;) {
        Series& s = *series_[i];
        while (!s.empty() && s.points().front().x <= cut)
            s.removeFirst();
        if (s.empty()) {
            // The map entry goes first: the number is read from the series that the next erase
            // frees, and the map must not keep a pointer to it.
            if (!s.isEvent())
                byNumber_.erase(s.number());
            series_.erase(series_.begin() + std::ptrdiff_t(i));
        }
    }
}

AxisRange SeriesStore::autoRange(Axis axis) const {
    bool found = false;
    double low = 0.0;
    double high = 0.0;
    for (const auto& s : series_) {
        if (s->isEvent() || s->title == kEventTitle || s->empty() || s->axis() != axis)
            continue;
        low = found ? std::min(low, s->minY()) : s->minY();
        high = found ? std::max(high, s->maxY()) : s->maxY();
        found = true;
    }
    if (!found)
        return {};
    // Values from 10 to 20 give the range 9 to 21.
    const double margin = (high - low) * 0.1;
    return {low - margin, high + margin};
}

void SeriesStore::redrawEvents(const AxisRange& left, std::int32_t markerColour, bool marks,
                               bool legendShown) {
    for (const auto& s : series_) {
        if (s->title != kEventTitle) {
            s->inLegend = legendShown;
            continue;
        }
        if (s->empty())
            continue;
        // Read before the points are cleared. An event at 12.7 moves to 12 and stays there on
        // later redraws.
        const double xm = std::trunc(s->points().back().x);
        s->marksVisible = marks;
        s->colour = markerColour;
        s->clearPoints();
        s->add({xm, left.minimum});
        s->add({xm, left.maximum});
    }
}

void SeriesStore::refreshLegend() {
    for (const auto& s : series_)
        s->inLegend = !s->empty() && s->title != kEventTitle;
}

std::pair<PenStyle, bool> PenOfStyle(int style) {
    switch (style) {
    case 1:
        return {PenStyle::Dash, false};
    case 2:
        return {PenStyle::Dot, false};
    case 3:
        return {PenStyle::DashDot, false};
    case 4:
        return {PenStyle::DashDotDot, false};
    case 5:
        return {PenStyle::Dot, true};
    default:
        return {PenStyle::Solid, false};
    }
}

void SeriesStore::applyLineStyles(int channelCount, const LineStyleSource& styles) {
    // Keeps the modulo below from dividing by zero. With 3 channels, series 5 takes the style of
    // row 2.
    if (channelCount < 1)
        channelCount = 1;
    for (const auto& s : series_) {
        if (s->title == kEventTitle || s->isEvent())
            continue;
        const int row = s->number() % channelCount;
        const int style = s->axis() == Axis::Right ? styles.ratio(row) : styles.channel(row);
        std::tie(s->pen, s->smallDots) = PenOfStyle(style);
    }
}

void SeriesStore::showLines(bool channels, bool ratios,
                            const std::function<bool(const Series&)>& filter) {
    for (const auto& s : series_) {
        if (s->title == kEventTitle || s->isEvent())
            continue;
        const bool shown = s->axis() == Axis::Left ? channels : ratios;
        // An empty filter accepts every series, and a filter is asked only about series whose axis
        // is shown.
        s->lineVisible = shown && (!filter || filter(*s));
    }
}

// Needs only the end points, since x ascends. Event lines count too, and low and high stay
// untouched when the result is false.
bool SeriesStore::xRange(double& low, double& high) const {
    bool found = false;
    for (const auto& s : series_) {
        if (s->empty())
            continue;
        const double a = s->points().front().x;
        const double b = s->points().back().x;
        low = found ? std::min(low, a) : a;
        high = found ? std::max(high, b) : b;
        found = true;
    }
    return found;
}

std::vector<ChartPoint> ReducedPoints(const Series& s, double low, double high, int columns) {
    const auto& pts = s.points();
    // The last test also catches a zero span, which would divide by zero below, and NaN limits.
    // Past this line there are at least 4 points, so front and back exist.
    if (columns < 1 || pts.size() < std::size_t(columns) * 4 || !(high > low))
        return {pts.begin(), pts.end()};
    std::vector<ChartPoint> out;
    out.reserve(std::size_t(columns) * 2 + 2);
    out.push_back(pts.front());
    const double scale = double(columns) / (high - low);
    std::size_t i = 1;
    const std::size_t last = pts.size() - 1;
    while (i < last) {
        // With low 0, high 100 and 50 columns the scale is 0.5, so x = 6 and x = 7 both fall in
        // column 3.
        const long column = long((pts[i].x - low) * scale);
        std::size_t lo = i;
        std::size_t hi = i;
        std::size_t j = i + 1;
        for (; j < last && long((pts[j].x - low) * scale) == column; ++j) {
            if (pts[j].y < pts[lo].y)
                lo = j;
            if (pts[j].y > pts[hi].y)
                hi = j;
        }
        // The earlier of the two goes out first to keep x ascending, and a point that is both
        // lowest and highest goes out once.
        out.push_back(pts[std::min(lo, hi)]);
        if (lo != hi)
            out.push_back(pts[std::max(lo, hi)]);
        i = j;
    }
    out.push_back(pts.back());
    return out;
}

} // namespace chart
