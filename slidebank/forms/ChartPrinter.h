// Printing of a chart view: the chart drawn into the page inside the print
// margins, with the print header as one line in the chart's foot. The foot
// exists only on paper; the chart on screen never shows it.
#pragma once

#include <QString>
#include <functional>

class QChart;
class QChartView;
class QPrinter;
class QWidget;

class ChartPrinter {
public:
    // Draws the chart and its foot line onto the printer's page.
    static void Print(QChartView* view, QPrinter& printer, const QString& foot);

    // Lays the chart out for its present size, with the category texts that
    // the view draws itself: they take their room from one layout, which the
    // next one then gives them.
    static void LayOut(QChart* chart);

    // The print preview with the given window title; the user prints from
    // it. Tests replace it to print straight to a PDF file.
    static std::function<void(QChartView* view, const QString& title, const QString& foot)>
        RunPreview;

    // Print margins in percent of the page: left, top, right, bottom.
    static constexpr int kMarginLeft = 15;
    static constexpr int kMarginTop = 25;
    static constexpr int kMarginRight = 15;
    static constexpr int kMarginBottom = 25;
    // Width in chart units of the printed chart.
    static constexpr double kPrintLogicalWidth = 900;
};
