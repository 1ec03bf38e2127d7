/*
 * Shows a long table through a short one: buffer_ holds the texts, and the client grid holds the
 * heading rows plus the rows that fit. Cell reads and writes go to the buffer, and UpdateGUI
 * copies the window chosen by the scroll bar into the client. Moving the bar calls
 * DataRangeChange, which refills the client; resizing the viewport calls ResizeGrid, which
 * measures the fit again and then refills. Drawing runs the other way, from the client through
 * DrawCell to OnDrawCell.
 */
#include "forms/TBufferedStringGrid.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>

#include <utility>

TBufferedStringGrid::TBufferedStringGrid(QWidget* owner) : QWidget(owner) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    client_ = new TFormattedStringGrid(this);
    client_->SetRowCount(1);
    client_->SetColCount(1);
    client_->SetFixedRows(0);
    client_->SetFixedCols(0);
    // The client's own bar would scroll only the few rows it holds; scrollBar_ moves through the
    // buffer instead.
    client_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    client_->OnDrawCell = [this](TFormattedStringGrid* sender, int col, int row, const QRect& rect,
                                 QPainter* painter,
                                 bool fixed) { DrawCell(sender, col, row, rect, painter, fixed); };
    layout->addWidget(client_, 1);
    client_->viewport()->installEventFilter(this);

    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setSingleStep(1);
    scrollBar_->setPageStep(10);
    connect(scrollBar_, &QScrollBar::valueChanged, this, &TBufferedStringGrid::DataRangeChange);
    layout->addWidget(scrollBar_);
}

// Each pointer is cleared before its object is deleted, so an event arriving during the teardown
// finds IsInitialised() false and is ignored.
TBufferedStringGrid::~TBufferedStringGrid() {
    delete std::exchange(client_, nullptr);
    delete std::exchange(scrollBar_, nullptr);
}

int TBufferedStringGrid::RowCount() const {
    return IsInitialised() ? buffer_.GetRowCount() : 0;
}

// An unchanged count returns early unless ResizeGrid has set forced_. The count is read back from
// the buffer after setting, and that value drives the client and the scroll range.
void TBufferedStringGrid::SetRowCount(int n) {
    if (!IsInitialised() || (!forced_ && n == buffer_.GetRowCount()))
        return;
    forced_ = false;
    buffer_.SetRowCount(n);
    const int rows = buffer_.GetRowCount();
    if (!sized_) {
        // Grow the client to every row so that it can measure what fits, then
        // cut it back; sizing ends once two measurements agree.
        client_->SetRowCount(rows);
        const int fit = GetVisibleRowCount() + client_->FixedRows();
        if (rows > fit)
            client_->SetRowCount(fit);
        // lastVisible_ starts at -1, so the first measurement cannot end the sizing.
        if (fit == lastVisible_)
            sized_ = true;
        lastVisible_ = fit;
    }
    const int fit = GetVisibleRowCount() + client_->FixedRows();
    scrollBar_->setPageStep(fit);
    scrollBar_->setMinimum(1);
    // With 100 rows, one of them a heading, and room for 10, the maximum is 91: the window then
    // shows buffer rows 91 to 99 under the heading.
    scrollBar_->setMaximum(rows > fit ? rows - fit + 1 : 1);
}

int TBufferedStringGrid::ColCount() const {
    return IsInitialised() ? buffer_.GetColCount() : 0;
}

void TBufferedStringGrid::SetColCount(int n) {
    if (!IsInitialised())
        return;
    // The clamped number goes to buffer and client alike, so their column counts agree.
    n = std::clamp(n, 1, TMemoryGrid::kColumns);
    buffer_.SetColCount(n);
    client_->SetColCount(n);
}

int TBufferedStringGrid::FixedRows() const {
    return IsInitialised() ? client_->FixedRows() : 0;
}
void TBufferedStringGrid::SetFixedRows(int n) {
    if (IsInitialised())
        client_->SetFixedRows(n);
}
int TBufferedStringGrid::FixedCols() const {
    return IsInitialised() ? client_->FixedCols() : 0;
}
void TBufferedStringGrid::SetFixedCols(int n) {
    if (IsInitialised())
        client_->SetFixedCols(n);
}
int TBufferedStringGrid::DefaultColWidth() const {
    return IsInitialised() ? client_->DefaultColWidth() : 1;
}
void TBufferedStringGrid::SetDefaultColWidth(int w) {
    if (IsInitialised())
        client_->SetDefaultColWidth(w);
}
int TBufferedStringGrid::DefaultRowHeight() const {
    return IsInitialised() ? client_->DefaultRowHeight() : 1;
}
void TBufferedStringGrid::SetDefaultRowHeight(int h) {
    if (IsInitialised())
        client_->SetDefaultRowHeight(h);
}
int TBufferedStringGrid::ColWidth(int col) const {
    return IsInitialised() ? client_->ColWidth(col) : 1;
}
void TBufferedStringGrid::SetColWidth(int col, int w) {
    if (IsInitialised())
        client_->SetColWidth(col, w);
}
int TBufferedStringGrid::RowHeight(int row) const {
    return IsInitialised() ? client_->RowHeight(row) : 1;
}
void TBufferedStringGrid::SetRowHeight(int row, int h) {
    if (IsInitialised())
        client_->SetRowHeight(row, h);
}

QString TBufferedStringGrid::Cell(int col, int row) {
    return IsInitialised() ? buffer_.GetCell(col, row) : QString();
}

void TBufferedStringGrid::SetCell(int col, int row, const QString& text) {
    // GetCell hands back a reference, so this assignment changes the text stored in the buffer.
    if (IsInitialised())
        buffer_.GetCell(col, row) = text;
}

// Passing -1 fits every column, after a refill so that current texts are measured. Only rows
// loaded in the client count; a longer text elsewhere in the buffer does not widen the column.
void TBufferedStringGrid::FormatCellWidth(int col) {
    if (!IsInitialised())
        return;
    if (col == -1)
        ResizeGrid();
    client_->FormatCellWidth(col);
}

// The row is a client row, not a buffer row, because it is passed on unchanged.
void TBufferedStringGrid::FormatCellHeight(int row) {
    if (!IsInitialised())
        return;
    if (row == -1)
        ResizeGrid();
    client_->FormatCellHeight(row);
}

void TBufferedStringGrid::CopyDataToClipboard() {
    if (IsInitialised())
        client_->CopyDataToClipboard();
}

void TBufferedStringGrid::SelectAllData() {
    if (IsInitialised())
        client_->SelectAllData();
}

// The row is a client row here too. The next refill overwrites the value if it covers that cell.
void TBufferedStringGrid::UpdateGUI(int col, int row, const QString& value) {
    if (IsInitialised())
        client_->SetCell(col, row, value);
}

void TBufferedStringGrid::UpdateGUI(int first) {
    if (!IsInitialised())
        return;
    const int cols = std::min(buffer_.GetColCount(), TMemoryGrid::kColumns);
    const int rows = buffer_.GetRowCount();
    const int visible = GetVisibleRowCount();
    const int fixed = client_->FixedRows();
    const int end = first + visible < rows ? first + visible : rows;
    // Pulls the window back so that it ends on the last row: with 100 rows and 9 visible, a first
    // of 95 becomes 91.
    if (first + visible > end)
        first = end - visible;
    // In a short table the step above can go below the headings, even negative, so the window
    // starts right after them at the earliest.
    if (first < fixed)
        first = fixed;
    // A changed value comes back here through DataRangeChange. That inner call sets a value the
    // bar already has, which emits no signal, so the recursion ends.
    scrollBar_->setValue(first);
    for (int r = 0; r < fixed; ++r)
        for (int c = 0; c < cols; ++c)
            client_->SetCell(c, r, buffer_.GetCell(c, r));
    int shown = fixed;
    for (int b = first; b < end; ++b, ++shown)
        for (int c = 0; c < cols; ++c)
            client_->SetCell(c, shown, buffer_.GetCell(c, b));
}

void TBufferedStringGrid::UpdateGUI() {
    if (IsInitialised())
        UpdateGUI(scrollBar_->value());
}

int TBufferedStringGrid::GetVisibleRowCount() const {
    return IsInitialised() ? client_->VisibleRowCount() : 1;
}

bool TBufferedStringGrid::eventFilter(QObject* watched, QEvent* event) {
    if (IsInitialised() && watched == client_->viewport() && event->type() == QEvent::Resize)
        ResizeGrid();
    return QWidget::eventFilter(watched, event);
}

void TBufferedStringGrid::DataRangeChange(int position) {
    UpdateGUI(position);
}

// Heading rows keep their number and the others are shifted by the scroll position: with one
// heading and the bar at 91, client row 1 is buffer row 91.
void TBufferedStringGrid::DrawCell(TFormattedStringGrid* sender, int col, int row,
                                   const QRect& rect, QPainter* painter, bool fixed) {
    if (!OnDrawCell)
        return;
    const int fixedRows = client_->FixedRows();
    const int bufferRow = row < fixedRows ? row : row + scrollBar_->value() - fixedRows;
    OnDrawCell(sender, col, bufferRow, rect, painter, fixed);
}

// Clearing sized_ makes SetRowCount measure again, and forced_ gets it past the check for an
// unchanged count. The refill comes second because it needs the new fit and scroll range.
// resizing_ blocks re-entry when these changes resize the viewport again.
void TBufferedStringGrid::ResizeGrid() {
    if (!IsInitialised() || resizing_)
        return;
    resizing_ = true;
    sized_ = false;
    forced_ = true;
    SetRowCount(RowCount());
    UpdateGUI();
    resizing_ = false;
}
