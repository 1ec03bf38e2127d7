/*
 * Paints the title and legend first, since their heights decide what is left for the plot, then
 * the walls, grid and axis texts, and the bars last over them. Plot positions are fractions of a
 * unit box, u across, v up and w from front to back, which the projection turns into painter
 * coordinates and a depth. Bars are broken into faces, collected in one list and painted from far
 * to near. The histogram must not be null, and the colours are indexed by row without a check.
 */
#include "forms/Histogram3dRenderer.h"

#include <QFontMetricsF>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>

using slidebank::ObliqueProjection;
using slidebank::ScreenPoint;

namespace {

constexpr double kMargin = 8;
constexpr double kRowFill = 0.8; // share of its row slot a bar's depth takes
constexpr double kLegendSymbol = 10;
const QColor kLegendBack(192, 192, 192);

struct Face {
    QPolygonF polygon;
    double depth;
    QColor colour;
};

// Up to about six round steps over 0..top.
double TickStep(double top) {
    // Written as a negation so that NaN is caught along with zero and negative ranges, for which
    // the logarithm below has no use.
    if (!(top > 0))
        return 1;
    // A sixth of the range is rounded up to 1, 2, 5 or 10 times a power of ten: 100 gives 16.7 and
    // so a step of 20, 7 gives 1.17 and so a step of 2.
    const double raw = top / 6;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

QString TickText(double value) {
    return QString::number(value, 'g', 6);
}

// The legend's height for the area's width: entries flow in lines.
double LegendHeight(const QFontMetricsF& metrics, const std::vector<QString>& titles,
                    double width) {
    if (titles.empty())
        return 0;
    // With texts 60 wide an entry takes 86, so a width of 200 holds two and a third opens line
    // two; at a text height of 15 the legend is then 2 * 17 + 8 = 42 high.
    double x = 0;
    int lines = 1;
    for (const QString& t : titles) {
        const double w = kLegendSymbol + 4 + metrics.horizontalAdvance(t) + 12;
        // The first entry of a line stays there however wide it is, so no line is left empty.
        if (x > 0 && x + w > width) {
            ++lines;
            x = 0;
        }
        x += w;
    }
    return lines * (metrics.height() + 2) + 8;
}

void PaintLegend(QPainter& painter, const QRectF& box, const QFontMetricsF& metrics,
                 const std::vector<QString>& titles, const std::vector<QColor>& colours) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLegendBack);
    painter.drawRect(box);
    double x = box.left() + 4, y = box.top() + 4;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const double w = kLegendSymbol + 4 + metrics.horizontalAdvance(titles[i]) + 12;
        if (x > box.left() + 4 && x + w > box.right()) {
            x = box.left() + 4;
            y += metrics.height() + 2;
        }
        painter.setPen(Qt::black);
        painter.setBrush(colours[i]);
        painter.drawRect(
            QRectF(x, y + (metrics.height() - kLegendSymbol) / 2, kLegendSymbol, kLegendSymbol));
        painter.drawText(QPointF(x + kLegendSymbol + 4, y + metrics.ascent()), titles[i]);
        x += w;
    }
}

} // namespace

void PaintHistogram3d(QPainter& painter, const QRectF& area, const Histogram3dPicture& picture) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, Qt::white);
    // Measured for the painter's device, since a printer's resolution gives other text sizes than
    // the screen's.
    const QFontMetricsF metrics(painter.font(), painter.device());
    const auto& rows = picture.histogram->rows;

    const QFont base = painter.font();
    QFont titleFont = base;
    titleFont.setBold(true);
    const double titleHeight =
        picture.title.isEmpty() ? 0 : QFontMetricsF(titleFont, painter.device()).height() + 6;
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(area.left(), area.top() + 2, area.width(), titleHeight),
                     Qt::AlignHCenter | Qt::AlignTop, picture.title);
    painter.setFont(base);

    std::vector<QString> titles;
    for (const auto& row : rows)
        titles.push_back(QString::fromStdString(row.title));
    const double legendHeight =
        picture.legend ? LegendHeight(metrics, titles, area.width() - 2 * kMargin) : 0;
    if (legendHeight > 0)
        PaintLegend(painter,
                    QRectF(area.left() + kMargin, area.bottom() - legendHeight - kMargin,
                           area.width() - 2 * kMargin, legendHeight),
                    metrics, titles, picture.colours);

    // The box of the plot: room for the axis texts on its left and below.
    const double textHeight = metrics.height();
    // Room for a count of eight digits and, left of it, the axis title, which is turned on its
    // side and so takes one text height.
    const double leftRoom = metrics.horizontalAdvance("00000000") + textHeight + 6;
    // One text line for the tick labels and one for the axis title below them.
    const double bottomRoom = 2 * textHeight + 10;
    const QRectF plot(area.left() + leftRoom, area.top() + titleHeight + kMargin,
                      area.width() - leftRoom - kMargin,
                      area.height() - titleHeight - legendHeight - bottomRoom - 3 * kMargin);
    // Too small for a plot: the title and legend already painted stay, and the painter's state is
    // still restored.
    if (plot.width() < 20 || plot.height() < 20) {
        painter.restore();
        return;
    }
    // The box, its axes and texts stay between the title and the legend
    // whatever the view's turn and zoom.
    painter.setClipRect(QRectF(area.left(), area.top() + titleHeight, area.width(),
                               area.height() - titleHeight - legendHeight - kMargin),
                        Qt::IntersectClip);
    // The projection works from the plot's own corner, so at adds the plot's left and top to its
    // results.
    const ObliqueProjection projection(picture.view, plot.width(), plot.height());
    const auto at = [&](double u, double v, double w) {
        const ScreenPoint p = projection.Project(u, v, w);
        return QPointF(plot.left() + p.x, plot.top() + p.y);
    };
    const auto depthAt = [&](double u, double v, double w) {
        return projection.Project(u, v, w).depth;
    };

    const double bottomMin = picture.axes.bottomMinimum;
    const double bottomSpan = picture.axes.bottomMaximum - bottomMin;
    // Both the grid and the bars divide by this, so an axis without a positive maximum counts as
    // 1.
    const double top = picture.axes.leftMaximum > 0 ? picture.axes.leftMaximum : 1;
    // On an axis from 10 to 30 the value 15 lies at 0.25; an axis without width puts everything in
    // the middle.
    const auto uOf = [&](double x) { return bottomSpan > 0 ? (x - bottomMin) / bottomSpan : 0.5; };

    // Back wall and floor, with the grid of the count axis on the wall.
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(QPolygonF({at(0, 0, 1), at(1, 0, 1), at(1, 1, 1), at(0, 1, 1)}));
    painter.drawPolygon(QPolygonF({at(0, 0, 0), at(1, 0, 0), at(1, 0, 1), at(0, 0, 1)}));
    painter.drawLine(at(0, 0, 0), at(0, 1, 0));
    const double step = TickStep(top);
    painter.setPen(Qt::black);
    // The value is a running sum, so the small allowance keeps rounding errors from dropping the
    // last line.
    for (double value = 0; value <= top + step * 1e-9; value += step) {
        const double v = value / top;
        painter.setPen(QPen(QColor(210, 210, 210), 1));
        painter.drawLine(at(0, v, 1), at(1, v, 1));
        // Carries the wall's grid line forward along the left side to the count axis, where its
        // label stands.
        painter.drawLine(at(0, v, 0), at(0, v, 1));
        painter.setPen(Qt::black);
        const QString text = TickText(value);
        const QPointF p = at(0, v, 0);
        painter.drawText(QRectF(p.x() - metrics.horizontalAdvance(text) - 6, p.y() - textHeight / 2,
                                metrics.horizontalAdvance(text) + 2, textHeight),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }
    const double xStep = TickStep(bottomSpan);
    if (bottomSpan > 0) {
        // Starts at the first multiple of the step inside the axis: from -3 to 9 the step is 2 and
        // the ticks run from -2 to 8.
        for (double value = std::ceil(bottomMin / xStep) * xStep;
             value <= picture.axes.bottomMaximum + xStep * 1e-9; value += xStep) {
            const QPointF p = at(uOf(value), 0, 0);
            // A sum that should be zero can end as a tiny remainder, which would otherwise be
            // printed with an exponent.
            const QString text = TickText(std::abs(value) < xStep * 1e-9 ? 0.0 : value);
            painter.drawLine(p, p + QPointF(0, 4));
            painter.drawText(QRectF(p.x() - 40, p.y() + 4, 80, textHeight), Qt::AlignCenter, text);
        }
    }
    // Axis titles.
    const QPointF bottomMid = at(0.5, 0, 0);
    painter.drawText(QRectF(plot.left(), bottomMid.y() + textHeight + 6, plot.width(), textHeight),
                     Qt::AlignHCenter, picture.bottomTitle);
    // A save of its own, so that the shift and turn for the upright title do not reach the bars.
    painter.save();
    const QPointF leftMid = at(0, 0.5, 0);
    painter.translate(area.left() + kMargin + textHeight / 2, leftMid.y());
    painter.rotate(-90);
    // The painter's origin is now the title's centre and its x axis runs up the page, so the
    // plot's height serves as the text's width.
    painter.drawText(QRectF(-plot.height() / 2, -textHeight / 2, plot.height(), textHeight),
                     Qt::AlignCenter, picture.leftTitle);
    painter.restore();

    // The bars: every face of every box, farthest first.
    std::vector<Face> faces;
    const std::size_t rowCount = rows.size();
    for (std::size_t r = 0; r < rowCount; ++r) {
        // Each row's bars are centred in an equal share of the depth: with two rows the first
        // spans 0.05 to 0.45 and the second 0.55 to 0.95.
        const double w0 = (double(r) + (1 - kRowFill) / 2) / double(rowCount);
        const double w1 = (double(r) + (1 + kRowFill) / 2) / double(rowCount);
        const auto& classes = rows[r].classes;
        // The classes are taken as evenly spaced, so the first two give the bar width for the
        // whole row; a single class is as wide as the axis.
        const double slot = classes.size() > 1 ? classes[1].x - classes[0].x : bottomSpan;
        const QColor colour = picture.colours[r];
        for (const auto& point : classes) {
            if (point.y <= 0)
                continue;
            const double u0 = uOf(point.x - slot / 2), u1 = uOf(point.x + slot / 2);
            // A count above the axis maximum is cut off at the top of the box: 12 on an axis to 10
            // is drawn as 10.
            const double v1 = std::min(double(point.y) / top, 1.0);
            // Corners 0 to 3 are the front and 4 to 7 the back, each in the order bottom left,
            // bottom right, top right, top left; the table of faces below relies on it.
            const std::array<std::array<double, 3>, 8> c{{{u0, 0, w0},
                                                          {u1, 0, w0},
                                                          {u1, v1, w0},
                                                          {u0, v1, w0},
                                                          {u0, 0, w1},
                                                          {u1, 0, w1},
                                                          {u1, v1, w1},
                                                          {u0, v1, w1}}};
            // Front, back, top, bottom, left and right; the shades follow the same order, so both
            // tables must change together.
            const int quads[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {3, 2, 6, 7},
                                     {4, 5, 1, 0}, {4, 0, 3, 7}, {1, 5, 6, 2}};
            const QColor shades[6] = {colour,
                                      colour.darker(115),
                                      colour.lighter(130),
                                      colour.darker(150),
                                      colour.darker(130),
                                      colour.darker(130)};
            for (int f = 0; f < 6; ++f) {
                QPolygonF polygon;
                double depth = 0;
                for (int k : quads[f]) {
                    polygon << at(c[k][0], c[k][1], c[k][2]);
                    depth += depthAt(c[k][0], c[k][1], c[k][2]);
                }
                // The mean depth of the four corners stands for the whole face when the faces are
                // sorted.
                faces.push_back({polygon, depth / 4, shades[f]});
            }
        }
    }
    // All rows are sorted together because their bars can overlap on the page. A greater depth is
    // farther away, and faces of equal depth keep the order they were built in. No face is left
    // out as turned away; nearer ones are painted over it.
    std::stable_sort(faces.begin(), faces.end(),
                     [](const Face& a, const Face& b) { return a.depth > b.depth; });
    painter.setPen(QPen(Qt::black, 0.6));
    for (const Face& face : faces) {
        painter.setBrush(face.colour);
        painter.drawPolygon(face.polygon);
    }
    painter.restore();
}
