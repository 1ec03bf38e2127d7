/*
 * Draws a category axis's labels and title as text items on the chart and keeps them under the
 * plot. The constructor hides the axis's own texts, makes the items and places them; after that
 * each change of the plot area places them again. Placing also sets the chart's bottom margin to
 * the height the texts need, which in turn moves the plot, so it can take more than one round to
 * settle.
 */
#include "forms/CategoryLabels.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <algorithm>
#include <cmath>

#include "core/charts/axis_layout.h"

namespace {

constexpr double kGap = 6;                 // between neighbouring labels
constexpr double kTickRoom = 8;            // below the axis line, where its ticks are
constexpr double kTitleGap = 4;            // between the labels and the title
constexpr double kLongestTurned = 1.0 / 3; // of the chart's height

} // namespace

// The axis is the parent: this object goes when the axis is deleted, and ChartPrinter::LayOut
// finds it as a child of the axis.
CategoryLabels::CategoryLabels(QChart* chart, QBarCategoryAxis* axis, const QStringList& labels)
    : QObject(axis), chart_(chart), turned_(axis->labelsAngle() != 0), labels_(labels) {
    axis->setLabelsVisible(false);
    axis->setTitleVisible(false);
    const QFont font = axis->labelsFont();
    for (const QString& text : labels_) {
        auto* item = new QGraphicsSimpleTextItem(text, chart);
        item->setFont(font);
        item->setBrush(axis->labelsBrush());
        if (turned_)
            item->setRotation(-90);
        items_.push_back(item);
    }
    title_ = new QGraphicsSimpleTextItem(axis->titleText(), chart);
    title_->setFont(axis->titleFont());
    title_->setBrush(axis->titleBrush());
    connect(chart, &QChart::plotAreaChanged, this, [this] { Place(); });
    Place();
}

CategoryLabels::~CategoryLabels() {
    // A null chart_ means the chart is gone, and the texts, being its child items, went with it.
    if (!chart_)
        return;
    for (QGraphicsSimpleTextItem* item : items_)
        delete item;
    delete title_;
}

bool CategoryLabels::Place() {
    if (!chart_ || placing_ || items_.empty())
        return false;
    placing_ = true;
    const QRectF plot = chart_->plotArea();
    const QFontMetricsF metrics(items_.front()->font());
    const double slot = plot.width() / double(items_.size());

    // Turned labels longer than a third of the chart are shortened.
    const double longest = std::max(metrics.height(), chart_->size().height() * kLongestTurned);
    std::vector<double> extents;
    double band = metrics.height();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Starts from the full label each time, not from the item's text, so a label shortened in
        // a small chart gets its text back when the chart grows.
        QString text = labels_[int(i)];
        if (turned_)
            text = metrics.elidedText(text, Qt::ElideRight, longest);
        items_[i]->setText(text);
        const double width = metrics.horizontalAdvance(text);
        // The room taken along the axis: a turned label needs only its line height there, while
        // its length counts towards the band below the plot.
        extents.push_back(turned_ ? metrics.height() : width);
        if (turned_)
            band = std::max(band, width);
    }
    const std::vector<bool> shown = slidebank::ShownLabels(slot, extents, kGap);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        QGraphicsSimpleTextItem* item = items_[i];
        item->setVisible(shown[i]);
        // With the plot starting at 40 and slots 50 wide, the third label is centred at 40 + 2.5 *
        // 50 = 165. A turned item rotates about its top left corner and runs upwards from there,
        // so its position is lowered by its own width.
        const double centre = plot.left() + (double(i) + 0.5) * slot;
        const double width = metrics.horizontalAdvance(item->text());
        if (turned_)
            item->setPos(centre - metrics.height() / 2, plot.bottom() + kTickRoom + width);
        else
            item->setPos(centre - width / 2, plot.bottom() + kTickRoom);
    }
    const double titleTop = plot.bottom() + kTickRoom + band + kTitleGap;
    title_->setPos(plot.center().x() - title_->boundingRect().width() / 2, titleTop);

    // Room below the plot for the labels and the title; the layout that this
    // starts places them again.
    const int needed =
        int(std::ceil(kTickRoom + band + kTitleGap + title_->boundingRect().height() + kTitleGap));
    // Upright labels 14 high and a title 18 high need 8 + 14 + 4 + 18 + 4 = 48. Setting the margin
    // only when it differs is what ends the rounds of layout and placing.
    QMargins margins = chart_->margins();
    if (margins.bottom() != needed) {
        margins.setBottom(needed);
        // Cleared before the margin changes, or the Place call that the new plot area brings would
        // return at once and leave the texts where they were.
        placing_ = false;
        chart_->setMargins(margins);
        return true;
    }
    placing_ = false;
    return false;
}
