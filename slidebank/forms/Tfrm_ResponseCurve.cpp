/*
 * Draws one statistic of a chosen field as a curve over the datasets of several sources, with a
 * coloured marker for each plotted dose and optional error bars. cbo_fieldsChange is the centre:
 * it clears the chart, computes points_, then builds series, title and axes anew, and both a new
 * field and new colours go through it. A point's x is its running number from 1, and x - 1 is its
 * index in colours_, where the error bars' colour follows the last point. FitLegend runs after
 * each rebuild and each change of the chart's geometry.
 */
#include "forms/Tfrm_ResponseCurve.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QSignalBlocker>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "core/datasets/dataset_filter_values.h"
#include "core/stats/stat_choice.h"
#include "forms/ChartPrinter.h"
#include "forms/Tfrm_ChartOptions.h"
#include "forms/Tfrm_colours.h"

using namespace slidebank;

namespace {

constexpr const char* kCurveCaption = "Response Curve";
constexpr const char* kErrorBarsTitle = "Error Bars";
// Half the width of a whisker's caps, in units of the bottom axis.
constexpr double kCapHalfWidth = 0.08;
// What a legend entry takes beside its text: the symbol's gaps and the
// space to the next entry; and the chart's margins around its legend.
constexpr double kLegendEntryRoom = 24;
constexpr double kLegendMargins = 40;
constexpr double kLegendLineGap = 10;
// The margins with the legend attached, and the base to which FitLegend adds room for a detached
// one.
const QMargins kChartMargins(20, 20, 20, 20);

// The chart title is rendered as HTML, so each line is escaped before the joining: "a<b" becomes
// "a&lt;b", while the <br> between lines stays markup.
QString TitleText(const std::vector<std::string>& lines) {
    QStringList escaped;
    for (const auto& line : lines)
        escaped << QString::fromStdString(line).toHtmlEscaped();
    return escaped.join("<br>");
}

// Works only after the series was added to the chart, since the legend has no markers for it
// before.
void HideFromLegend(QChart* chart, QAbstractSeries* series) {
    for (QLegendMarker* marker : chart->legend()->markers(series))
        marker->setVisible(false);
}

} // namespace

Tfrm_ResponseCurve::Tfrm_ResponseCurve(QWidget* owner, std::vector<ChartSource> sources,
                                       const std::vector<std::string>& parameterList, int statistic,
                                       int percentile, int errorBar)
    : MultiChartWindow(owner, std::move(sources), kCurveCaption, "Print Response Curve"),
      statistic_(statistic), percentile_(percentile), errorBar_(errorBar) {
    setObjectName("frm_ResponseCurve");
    setWindowTitle("Response Curve");
    QFont big = font();
    big.setPixelSize(13);
    Label1 = new QLabel("Select Field for Curve:", Panel1);
    Label1->setFont(big);
    cbo_fields = new QComboBox(Panel1);
    cbo_fields->setObjectName("cbo_fields");
    cbo_fields->setMinimumWidth(289);
    auto* row = new QHBoxLayout(Panel1);
    row->addWidget(Label1);
    row->addWidget(cbo_fields, 1);

    chart_ = new QChart;
    chart_->setBackgroundBrush(Qt::white);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->legend()->setBrush(QColor(192, 192, 192));
    chart_->legend()->setPen(Qt::NoPen);
    chartView_ = new QChartView(chart_, this);
    chartView_->setObjectName("DBChart1");
    chartView_->setRenderHint(QPainter::Antialiasing);
    layout()->addWidget(chartView_);
    // The unchecked cast needs the window's layout to be a QVBoxLayout. The stretch gives the
    // chart the spare height.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(chartView_, 1);

    {
        const QSignalBlocker quiet(cbo_fields);
        for (const auto& name : parameterList)
            cbo_fields->addItem(QString::fromStdString(name));
        // With no parameters nothing is selected, and the rebuild below runs with an empty field
        // name.
        cbo_fields->setCurrentIndex(parameterList.empty() ? -1 : 0);
    }
    connect(cbo_fields, &QComboBox::currentIndexChanged, this,
            &Tfrm_ResponseCurve::cbo_fieldsChange);
    connect(chart_, &QChart::geometryChanged, this, &Tfrm_ResponseCurve::FitLegend);
    // The signal is connected only after the list was filled, so the first chart needs this
    // explicit call.
    cbo_fieldsChange();
}

// Position counts from 0. Before any colours were chosen, or beyond their end, the automatic
// colour applies.
QColor Tfrm_ResponseCurve::PointColour(int position) const {
    if (colours_ && position >= 0 && std::size_t(position) < colours_->size())
        return (*colours_)[position];
    return AutomaticColour(position);
}

// With 3 points the index is 3, the fourth entry. The result depends on points_ being complete, so
// it is asked for only after the computing loop.
QColor Tfrm_ResponseCurve::ErrorBarColour() const {
    // The entry after every dose of this rebuild, whether it plotted a point
    // or not.
    const std::size_t at = points_.size();
    if (colours_ && at < colours_->size())
        return (*colours_)[at];
    return Qt::black;
}

// removeAllSeries deletes the series, so the pointers in whiskers_ would dangle if they were kept.
// removeAxis, by contrast, hands the axis back to the caller, hence the delete.
void Tfrm_ResponseCurve::clearChart() {
    chart_->removeAllSeries();
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    whiskers_.clear();
}

// Estimates the width of a one-row legend and chooses between the attached legend and a detached
// list below the plot. With a text height of 16 and labels 60 wide, an entry takes 16 + 60 + 24 =
// 100; a chart 700 wide offers 660, so six entries fit and seven do not.
void Tfrm_ResponseCurve::FitLegend() {
    QLegend* legend = chart_->legend();
    const QFontMetricsF metrics(legend->font());
    double row = 0;
    int entries = 0;
    for (QLegendMarker* marker : legend->markers()) {
        // The curve and the whiskers have hidden markers, which take no room.
        if (!marker->isVisible())
            continue;
        row += metrics.height() + metrics.horizontalAdvance(marker->label()) + kLegendEntryRoom;
        ++entries;
    }
    const QSizeF size = chart_->size();
    if (row <= size.width() - kLegendMargins) {
        // Only a return from the detached state needs work: attach again and give back the bottom
        // margin.
        if (!legend->isAttachedToChart()) {
            legend->attachToChart();
            legend->setAlignment(Qt::AlignBottom);
            chart_->setMargins(kChartMargins);
        }
        return;
    }
    // Too many or too long for one row: one entry a line across the whole
    // width, below the plot, which leaves it the room.
    if (legend->isAttachedToChart()) {
        legend->detachFromChart();
        legend->setAlignment(Qt::AlignLeft);
    }
    const double width = size.width() - kChartMargins.left() - kChartMargins.right();
    // The larger of the own estimate and the legend's size hint. Seven entries with a text height
    // of 16 give 7 * 26 + 20 = 202.
    const double height =
        std::max(entries * (metrics.height() + kLegendLineGap) + 2 * kLegendLineGap,
                 legend->effectiveSizeHint(Qt::PreferredSize, QSizeF(width, -1)).height());
    QMargins margins = kChartMargins;
    // The plot ends where the legend begins: with a height of 202 the bottom margin is 222, and in
    // a chart 600 high the legend starts at 600 - 202 - 20 = 378.
    margins.setBottom(kChartMargins.bottom() + int(std::ceil(height)));
    chart_->setMargins(margins);
    legend->setGeometry(QRectF(kChartMargins.left(),
                               size.height() - height - kChartMargins.bottom(), width, height));
    legend->update();
}

// Rebuilds the whole chart for the selected field. Old series and axes go first, and points_ is
// filled before anything is drawn, because colours, whiskers and axis ranges are derived from it.
void Tfrm_ResponseCurve::cbo_fieldsChange() {
    clearChart();
    points_.clear();
    const std::string parameter = cbo_fields->currentText().toStdString();
    int running = 0;
    DropClosedSources();
    // A copy: a message box shown below lets the user act before the loop
    // ends.
    const std::vector<ChartSource> sources = Sources();
    for (const ChartSource& source : sources) {
        for (const std::string& dose : source.datasets) {
            CurvePoint point;
            // Numbering runs on across sources: two doses in the first and one in the second get
            // 1, 2 and 3.
            point.x = ++running;
            point.label = source.name + ":" + dose;
            try {
                point.value = ComputeDoseValue(DatasetValues(source, dose, parameter), statistic_,
                                               percentile_, errorBar_);
            } catch (const std::exception& e) {
                ShowError(e.what(), kCurveCaption);
            }
            // Stored even when the computation threw. The point then has no y, but keeps its
            // number, so later points keep their x and their colour.
            points_.push_back(std::move(point));
        }
    }

    auto* curve = new QLineSeries;
    curve->setName("Curve");
    curve->setPen(QPen(Qt::black, 1.5));
    // Points without a value are left out, so the line joins their neighbours directly.
    for (const CurvePoint& p : points_)
        if (p.value.y)
            curve->append(p.x, *p.value.y);
    chart_->addSeries(curve);
    HideFromLegend(chart_, curve);
    std::vector<QAbstractSeries*> all{curve};

    for (const CurvePoint& p : points_) {
        if (!p.value.y)
            continue;
        // One series per point, because a legend entry and a colour belong to a series.
        auto* marker = new QScatterSeries;
        marker->setName(QString::fromStdString(p.label));
        marker->setColor(PointColour(p.x - 1));
        marker->setBorderColor(Qt::black);
        marker->setMarkerSize(9);
        marker->append(p.x, *p.value.y);
        chart_->addSeries(marker);
        for (QLegendMarker* entry : chart_->legend()->markers(marker))
            entry->setLabelBrush(PointColour(p.x - 1));
        all.push_back(marker);
    }

    if (errorBar_ != kNoErrorBar) {
        const QPen pen(ErrorBarColour(), 1.2);
        for (const CurvePoint& p : points_) {
            if (!p.value.y)
                continue;
            // One polyline draws the whole whisker. For x = 2, y = 10 and e = 1.5 it runs from
            // 1.92 to 2.08 at 8.5, back to 2, up to 11.5, and then from 1.92 to 2.08 there.
            const double y = *p.value.y, e = p.value.error;
            auto* whisker = new QLineSeries;
            whisker->setName(kErrorBarsTitle);
            whisker->setPen(pen);
            // Lower cap, up the stem, upper cap.
            whisker->append({{p.x - kCapHalfWidth, y - e},
                             {p.x + kCapHalfWidth, y - e},
                             {double(p.x), y - e},
                             {double(p.x), y + e},
                             {p.x - kCapHalfWidth, y + e},
                             {p.x + kCapHalfWidth, y + e}});
            chart_->addSeries(whisker);
            HideFromLegend(chart_, whisker);
            whiskers_.push_back(whisker);
            all.push_back(whisker);
        }
    }

    const std::vector<std::string> lines =
        CurveTitleLines(statistic_, percentile_, errorBar_, parameter);
    // Kept as plain text beside the HTML title, so that EditOptions can offer it for editing.
    plainTitle_.clear();
    for (const auto& line : lines)
        plainTitle_ += (plainTitle_.empty() ? "" : "\n") + line;
    // A rebuild replaces a title the user typed, so the flag falls with it.
    customTitle_ = false;
    chart_->setTitle(TitleText(lines));
    const CurveAxes axes = ResponseCurveAxes(points_, errorBar_ != kNoErrorBar);
    auto* bottom = new QValueAxis;
    bottom->setRange(axes.bottomMinimum, axes.bottomMaximum);
    bottom->setTickType(QValueAxis::TicksDynamic);
    // Anchor 1 and interval 1 put the ticks on the whole numbers that the points use as x.
    bottom->setTickAnchor(1);
    bottom->setTickInterval(1);
    bottom->setLabelFormat("%d");
    auto* left = new QValueAxis;
    left->setRange(axes.leftMinimum, axes.leftMaximum);
    left->setTitleText(
        QString::fromStdString(StatisticName(statistic_, percentile_) + " of " + parameter));
    // Both axes must belong to the chart before a series can be attached to them.
    chart_->addAxis(bottom, Qt::AlignBottom);
    chart_->addAxis(left, Qt::AlignLeft);
    for (QAbstractSeries* series : all) {
        series->attachAxis(bottom);
        series->attachAxis(left);
    }
    // New series alone do not change the chart's geometry, so the signal cannot be relied on here.
    FitLegend();
}

void Tfrm_ResponseCurve::SeriesColour1Click() {
    if (!colours_) {
        // The first use makes the implicit colours explicit: the automatic ones for the datasets
        // and black in the last entry for the error bars. Cancelling the dialog therefore changes
        // no colour.
        colours_.emplace(std::size_t(DatasetCount() + 1));
        for (std::size_t i = 0; i < colours_->size(); ++i)
            (*colours_)[i] =
                i + 1 == colours_->size() ? QColor(Qt::black) : AutomaticColour(int(i));
    }
    QStringList titles;
    std::vector<QColor> shown;
    // Maps a row of the dialog to its index in colours_. If the second of three doses has no
    // value, the rows map to 0 and 2, and the error bars' row to 3.
    std::vector<std::size_t> positions;
    for (const CurvePoint& p : points_) {
        if (!p.value.y)
            continue;
        titles << QString::fromStdString(p.label);
        shown.push_back(PointColour(p.x - 1));
        positions.push_back(std::size_t(p.x - 1));
    }
    if (errorBar_ != kNoErrorBar && !whiskers_.empty()) {
        titles << kErrorBarsTitle;
        shown.push_back(ErrorBarColour());
        positions.push_back(points_.size());
    }
    Tfrm_colours dialog(this, titles, shown);
    if (!Tfrm_colours::Run(dialog))
        return;
    // Overwrites shown in row order, which is what the loop below pairs with positions.
    dialog.GetColours(shown);
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (positions[i] < colours_->size())
            (*colours_)[positions[i]] = shown[i];
    // The series take their colours as they are created, so the new ones appear through a rebuild,
    // which also resets title and axis ranges.
    cbo_fieldsChange();
}

// Resizes the live chart to the target area, renders it and restores it. Source and target
// rectangles have the same size, so nothing is scaled, and each resize also refits the legend
// through geometryChanged.
void Tfrm_ResponseCurve::PaintChart(QPainter& painter, const QRectF& area) {
    const QSizeF onScreen = chart_->size();
    chart_->resize(area.size());
    ChartPrinter::LayOut(chart_);
    chartView_->scene()->render(&painter, area, QRectF(chart_->pos(), area.size()));
    chart_->resize(onScreen);
    ChartPrinter::LayOut(chart_);
}

void Tfrm_ResponseCurve::EditOptions() {
    auto* left = qobject_cast<QValueAxis*>(chart_->axes(Qt::Vertical).value(0));
    auto* bottom = qobject_cast<QValueAxis*>(chart_->axes(Qt::Horizontal).value(0));
    if (left == nullptr || bottom == nullptr)
        return;
    ChartOptionValues values;
    // The title as the user reads it, its lines side by side; kept as it is
    // when the user leaves that text unchanged.
    const QString shownTitle = QString::fromStdString(plainTitle_).simplified();
    values.title = customTitle_ ? chart_->title() : shownTitle;
    values.legend = chart_->legend()->isVisible();
    values.leftMinimum = left->min();
    values.leftMaximum = left->max();
    values.bottomMinimum = bottom->min();
    values.bottomMaximum = bottom->max();
    Tfrm_ChartOptions dialog(this, "Response Curve Options", values);
    if (!Tfrm_ChartOptions::Run(dialog))
        return;
    const ChartOptionValues chosen = dialog.Values();
    // Comparing with the offered text keeps the title's line breaks when it was left alone. Once a
    // title is custom, it stays so until the next rebuild.
    if (customTitle_ || chosen.title != shownTitle) {
        customTitle_ = true;
        chart_->setTitle(chosen.title);
    }
    chart_->legend()->setVisible(chosen.legend);
    // An empty or reversed range, such as 5 to 5, is ignored and the axis keeps its old one. The
    // two axes are judged separately.
    if (chosen.leftMaximum > chosen.leftMinimum)
        left->setRange(chosen.leftMinimum, chosen.leftMaximum);
    if (chosen.bottomMaximum > chosen.bottomMinimum)
        bottom->setRange(chosen.bottomMinimum, chosen.bottomMaximum);
}
