/*
 * Prints a chart by resizing the live chart to the page's proportions, rendering its scene and
 * then restoring the window's size. Both sizes go through LayOut, which repeats the layout until
 * the category texts stop changing the room they take. The preview calls Print whenever it needs
 * the page drawn.
 */
#include "forms/ChartPrinter.h"

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "forms/CategoryLabels.h"

void ChartPrinter::LayOut(QChart* chart) {
    // The first pass may change the bottom margin, the second then places the texts for the new
    // plot. The limit of three ends the loop even if the margin never settles.
    for (int pass = 0; pass < 3; ++pass) {
        chart->layout()->activate();
        bool moved = false;
        // Place stands before "|| moved" so that it still runs for later axes once one has moved.
        for (QAbstractAxis* axis : chart->axes())
            if (auto* labels = axis->findChild<CategoryLabels*>())
                moved = labels->Place() || moved;
        if (!moved)
            return;
    }
}

void ChartPrinter::Print(QChartView* view, QPrinter& printer, const QString& foot) {
    QPainter painter(&printer);
    if (!painter.isActive())
        return;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // On a page of 1000 by 2000 pixels the area starts at 150, 500 and is 700 wide and 1000 high.
    const QRect area(page.width() * kMarginLeft / 100, page.height() * kMarginTop / 100,
                     page.width() * (100 - kMarginLeft - kMarginRight) / 100,
                     page.height() * (100 - kMarginTop - kMarginBottom) / 100);
    QFont font = view->font();
    font.setPointSizeF(9);
    painter.setFont(font);
    // Measured for the printer, since its resolution differs from the screen's; two line heights
    // are kept for the foot, none when it is empty.
    const int footHeight = foot.isEmpty() ? 0 : QFontMetrics(font, &printer).height() * 2;
    const QRect chartArea(area.left(), area.top(), area.width(), area.height() - footHeight);
    // The chart is laid out afresh for the page, at a size whose texts keep
    // their screen proportions, and goes back to the window's size after.
    QChart* chart = view->chart();
    const QSizeF onScreen = chart->size();
    // A chart area of 1800 by 1200 pixels gives a factor of 0.5 and a chart of 900 by 600 units.
    // Both sides share the factor, so rendering does not distort the chart.
    const QSizeF logical = QSizeF(chartArea.size()) * (kPrintLogicalWidth / chartArea.width());
    chart->resize(logical);
    LayOut(chart);
    view->scene()->render(&painter, chartArea, QRectF(chart->pos(), logical));
    chart->resize(onScreen);
    LayOut(chart);
    if (!foot.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(QRect(area.left(), chartArea.bottom(), area.width(), footHeight),
                         Qt::AlignCenter, foot);
    }
}

std::function<void(QChartView*, const QString&, const QString&)> ChartPrinter::RunPreview =
    [](QChartView* view, const QString& title, const QString& foot) {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog preview(&printer, view->window());
        preview.setWindowTitle(title);
        // The foot can be captured by reference because exec() returns only after the preview is
        // closed.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, view,
                         [view, &foot](QPrinter* p) { ChartPrinter::Print(view, *p, foot); });
        preview.exec();
    };
