// A string grid that sizes its columns (or rows) to their widest (tallest)
// text, can stretch its columns to fill its width, and copies its contents
// to the clipboard as tab-separated text from its own popup menu.
//
// Cells are addressed (column, row). Fixed rows and columns are drawn as
// headings; there are no separate header views.
#pragma once

#include "core/grid/grid_clipboard_text.h"

#include <QTableWidget>

#include <functional>

class QMenu;
class QPainter;

class TFormattedStringGrid : public QTableWidget {
    Q_OBJECT
public:
    // Called after a cell has been drawn, with the grid, the cell and its
    // rectangle; `fixed` marks a heading cell.
    using DrawCellEvent = std::function<void(TFormattedStringGrid* sender, int col, int row,
                                             const QRect& rect, QPainter* painter, bool fixed)>;

    explicit TFormattedStringGrid(QWidget* owner = nullptr);
    ~TFormattedStringGrid() override;

    QMenu* GetMenu() const { return menu_; }

    int ColCount() const { return columnCount(); }
    void SetColCount(int n);
    int RowCount() const { return rowCount(); }
    void SetRowCount(int n);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int n);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int n);
    int DefaultColWidth() const;
    void SetDefaultColWidth(int w);
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int h);
    int ColWidth(int col) const { return columnWidth(col); }
    void SetColWidth(int col, int w) { setColumnWidth(col, w); }
    int RowHeight(int row) const { return rowHeight(row); }
    void SetRowHeight(int row, int h) { setRowHeight(row, h); }
    int GridLineWidth() const { return 1; }

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);

    // The selected block; the current cell when nothing larger is selected.
    slidebank::GridRect Selection() const;
    void SetSelection(const slidebank::GridRect& rect);

    // Rows wholly visible below the fixed rows, counting only rows that exist.
    int VisibleRowCount() const;

    // Each chosen column's width = its widest text + 10 (-1: every column).
    void FormatCellWidth(int col);
    // Each chosen row's height = its tallest text + 10 (-1: every row).
    void FormatCellHeight(int row);
    // All column widths plus one grid line around and between each.
    int getTotalColumnWidth() const;
    // Stretches the columns to fill the grid's width (never narrows them).
    void PadColumns();
    void FitColumns();
    void Clear();
    void CopyDataToClipboard();
    void SelectAllData();

    DrawCellEvent OnDrawCell;

public slots:
    void CopyToClipboard(QObject* sender = nullptr);
    void SelectAll(QObject* sender = nullptr);

private:
    QMenu* menu_ = nullptr;
    int fixedRows_ = 1;
    int fixedCols_ = 1;
};
