/*
 * Keeps the buffer's rows as vectors that grow on demand: GetCell first lengthens the row list,
 * then the one row it touches.
 */
#include "forms/TMemoryGrid.h"

#include <stdexcept>
#include <string>

TMemoryGrid::TMemoryGrid() : rows_(1) {}

int TMemoryGrid::SetRowCount(int n) {
    // The second test ends the loop for n below 1, where RemoveRow would keep the last row.
    while (GetRowCount() > n && GetRowCount() > 1)
        RemoveRow();
    while (GetRowCount() < n)
        AddRow();
    return GetRowCount();
}

int TMemoryGrid::SetColCount(int n) {
    colCount_ = n;
    return n;
}

void TMemoryGrid::AddRow() {
    rows_.emplace_back();
}

void TMemoryGrid::RemoveRow() {
    if (rows_.size() > 1)
        rows_.pop_back();
}

QString& TMemoryGrid::GetCell(int column, int row) {
    if (column < 0 || column >= kColumns || row < 0)
        throw std::out_of_range("memory grid cell (" + std::to_string(column) + ", " +
                                std::to_string(row) + ") is outside the buffer");
    if (row >= GetRowCount())
        SetRowCount(row + 1);
    auto& cells = rows_[std::size_t(row)];
    // Resizing moves this row's cells, so references from earlier GetCell calls may dangle.
    if (std::size_t(column) >= cells.size())
        cells.resize(std::size_t(column) + 1);
    return cells[std::size_t(column)];
}
