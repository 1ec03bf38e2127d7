/*
 * Serves section sizes from a cache keyed by text, after passing the sections Qt has to measure
 * itself to the base class. A changed font or style empties the cache and renews the bold metrics;
 * measure dereferences those, so it may run only after that check.
 */
#include "forms/GridHeader.h"

#include <QAbstractItemModel>
#include <QStyleOptionHeader>

GridHeader::GridHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {
    setSectionsClickable(true);
    setHighlightSections(true);
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const {
    const QAbstractItemModel* source = model();
    // Polishing can change the font and style, so it comes before they are compared with the
    // cached ones.
    ensurePolished();
    if (source == nullptr || isSortIndicatorShown())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    for (const int role : {int(Qt::SizeHintRole), int(Qt::FontRole), int(Qt::DecorationRole)})
        if (source->headerData(logicalIndex, orientation(), role).isValid())
            return QHeaderView::sectionSizeFromContents(logicalIndex);
    if (measuredStyle_ != style() || measuredFont_ != font()) {
        measured_.clear();
        measuredStyle_ = style();
        measuredFont_ = font();
        QFont bold = font();
        bold.setBold(true);
        boldMetrics_.emplace(bold);
    }
    const QString text =
        source->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    const auto known = measured_.constFind(text);
    if (known != measured_.cend())
        return *known;
    const QSize size = measure(logicalIndex, text);
    measured_.insert(text, size);
    return size;
}

QSize GridHeader::measure(int logicalIndex, const QString& text) const {
    QStyleOptionHeader option;
    // This sets the header's own font metrics too, so it must run before the bold ones are put in.
    initStyleOption(&option);
    option.section = logicalIndex;
    option.fontMetrics = *boldMetrics_;
    option.text = text;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
}

QSize GridHeader::sizeHint() const {
    // A hidden header asks for no room, and its sections are not measured for it.
    return isVisible() ? QHeaderView::sizeHint() : QSize(0, 0);
}
