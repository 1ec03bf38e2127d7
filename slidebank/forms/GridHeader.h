// A table header that measures each distinct section text once. Qt drops a
// header's size hint many times while a window with tables is laid out and
// then measures the first and last hundred sections again, each with a bold
// font of its own; the measure depends only on the text, the font and the
// style, so it is kept per text for the font and style it was measured in.
// A new text is measured as Qt measures it, with the bold metrics of the
// header's font made once rather than per section. Sections that carry a
// font, an icon or a size of their own, or a sort indicator, are measured by
// Qt each time, as before.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QSize>
#include <QString>
#include <optional>

class GridHeader : public QHeaderView {
public:
    // Clickable with highlighted sections, as the table view's own headers.
    GridHeader(Qt::Orientation orientation, QWidget* parent);

    QSize sizeHint() const override;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QSize measure(int logicalIndex, const QString& text) const;

    mutable QHash<QString, QSize> measured_;
    mutable std::optional<QFontMetrics> boldMetrics_;
    mutable QFont measuredFont_;
    mutable const QStyle* measuredStyle_ = nullptr;
};
