// A grid that shows a window of rows from a large in-memory table of texts:
// its client grid holds only the rows that fit on screen, the scroll bar on
// its right picks the first row shown, and the buffer holds every row.
//
// Cells written through Cells/SetCell reach the screen at the next
// UpdateGUI. Row numbers given to OnDrawCell are buffer rows.
#pragma once

#include "forms/TFormattedStringGrid.h"
#include "forms/TMemoryGrid.h"

#include <QWidget>

class QScrollBar;

class TBufferedStringGrid : public QWidget {
    Q_OBJECT
public:
    explicit TBufferedStringGrid(QWidget* owner = nullptr);
    ~TBufferedStringGrid() override;

    bool IsInitialised() const { return client_ && scrollBar_; }

    int RowCount() const;
    void SetRowCount(int n);
    int ColCount() const;
    // At most the buffer's 255 columns.
    void SetColCount(int n);
    int FixedRows() const;
    void SetFixedRows(int n);
    int FixedCols() const;
    void SetFixedCols(int n);
    int DefaultColWidth() const;
    void SetDefaultColWidth(int w);
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int h);
    int ColWidth(int col) const;
    void SetColWidth(int col, int w);
    int RowHeight(int row) const;
    void SetRowHeight(int row, int h);

    QString Cell(int col, int row);
    void SetCell(int col, int row, const QString& text);

    void FormatCellWidth(int col);
    void FormatCellHeight(int row);
    void CopyDataToClipboard();
    void SelectAllData();

    // Writes straight into the client's cell, not into the buffer.
    void UpdateGUI(int col, int row, const QString& value);
    // Refills the client from buffer row `first` on.
    void UpdateGUI(int first);
    void UpdateGUI();

    int GetVisibleRowCount() const;

    TFormattedStringGrid* Client() const { return client_; }
    QScrollBar* ScrollBar() const { return scrollBar_; }

    TFormattedStringGrid::DrawCellEvent OnDrawCell;

protected:
    // The client's viewport has its new size only once its own resize has
    // been handled, so the fit is measured then.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DataRangeChange(int position);
    void DrawCell(TFormattedStringGrid* sender, int col, int row, const QRect& rect,
                  QPainter* painter, bool fixed);
    void ResizeGrid();

    TMemoryGrid buffer_;
    TFormattedStringGrid* client_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    bool sized_ = false;
    int lastVisible_ = -1;
    bool forced_ = false;
    bool resizing_ = false;
};
