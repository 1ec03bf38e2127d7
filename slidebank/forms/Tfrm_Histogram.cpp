/*
 * Draws the distribution of one parameter's values as touching bars, and rebuilds the whole chart
 * on each redraw. The constructor fills the parameter list and makes the first draw; later ones go
 * through cbo_fieldsChange too. A redraw reads the values, settles the range, fills classes_ and
 * turns these into a bar series with two fresh axes. minimum_, maximum_, classes_ and series_ keep
 * the outcome for the accessors, and series_ stays null when a redraw stops early.
 */
#include "forms/Tfrm_Histogram.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QValueAxis>

#include "core/charts/axis_layout.h"
#include "core/stats/chart_texts.h"
#include "core/stats/histogram_range.h"
#include "core/stats/ini_defaults_file.h"
#include "core/stats/number_text.h"
#include "core/value/variant.h"
#include "forms/CategoryLabels.h"

using namespace slidebank;

namespace {

// Intervals of the count axis at most; fewer when the counts are small.
constexpr int kMostCountTicks = 8;

} // namespace

Tfrm_Histogram::Tfrm_Histogram(QWidget* owner, const ChartDataTable& dataTable,
                               const std::vector<std::string>& parameterList,
                               const std::string& datasetName,
                               const std::optional<std::vector<std::string>>& values,
                               const std::string& datasetFieldName)
    : ChartWindow(owner, dataTable, datasetName, values, datasetFieldName,
                  "Print Frequency Histogram"),
      Defaults(std::make_unique<IniDefaultsFile>()) {
    setObjectName("frm_Histogram");
    BuildRangeControls(Panel1, "Show as percentage", true);

    setWindowTitle(QString::fromStdString(
        ChartCaption("Frequency Histogram of ", TableName(), DatabasePath(), datasetName)));
    {
        // A combo box reports a change when its first item arrives, so signals are held back until
        // the list is complete.
        const QSignalBlocker quiet(cbo_fields);
        for (const auto& name : parameterList)
            cbo_fields->addItem(QString::fromStdString(name));
        // With no parameters the index is -1 and the current text empty, which ends the redraw
        // below before any rows are read.
        cbo_fields->setCurrentIndex(parameterList.empty() ? -1 : 0);
    }
    // The sender is the form, not cbo_fields, so this redraw does not empty the range fields.
    cbo_fieldsChange(this);
}

QBarSet* Tfrm_Histogram::HistogramSet() const {
    return series_ != nullptr && series_->count() > 0 ? series_->barSets().front() : nullptr;
}

void Tfrm_Histogram::cbo_fieldsChange(QObject* sender) {
    if (sender == cbo_fields) {
        edit_min->clear();
        edit_max->clear();
        ForgetTypedEnds();
    }
    ClearChart();
    // The chart owns a series once it was added, so this pointer is merely borrowed and must not
    // outlive the clearing. Early returns below then leave HistogramSet() null.
    series_ = nullptr;
    classes_.clear();
    const std::string parameter = cbo_fields->currentText().toStdString();
    if (parameter.empty())
        return;
    const char separator = DecimalSeparator();

    std::vector<double> values;
    try {
        values = ParameterValues(Database(), Rows(), parameter);
    } catch (const std::exception& e) {
        ShowError(e.what(), kHistogramCaption);
        return;
    }
    const RedrawRange range = SettleRedrawRange(ValueRange(values));
    // Stored before the classes are filled, so after a HistogramRangeError these two hold the
    // range just tried.
    minimum_ = range.minimum;
    maximum_ = range.maximum;

    const int bins = spn_bins->value();
    const bool percent = cbo_percent->isChecked();
    try {
        // The maximum goes before the minimum here and in the calls below; both are doubles, so
        // the compiler would not notice a swap.
        FillHistogramSeries(classes_, values, bins, maximum_, minimum_, percent, separator);
    } catch (const HistogramRangeError& e) {
        ShowError(e.what(), kHistogramCaption);
        return;
    }
    lbl_width->setText(QString::fromStdString(BinWidthText(bins, maximum_, minimum_, separator)));

    auto* set = new QBarSet(QString::fromStdString(parameter));
    set->setColor(seriesColour_);
    set->setBorderColor(Qt::black);
    std::vector<std::string> labels;
    for (const auto& point : classes_) {
        set->append(double(point.y));
        labels.push_back(point.label);
    }
    series_ = new QBarSeries;
    // A width of 1.0 fills the whole category slot, so neighbouring bars touch.
    series_->setBarWidth(1.0);
    series_->append(set);
    Chart()->addSeries(series_);
    SetChartTitle("Frequency Histogram of " + parameter);

    // Every class has the same slot, so the categories span one bin width
    // beyond the range on both sides, where the outer classes stand.
    const HistogramAxes axes = HistogramAxesFor(classes_, bins, maximum_, minimum_, percent);
    auto* bottom = new QBarCategoryAxis;
    // QBarCategoryAxis takes a category text once, so equal labels must be made distinct or later
    // bars would lose their slot.
    bottom->append(DistinctLabels(labels));
    bottom->setTitleText(QString::fromStdString(parameter));
    // Class labels stay level: the view shows every k-th one where they
    // would run into each other.
    bottom->setLabelsAngle(0);
    auto* left = new QValueAxis;
    // With nothing to show the top would be 0 and the axis would have no height; 1.0 stands in.
    const double top = axes.leftMaximum > 0 ? axes.leftMaximum : 1.0;
    left->setRange(0, top);
    if (!percent) {
        // Counts are whole numbers: so are the ticks of their axis.
        left->setTickType(QValueAxis::TicksDynamic);
        left->setTickAnchor(0);
        left->setTickInterval(slidebank::WholeTickInterval(top, kMostCountTicks));
        left->setLabelFormat("%d");
    }
    left->setTitleText(QString::fromStdString(FrequencyAxisTitle(percent)));
    Chart()->addAxis(bottom, Qt::AlignBottom);
    Chart()->addAxis(left, Qt::AlignLeft);
    // An axis can be attached to a series after both belong to the chart, hence this order.
    series_->attachAxis(bottom);
    series_->attachAxis(left);
    QStringList plain;
    for (const auto& label : labels)
        plain << QString::fromStdString(label);
    new CategoryLabels(Chart(), bottom, plain);
}

bool Tfrm_Histogram::eventFilter(QObject* watched, QEvent* event) {
    // The base class sees an event when the range fields have not consumed it.
    return FilterRangeField(watched, event) || ChartWindow::eventFilter(watched, event);
}
