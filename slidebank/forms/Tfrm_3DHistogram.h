// The 3-D histogram: the frequency histograms of one parameter for several
// datasets, possibly of several databases, side by side in a 3-D chart, one
// row of bars per dataset over one shared range and bin width. The user sets
// the range, the number of bins and counts or percentages, keeps them per
// parameter in the defaults file, and turns the chart with the mouse.
#pragma once

#include <QColor>
#include <memory>
#include <optional>
#include <vector>

#include "core/charts/view3d.h"
#include "core/stats/chart_texts.h"
#include "core/stats/histogram_3d.h"
#include "core/stats/parameter_defaults.h"
#include "forms/HistogramRangeFields.h"
#include "forms/MultiChartWindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class Histogram3dPlot;

class Tfrm_3DHistogram : public MultiChartWindow, public HistogramRangeFields<Tfrm_3DHistogram> {
    Q_OBJECT
    friend class HistogramRangeFields<Tfrm_3DHistogram>;

public:
    // Ends with a redraw of the first parameter.
    Tfrm_3DHistogram(QWidget* owner, std::vector<ChartSource> sources,
                     const std::vector<std::string>& parameterList);

    // Redraw. A change of the parameter itself (sender cbo_fields) empties
    // the range fields first.
    void cbo_fieldsChange(QObject* sender);
    void SeriesColour1Click() override;
    void PaintChart(QPainter& painter, const QRectF& area) override;

    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    // The rows of bars of the last redraw, in the launcher's order.
    const slidebank::Histogram3d& Rows() const { return histogram_; }
    const slidebank::HistogramAxes& Axes() const { return axes_; }
    QColor RowColour(int position) const;
    const slidebank::View3d& View() const { return view_; }
    void SetView(const slidebank::View3d& view);
    // The legend's entries as drawn: one per row of bars.
    QStringList LegendEntries() const;

    QLabel* Label1;
    QComboBox* cbo_fields;
    QLabel* lbl_min;
    QLabel* lbl_max;
    QLineEdit* edit_min;
    QLineEdit* edit_max;
    QPushButton* cmd_defaults;
    QPushButton* cmd_add;
    QPushButton* cmd_reset;
    QSpinBox* spn_bins;
    QLabel* lbl_width;
    QCheckBox* cbo_percent;
    Histogram3dPlot* DBChart1;

    // The per-parameter defaults ("3d Histogram" section).
    std::unique_ptr<slidebank::DefaultsFile> Defaults;
    static constexpr const char* kDefaultsSection = slidebank::kHistogram3dDefaultsSection;

protected:
    void Redraw() override { cbo_fieldsChange(this); }
    void EditOptions() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const std::string& DefaultsParameter() const { return parameter_; }

    double minimum_ = 0;
    double maximum_ = 0;
    bool percent_ = false;
    std::string parameter_;
    QString title_;
    bool legend_ = true;
    std::optional<std::vector<QColor>> colours_;
    slidebank::Histogram3d histogram_;
    slidebank::HistogramAxes axes_;
    slidebank::View3d view_;
};

// The chart area of the view: paints through the view and turns the 3-D
// view while the mouse drags over it.
class Histogram3dPlot : public QWidget {
    Q_OBJECT
public:
    explicit Histogram3dPlot(Tfrm_3DHistogram* view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Tfrm_3DHistogram* view_;
    QPoint last_;
};
