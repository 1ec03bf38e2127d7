// The row buffer of TBufferedStringGrid: rows of 255 text cells, grown on
// demand.
#pragma once

#include <QString>

#include <vector>

class TMemoryGrid {
public:
    static constexpr int kColumns = 255;

    TMemoryGrid();

    int GetRowCount() const { return int(rows_.size()); }
    int GetColCount() const { return colCount_; }
    // Removes rows from the end or adds empty ones; never fewer than one.
    int SetRowCount(int n);
    // Only records the count; rows always hold kColumns cells.
    int SetColCount(int n);
    void AddRow();
    // Drops the last row while more than one is held.
    void RemoveRow();
    // The cell, to read or assign; a row at or past the end grows the buffer
    // to hold it. Throws std::out_of_range for a column outside 0 to 254 or a
    // negative row.
    QString& GetCell(int column, int row);

private:
    int colCount_ = 1;
    // Each row keeps only the cells up to the last one touched; the others
    // are empty.
    std::vector<std::vector<QString>> rows_;
};
