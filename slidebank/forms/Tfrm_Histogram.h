// The frequency histogram of one numeric parameter over the rows of one
// dataset: the values below the range, the bins, the values above it. The
// user picks the parameter, the range, the number of bins and counts or
// percentages; every redraw reads the rows again.
#pragma once

#include <memory>

#include "core/stats/histogram_classes.h"
#include "core/stats/parameter_defaults.h"
#include "forms/ChartWindow.h"
#include "forms/HistogramRangeFields.h"

class QBarSeries;
class QBarSet;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class Tfrm_Histogram : public ChartWindow, public HistogramRangeFields<Tfrm_Histogram> {
    Q_OBJECT
    friend class HistogramRangeFields<Tfrm_Histogram>;

public:
    // values: the dataset's values of datasetFieldName; none means every row.
    // Ends with a redraw of the first parameter.
    Tfrm_Histogram(QWidget* owner, const ChartDataTable& dataTable,
                   const std::vector<std::string>& parameterList, const std::string& datasetName,
                   const std::optional<std::vector<std::string>>& values,
                   const std::string& datasetFieldName);

    // Redraw. A change of the parameter itself (sender cbo_fields) empties
    // the range fields first, so a new parameter starts from its own range.
    void cbo_fieldsChange(QObject* sender);

    // The range of the last redraw.
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    // The classes drawn, and the bars that show them (null before a redraw
    // that drew).
    const slidebank::HistogramSeries& Classes() const { return classes_; }
    QBarSet* HistogramSet() const;

    QLabel* Label1;
    QComboBox* cbo_fields;
    QLabel* lbl_min;
    QLabel* lbl_max;
    QLineEdit* edit_min;
    QLineEdit* edit_max;
    QPushButton* cmd_defaults;
    QPushButton* cmd_add;
    QPushButton* cmd_reset;
    QSpinBox* spn_bins; // holds the bin count field too
    QLabel* lbl_width;
    QCheckBox* cbo_percent;

    // The per-parameter defaults ("2d Histogram" section); Set Default and
    // Use Default keep the current parameter's.
    std::unique_ptr<slidebank::DefaultsFile> Defaults;
    static constexpr const char* kDefaultsSection = slidebank::kHistogramDefaultsSection;

protected:
    void Redraw() override { cbo_fieldsChange(this); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string DefaultsParameter() const { return cbo_fields->currentText().toStdString(); }

    double minimum_ = 0;
    double maximum_ = 0;
    slidebank::HistogramSeries classes_;
    QBarSeries* series_ = nullptr;
};
