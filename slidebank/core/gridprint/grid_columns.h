// The columns of a table to be printed, filled record by record.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/gridprint/grid_layout.h"
#include "core/value/variant.h"

namespace slidebank {

// One field of a record: its name and value.
using NamedValue = std::pair<std::string, Variant>;

// Replaces all columns by one empty column per title, in list order.
void setColumnTitles(GridDataColumns& columns, const std::vector<std::string>& titles);

// Appends one text to each column whose title names a field of the record;
// a column whose title names no field gets nothing for this record.
// Date-times print as "yyyy-mm-dd HH:NN:SS", nulls as empty text.
void addRecord(GridDataColumns& columns, const std::vector<NamedValue>& record);

} // namespace slidebank
