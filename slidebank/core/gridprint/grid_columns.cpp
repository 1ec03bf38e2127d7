/*
 * Fills the printable columns, matching each record's fields to the column titles set beforehand
 * by exact text.
 */
#include "core/gridprint/grid_columns.h"

namespace slidebank {

void setColumnTitles(GridDataColumns& columns, const std::vector<std::string>& titles) {
    columns.clear();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        GridDataColumn column;
        column.title = titles[i];
        column.index = std::int32_t(i);
        columns.push_back(std::move(column));
    }
}

void addRecord(GridDataColumns& columns, const std::vector<NamedValue>& record) {
    for (auto& column : columns) {
        for (const auto& [name, value] : record) {
            if (name == column.title) {
                column.values.push_back(VariantToText(value));
                // The first field of that name wins; without the stop a repeated name would add
                // two values for one record.
                break;
            }
        }
    }
}

} // namespace slidebank
