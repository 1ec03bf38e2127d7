// Prints a table of texts over as many pages as it needs, down and across.
// Each page carries the title, its band and column-group label, who printed
// it and when.
#pragma once

#include <QDateTime>
#include <QString>
#include <string>
#include <vector>

#include "core/gridprint/grid_columns.h"

class QPrinter;

class TextGridPrinter {
public:
    TextGridPrinter() = default;

    // Deletes all columns, then makes one empty column per title.
    void SetColumnTitles(const std::vector<std::string>& titles);
    // One record, as the fields of a table positioned on it.
    void AddRecord(const std::vector<slidebank::NamedValue>& fields);
    // Prints every page on `printer` (a print job is started and ended even
    // when there are no rows), then empties the column list.
    void Print(QPrinter& printer, const QString& title, const QString& user, const QDateTime& time);

    const slidebank::GridDataColumns& columns() const { return columns_; }

private:
    slidebank::GridDataColumns columns_;
};
