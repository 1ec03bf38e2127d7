#include "forms/GridHeader.h"

#include <QAbstractItemModel>

GridHeader::GridHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {
    setSectionsClickable(true);
    setHighlightSections(true);
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const {
    const QAbstractItemModel* source = model();
    if (source == nullptr || isSortIndicatorShown())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    for (const int role : {int(Qt::SizeHintRole), int(Qt::FontRole), int(Qt::DecorationRole)})
        if (source->headerData(logicalIndex, orientation(), role).isValid())
            return QHeaderView::sectionSizeFromContents(logicalIndex);
    if (measuredStyle_ != style() || measuredFont_ != font()) {
        measured_.clear();
        measuredStyle_ = style();
        measuredFont_ = font();
    }
    const QString text =
        source->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    const auto known = measured_.constFind(text);
    if (known != measured_.cend())
        return *known;
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    measured_.insert(text, size);
    return size;
}

QSize GridHeader::sizeHint() const {
    return isVisible() ? QHeaderView::sizeHint() : QSize(0, 0);
}
