// The labels and title of a chart's category axis, drawn by the view: Qt's
// category axis shortens every label that does not fit its own slot ("⋮",
// "…"), so the axis draws none and these texts stand in their place. When
// neighbours would run into each other only every k-th label is shown (and
// the last), and a turned label longer than a third of the chart is
// shortened. They follow
// every layout of the chart, on screen and on the printed page.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <vector>

class QBarCategoryAxis;
class QChart;
class QGraphicsSimpleTextItem;

class CategoryLabels : public QObject {
    Q_OBJECT
public:
    // `labels` in plain text, one per category; the axis's own angle (0 or
    // -90) and title are used.
    CategoryLabels(QChart* chart, QBarCategoryAxis* axis, const QStringList& labels);
    ~CategoryLabels() override;

    // Places the texts for the chart's present layout (done on every change
    // of the plot area; printing calls it after laying the chart out for the
    // page). True when that changed the room below the plot, so that the
    // chart must be laid out once more.
    bool Place();

    const std::vector<QGraphicsSimpleTextItem*>& Items() const { return items_; }
    QGraphicsSimpleTextItem* Title() const { return title_; }

private:
    QPointer<QChart> chart_;
    bool turned_ = false;
    QStringList labels_;
    std::vector<QGraphicsSimpleTextItem*> items_;
    QGraphicsSimpleTextItem* title_ = nullptr;
    bool placing_ = false;
};
