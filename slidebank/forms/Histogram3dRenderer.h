// Draws a 3-D histogram with QPainter: rows of bars in an oblique
// projection, back wall and floor with the count grid, axis labels and
// titles, the chart title on top and the legend at the bottom. One routine
// for the screen, images and the printer.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <vector>

#include "core/charts/view3d.h"
#include "core/stats/chart_texts.h"
#include "core/stats/histogram_3d.h"

struct Histogram3dPicture {
    const slidebank::Histogram3d* histogram = nullptr;
    slidebank::HistogramAxes axes;
    std::vector<QColor> colours; // one per row
    slidebank::View3d view;
    QString title;
    QString bottomTitle;
    QString leftTitle;
    bool legend = true;
};

void PaintHistogram3d(QPainter& painter, const QRectF& area, const Histogram3dPicture& picture);
