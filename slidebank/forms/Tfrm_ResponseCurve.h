// The dose response curve: one statistic of one parameter for every chosen
// dose of one or more databases, one point per dose in its own colour,
// joined by a line, with standard deviation or standard error bars drawn as
// whiskers. Every change of the parameter rebuilds the whole curve.
#pragma once

#include <QColor>
#include <optional>
#include <vector>

#include "core/stats/response_curve.h"
#include "forms/MultiChartWindow.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QScatterSeries;

class Tfrm_ResponseCurve : public MultiChartWindow {
    Q_OBJECT
public:
    // statistic 0..5, percentile 1..99 for statistic 5 (else -1), errorBar
    // 0..2. Ends with the curve of the first parameter.
    Tfrm_ResponseCurve(QWidget* owner, std::vector<ChartSource> sources,
                       const std::vector<std::string>& parameterList, int statistic, int percentile,
                       int errorBar);

    void cbo_fieldsChange();
    void SeriesColour1Click() override;
    void PaintChart(QPainter& painter, const QRectF& area) override;

    // The doses of the last rebuild, in running order.
    const std::vector<slidebank::CurvePoint>& Points() const { return points_; }
    // The whiskers drawn: one per point with an error bar.
    int ErrorBarCount() const { return int(whiskers_.size()); }
    QColor PointColour(int position) const;
    QColor ErrorBarColour() const;
    QChart* Chart() const { return chart_; }
    QChartView* ChartView() const { return chartView_; }
    int Statistic() const { return statistic_; }
    int Percentile() const { return percentile_; }
    int ErrorBar() const { return errorBar_; }

    QLabel* Label1;
    QComboBox* cbo_fields;

protected:
    void Redraw() override { cbo_fieldsChange(); }
    void EditOptions() override;

private:
    void clearChart();
    // The legend below the curve while its entries fit there side by side,
    // else at its right, one entry a line, so that every entry reads whole.
    void FitLegend();

    int statistic_;
    int percentile_;
    int errorBar_;
    std::vector<slidebank::CurvePoint> points_;
    std::optional<std::vector<QColor>> colours_;
    QChart* chart_ = nullptr;
    QChartView* chartView_ = nullptr;
    std::vector<QLineSeries*> whiskers_;
    // The title of the last rebuild, its lines apart; customTitle_ once the
    // user typed another in the options.
    std::string plainTitle_;
    bool customTitle_ = false;
};
