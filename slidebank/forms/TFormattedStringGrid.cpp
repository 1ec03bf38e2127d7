/*
 * Turns QTableWidget into a grid of strings addressed by column first, with heading rows and
 * columns, size fitting and clipboard copy. The headings are ordinary cells: fixedRows_ and
 * fixedCols_ only tell the delegate which cells to paint as headings and VisibleRowCount which
 * rows to leave out. Texts live in table items that SetCell creates on the first write. The
 * fitting methods read those texts or the font and set the section sizes. Copying joins Cell and
 * Selection, and the context menu leads to the same methods that callers use.
 */
#include "forms/TFormattedStringGrid.h"

#include "core/grid/column_sizing.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Draws heading cells on the button face, then lets the grid's owner draw
// over any cell.
class CellDelegate : public QStyledItemDelegate {
public:
    // The grid is also the delegate's parent, so the delegate is deleted with it and grid_ does
    // not outlive its target.
    explicit CellDelegate(TFormattedStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool fixed = index.row() < grid_->FixedRows() || index.column() < grid_->FixedCols();
        // Filled before the base class paints, so that the cell's text lands on top of the button
        // colour.
        if (fixed)
            painter->fillRect(option.rect, option.palette.button());
        QStyledItemDelegate::paint(painter, option, index);
        if (grid_->OnDrawCell)
            grid_->OnDrawCell(grid_, index.column(), index.row(), option.rect, painter, fixed);
    }

private:
    TFormattedStringGrid* grid_;
};

} // namespace

TFormattedStringGrid::TFormattedStringGrid(QWidget* owner) : QTableWidget(owner) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Without a minimum of 1 the style's own minimum would stop columns and rows from being made
    // very small.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(64);
    verticalHeader()->setDefaultSectionSize(24);
    // Fixed mode stops the user from dragging sizes, while setRowHeight and setColumnWidth still
    // work.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The cells come once the headers are hidden: a shown header measures
    // every section's text as the cells arrive.
    setRowCount(5);
    setColumnCount(5);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Contiguous mode keeps the user's selection to one rectangle, the form Selection() can
    // return.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setItemDelegate(new CellDelegate(this));

    menu_ = new QMenu(this);
    QAction* copy = menu_->addAction(QStringLiteral("Copy To Clipboard"));
    copy->setObjectName(QStringLiteral("CopyToClipboard"));
    connect(copy, &QAction::triggered, this, [this, copy] { CopyToClipboard(copy); });
    QAction* all = menu_->addAction(QStringLiteral("Select All"));
    all->setObjectName(QStringLiteral("SelectAll"));
    connect(all, &QAction::triggered, this, [this, all] { SelectAll(all); });
    // With this policy a right click arrives as a signal. Its position is relative to the
    // viewport, so the viewport does the mapping to the screen.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { menu_->popup(viewport()->mapToGlobal(pos)); });
}

// Deleting an action also removes it from the menu, so the list shrinks on each pass and the loop
// ends.
TFormattedStringGrid::~TFormattedStringGrid() {
    while (!menu_->actions().isEmpty())
        delete menu_->actions().first();
}

// At least one column remains, so a count of 0 gives 1; SetRowCount does the same for rows.
void TFormattedStringGrid::SetColCount(int n) {
    setColumnCount(std::max(n, 1));
}
void TFormattedStringGrid::SetRowCount(int n) {
    setRowCount(std::max(n, 1));
}

// No cell changes, but the delegate reads this number while painting, so a repaint is needed to
// show it.
void TFormattedStringGrid::SetFixedRows(int n) {
    fixedRows_ = std::max(n, 0);
    viewport()->update();
}

void TFormattedStringGrid::SetFixedCols(int n) {
    fixedCols_ = std::max(n, 0);
    viewport()->update();
}

int TFormattedStringGrid::DefaultColWidth() const {
    return horizontalHeader()->defaultSectionSize();
}

// The default serves columns added later. The loop sets the present ones, including those that
// were given a width of their own.
void TFormattedStringGrid::SetDefaultColWidth(int w) {
    horizontalHeader()->setDefaultSectionSize(w);
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, w);
}

int TFormattedStringGrid::DefaultRowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

void TFormattedStringGrid::SetDefaultRowHeight(int h) {
    verticalHeader()->setDefaultSectionSize(h);
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, h);
}

// QTableWidget takes the row first, so the arguments swap places here. A cell never written has no
// item and reads as an empty text.
QString TFormattedStringGrid::Cell(int col, int row) const {
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

void TFormattedStringGrid::SetCell(int col, int row, const QString& text) {
    if (QTableWidgetItem* it = item(row, col))
        it->setText(text);
    else
        setItem(row, col, new QTableWidgetItem(text));
}

// Gives left, top, right and bottom. Without exactly one selected range it falls back to the
// current cell, and with no current cell, where Qt reports -1, to column 0 and row 0.
slidebank::GridRect TFormattedStringGrid::Selection() const {
    const auto ranges = selectedRanges();
    if (ranges.size() == 1) {
        const auto& r = ranges.front();
        return {r.leftColumn(), r.topRow(), r.rightColumn(), r.bottomRow()};
    }
    const int col = std::max(currentColumn(), 0);
    const int row = std::max(currentRow(), 0);
    return {col, row, col, row};
}

void TFormattedStringGrid::SetSelection(const slidebank::GridRect& r) {
    clearSelection();
    // NoUpdate moves the current cell without selecting it, leaving the selection to the next
    // call.
    setCurrentCell(r.top, r.left, QItemSelectionModel::NoUpdate);
    setRangeSelected(QTableWidgetSelectionRange(r.top, r.left, r.bottom, r.right), true);
}

// Counts the rows below the headings that fit completely, as if scrolled to the top. With a height
// of 100, rows of 24 and one heading, the running sum is 48, 72, 96 and then 120, so the answer is
// 3. It cannot exceed the rows present, which is why TBufferedStringGrid grows the client before
// asking.
int TFormattedStringGrid::VisibleRowCount() const {
    const int height = viewport()->height();
    int y = 0;
    for (int r = 0; r < std::min(fixedRows_, rowCount()); ++r)
        y += rowHeight(r);
    int count = 0;
    for (int r = fixedRows_; r < rowCount(); ++r) {
        y += rowHeight(r);
        if (y > height)
            break;
        ++count;
    }
    return count;
}

// A negative column means all of them. Each text is measured in the grid's own font, so a
// different font used in OnDrawCell is not taken into account.
void TFormattedStringGrid::FormatCellWidth(int col) {
    const QFontMetrics metrics(font());
    const int first = col < 0 ? 0 : col;
    const int last = col < 0 ? columnCount() - 1 : col;
    for (int c = first; c <= last; ++c)
        setColumnWidth(c, slidebank::FittedExtent(rowCount(), [&](int r) {
                           return metrics.horizontalAdvance(Cell(c, r));
                       }));
}

void TFormattedStringGrid::FormatCellHeight(int row) {
    const QFontMetrics metrics(font());
    const int first = row < 0 ? 0 : row;
    const int last = row < 0 ? rowCount() - 1 : row;
    // The callback ignores its column because the height of a line depends on the font alone.
    for (int r = first; r <= last; ++r)
        setRowHeight(r,
                     slidebank::FittedExtent(columnCount(), [&](int) { return metrics.height(); }));
}

int TFormattedStringGrid::getTotalColumnWidth() const {
    std::vector<int> widths;
    for (int c = 0; c < columnCount(); ++c)
        widths.push_back(columnWidth(c));
    return slidebank::TotalColumnWidth(widths, GridLineWidth());
}

void TFormattedStringGrid::PadColumns() {
    std::vector<int> widths;
    for (int c = 0; c < columnCount(); ++c)
        widths.push_back(columnWidth(c));
    // Changes the vector in place, so the loop below has to write the widths back to the table.
    // The target comes from the whole widget's width, not the viewport's.
    slidebank::PadColumnWidths(widths, width() - 3, GridLineWidth());
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, widths[std::size_t(c)]);
}

// Fitting sets every column width anew, so padding has to follow it or would be lost.
void TFormattedStringGrid::FitColumns() {
    FormatCellWidth(-1);
    PadColumns();
}

// Empties the texts, headings included, but keeps the items and the grid's size. Cells without an
// item already read as empty.
void TFormattedStringGrid::Clear() {
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* it = item(r, c))
                it->setText(QString());
}

void TFormattedStringGrid::CopyDataToClipboard() {
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard)
        return;
    // The text is built from the whole grid's dimensions together with the selected rectangle,
    // with cells read through Cell, so unwritten ones arrive as empty strings.
    const std::string text =
        slidebank::GridClipboardText([this](int c, int r) { return Cell(c, r).toStdString(); },
                                     columnCount(), rowCount(), Selection());
    clipboard->setText(QString::fromStdString(text));
}

// Covers the heading cells too: a grid of 5 by 5 gives the rectangle 0, 0, 4, 4.
void TFormattedStringGrid::SelectAllData() {
    SetSelection({0, 0, columnCount() - 1, rowCount() - 1});
}

// The menu passes its action, which is not used; SelectAll ignores its argument in the same way.
void TFormattedStringGrid::CopyToClipboard(QObject*) {
    CopyDataToClipboard();
}

void TFormattedStringGrid::SelectAll(QObject*) {
    SelectAllData();
}
