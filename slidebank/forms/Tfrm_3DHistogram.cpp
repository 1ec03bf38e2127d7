/*
 * Counts one parameter's values from several datasets into rows of bars and draws them as a chart
 * that can be turned. The central step is cbo_fieldsChange, which reads the datasets, settles one
 * shared range, counts the bins and stores the rows, title and axes in fields. Painting works from
 * those fields alone, so turning the chart or changing its options needs no new count. The plot
 * widget holds just the last mouse position and passes painting and turning on to the window.
 */
#include "forms/Tfrm_3DHistogram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/stats/histogram_range.h"
#include "core/stats/ini_defaults_file.h"
#include "core/stats/number_text.h"
#include "forms/Histogram3dRenderer.h"
#include "forms/Tfrm_ChartOptions.h"
#include "forms/Tfrm_colours.h"

using namespace slidebank;

namespace {

constexpr const char* k3dCaption = "3D Histogram";

} // namespace

Histogram3dPlot::Histogram3dPlot(Tfrm_3DHistogram* view) : QWidget(view), view_(view) {
    setObjectName("DBChart1");
    setMinimumHeight(120);
}

void Histogram3dPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    view_->PaintChart(painter, rect());
}

void Histogram3dPlot::mousePressEvent(QMouseEvent* event) {
    last_ = event->position().toPoint();
}

void Histogram3dPlot::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint now = event->position().toPoint();
    View3d view = view_->View();
    // Adding 360 before the second remainder keeps the angle in 0 to 359, since a remainder in C++
    // can be negative. Dragging 20 to the right takes 350 to 10; dragging 20 down takes an
    // elevation of 5 to -15 and so to 345.
    view.rotation = ((view.rotation + (now.x() - last_.x())) % 360 + 360) % 360;
    view.elevation = ((view.elevation - (now.y() - last_.y())) % 360 + 360) % 360;
    // Each move adds only the distance since the one before, so the start point must follow the
    // mouse.
    last_ = now;
    view_->SetView(view);
}

Tfrm_3DHistogram::Tfrm_3DHistogram(QWidget* owner, std::vector<ChartSource> sources,
                                   const std::vector<std::string>& parameterList)
    : MultiChartWindow(owner, std::move(sources), k3dCaption, "Print Frequency Histogram"),
      Defaults(std::make_unique<IniDefaultsFile>()) {
    setObjectName("frm_3DHistogram");
    setWindowTitle(k3dCaption);
    BuildRangeControls(Panel1, "Show as Percentage", false);

    DBChart1 = new Histogram3dPlot(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(DBChart1, 1);

    {
        // Filling the box changes its current entry. Its signals are held back so that this starts
        // no redraw for each change; the one call below draws the first parameter.
        const QSignalBlocker quiet(cbo_fields);
        for (const auto& name : parameterList)
            cbo_fields->addItem(QString::fromStdString(name));
        cbo_fields->setCurrentIndex(parameterList.empty() ? -1 : 0);
    }
    cbo_fieldsChange(this);
}

QColor Tfrm_3DHistogram::RowColour(int position) const {
    // Positions without a stored colour fall back to the automatic one, as do all rows until
    // colours have been edited.
    if (colours_ && position >= 0 && std::size_t(position) < colours_->size())
        return (*colours_)[position];
    return AutomaticColour(position);
}

void Tfrm_3DHistogram::SetView(const View3d& view) {
    view_ = view;
    DBChart1->update();
}

QStringList Tfrm_3DHistogram::LegendEntries() const {
    QStringList entries;
    if (legend_)
        for (const auto& row : histogram_.rows)
            entries << QString::fromStdString(row.title);
    return entries;
}

void Tfrm_3DHistogram::cbo_fieldsChange(QObject* sender) {
    // Typed ends belong to the parameter they were typed for, so they are dropped when the
    // parameter changes. Other callers pass the window itself as sender and keep them.
    if (sender == cbo_fields) {
        edit_min->clear();
        edit_max->clear();
        ForgetTypedEnds();
    }
    // Emptied before any dataset is read, so a repaint behind an open message box finds no rows of
    // the former redraw.
    histogram_ = {};
    parameter_ = cbo_fields->currentText().toStdString();
    percent_ = cbo_percent->isChecked();
    const char separator = DecimalSeparator();

    std::vector<std::string> titles;
    std::vector<std::vector<double>> datasets;
    DropClosedSources();
    // A copy: a message box shown below lets the user act before the loop
    // ends.
    const std::vector<ChartSource> sources = Sources();
    for (const ChartSource& source : sources) {
        for (const std::string& dataset : source.datasets) {
            titles.push_back(source.name + ":" + dataset);
            std::vector<double> values;
            try {
                values = DatasetValues(source, dataset, parameter_);
            } catch (const std::exception& e) {
                // A dataset that fails to load still goes in, with no values, so titles and
                // datasets stay in step and later rows keep their positions and colours.
                ShowError(e.what(), k3dCaption);
            }
            datasets.push_back(std::move(values));
        }
    }
    // All datasets share one range, so a bin covers the same values in every row and the bars can
    // be compared.
    const RedrawRange range = SettleRedrawRange(SharedValueRange(datasets));
    minimum_ = range.minimum;
    maximum_ = range.maximum;

    const int bins = spn_bins->value();
    try {
        histogram_ =
            CountHistogramRows(titles, datasets, bins, maximum_, minimum_, percent_, separator);
    } catch (const HistogramRangeError& e) {
        ShowError(e.what(), kHistogramCaption);
        // After a refused range the chart has no rows, but the width label, the title and the axes
        // are still brought up to date below.
        histogram_ = {};
    }
    // Title and axes are set anew by every redraw, so values chosen in the options dialog last
    // until the next one.
    title_ = QString::fromStdString("3D Histogram of " + parameter_);
    lbl_width->setText(QString::fromStdString(BinWidthText(bins, maximum_, minimum_, separator)));
    axes_ = Histogram3dAxes(histogram_, bins, maximum_, minimum_, percent_);
    DBChart1->update();
}

// Takes the painter and area from the caller and the rest from the stored fields, so it can be
// repeated at any size without reading a dataset.
void Tfrm_3DHistogram::PaintChart(QPainter& painter, const QRectF& area) {
    Histogram3dPicture picture;
    picture.histogram = &histogram_;
    picture.axes = axes_;
    for (std::size_t t = 0; t < histogram_.rows.size(); ++t)
        picture.colours.push_back(RowColour(int(t)));
    picture.view = view_;
    picture.title = title_;
    picture.bottomTitle = QString::fromStdString(parameter_);
    picture.leftTitle = QString::fromStdString(FrequencyAxisTitle(percent_));
    picture.legend = legend_;
    PaintHistogram3d(painter, area, picture);
}

void Tfrm_3DHistogram::SeriesColour1Click() {
    // The list is made at the first edit, with one place per dataset.
    if (!colours_)
        colours_.emplace(std::size_t(DatasetCount()));
    QStringList titles;
    // Puts the colours now in use into the list, so the dialog opens with what the chart shows.
    // Both limits are needed, as the rows and the stored colours can differ in number.
    for (std::size_t t = 0; t < histogram_.rows.size() && t < colours_->size(); ++t) {
        (*colours_)[t] = RowColour(int(t));
        titles << QString::fromStdString(histogram_.rows[t].title);
    }
    Tfrm_colours dialog(this, titles, *colours_);
    if (!Tfrm_colours::Run(dialog))
        return;
    dialog.GetColours(*colours_);
    // The window is the sender here, so the typed range survives this redraw.
    cbo_fieldsChange(this);
}

void Tfrm_3DHistogram::EditOptions() {
    ChartOptionValues values;
    values.title = title_;
    values.legend = legend_;
    // The frequency axis starts at 0; the minimum is handed to the dialog but not taken back from
    // it.
    values.leftMinimum = 0;
    values.leftMaximum = axes_.leftMaximum;
    values.bottomMinimum = axes_.bottomMinimum;
    values.bottomMaximum = axes_.bottomMaximum;
    values.view = view_;
    Tfrm_ChartOptions dialog(this, "Frequency Histogram Options", values);
    if (!Tfrm_ChartOptions::Run(dialog))
        return;
    const ChartOptionValues chosen = dialog.Values();
    title_ = chosen.title;
    legend_ = chosen.legend;
    // An upper end of 0 or less would leave the axis no height, so the current one is kept.
    if (chosen.leftMaximum > 0)
        axes_.leftMaximum = chosen.leftMaximum;
    // The two ends are taken together or not at all: 5 to 5, or 8 to 3, leaves the axis as it was.
    if (chosen.bottomMaximum > chosen.bottomMinimum) {
        axes_.bottomMinimum = chosen.bottomMinimum;
        axes_.bottomMaximum = chosen.bottomMaximum;
    }
    // Setting the view also asks for a repaint, which shows the new title, legend and axes, so it
    // comes last.
    SetView(*chosen.view);
}

bool Tfrm_3DHistogram::eventFilter(QObject* watched, QEvent* event) {
    // The range fields are asked first; the base window sees only the events they do not take.
    return FilterRangeField(watched, event) || MultiChartWindow::eventFilter(watched, event);
}
