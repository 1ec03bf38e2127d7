/*
 * Draws one parameter of a dataset as a bar chart and rebuilds it from scratch on every change of
 * field or labelling. cbo_fieldsChange clears the old chart, reads the rows, fills one bar set
 * while tracking the value range, and then adds the series, the axes and the category labels. A
 * failed read shows a message and leaves the chart empty with a null bar set.
 */
#include "forms/Tfrm_Bar.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "core/datasets/record_fields.h"
#include "core/stats/chart_texts.h"
#include "forms/CategoryLabels.h"

using namespace slidebank;

namespace {

constexpr const char* kBarChartCaption = "Bar Chart";

} // namespace

Tfrm_Bar::Tfrm_Bar(QWidget* owner, const ChartDataTable& dataTable,
                   const std::vector<std::string>& parameterList, const std::string& datasetName,
                   const std::optional<std::vector<std::string>>& values,
                   const std::string& datasetFieldName)
    : ChartWindow(owner, dataTable, datasetName, values, datasetFieldName, "Print Bar Chart") {
    setObjectName("frm_Bar");
    QFont big = font();
    big.setPixelSize(13);
    Label1 = new QLabel("Select Field for Bar Chart:", Panel1);
    Label1->setFont(big);
    cbo_fields = new QComboBox(Panel1);
    cbo_fields->setObjectName("cbo_fields");
    cbo_fields->setFont(big);
    cbo_fields->setMinimumWidth(289);
    cbo_name = new QCheckBox("Use record name on x axis", Panel1);
    cbo_name->setObjectName("cbo_name");
    auto* layout = new QVBoxLayout(Panel1);
    layout->addWidget(Label1);
    layout->addWidget(cbo_fields);
    layout->addWidget(cbo_name);

    connect(cbo_fields, &QComboBox::currentIndexChanged, this, &Tfrm_Bar::cbo_fieldsChange);
    // The clicked signal does not come from setChecked, so code that sets this box has to call
    // cbo_fieldsChange itself.
    connect(cbo_name, &QCheckBox::clicked, this, &Tfrm_Bar::cbo_fieldsChange);

    setWindowTitle(QString::fromStdString(
        ChartCaption("Bar Chart of ", TableName(), DatabasePath(), datasetName)));
    {
        // Adding the first item moves the current index from -1 to 0, which would already trigger
        // a draw. With the signals blocked the constructor draws once, through the explicit call
        // at its end.
        const QSignalBlocker quiet(cbo_fields);
        for (const auto& name : parameterList)
            cbo_fields->addItem(QString::fromStdString(name));
        cbo_fields->setCurrentIndex(parameterList.empty() ? -1 : 0);
    }
    cbo_fieldsChange();
}

void Tfrm_Bar::cbo_fieldsChange() {
    ClearChart();
    // Dropped together with the cleared chart, so BarSet reports null after either early return
    // below.
    set_ = nullptr;
    const std::string parameter = cbo_fields->currentText().toStdString();
    if (parameter.empty())
        return;
    const bool byName = cbo_name->isChecked();
    const std::string labelField = BarLabelField(Rows().fields, byName);
    std::vector<BarRow> rows;
    try {
        rows = BarRows(Database(), Rows(), parameter, labelField, DecimalSeparator());
    } catch (const std::exception& e) {
        ShowError(e.what(), kBarChartCaption);
        return;
    }

    set_ = new QBarSet(QString::fromStdString(parameter));
    set_->setColor(seriesColour_);
    set_->setBorderColor(seriesColour_);
    std::vector<std::string> labels;
    double lowest = 0;
    double highest = 0;
    bool any = false;
    for (const auto& row : rows) {
        // A missing measurement keeps its place and label but draws no bar.
        const double value = row.value.value_or(0.0);
        set_->append(value);
        labels.push_back(row.label);
        if (row.value) {
            highest = any ? std::max(highest, value) : value;
            lowest = std::min(lowest, value);
            any = true;
        }
    }
    auto* series = new QBarSeries;
    series->append(set_);
    Chart()->addSeries(series);
    SetChartTitle("Bar Chart of " + parameter);

    auto* bottom = new QBarCategoryAxis;
    // A category axis ignores a category it already has, so repeated record labels are made
    // distinct here. The labels as read, repeats included, go to CategoryLabels at the end.
    bottom->append(DistinctLabels(labels));
    bottom->setTitleText(QString::fromStdString(labelField));
    bottom->setLabelsAngle(byName ? -90 : 0);
    auto* left = new QValueAxis;
    // The axis ends 5 % above the tallest bar; it starts at 0 unless a value
    // lies below.
    const double top = 1.05 * highest;
    // The range needs a top above its bottom. A highest value of 200 gives 0 to 210; with no rows,
    // or only zeros, top is 0 and not above lowest, so the axis runs from 0 to 1.
    left->setRange(lowest, top > lowest ? top : lowest + 1.0);
    left->setTitleText(QString::fromStdString(parameter));
    Chart()->addAxis(bottom, Qt::AlignBottom);
    Chart()->addAxis(left, Qt::AlignLeft);
    // A series can attach only to an axis its chart already holds, so addSeries and addAxis have
    // to come before this.
    series->attachAxis(bottom);
    series->attachAxis(left);
    QStringList plain;
    for (const auto& label : labels)
        plain << QString::fromStdString(label);
    new CategoryLabels(Chart(), bottom, plain);
}
