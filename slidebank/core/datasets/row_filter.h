// The dataset row filter: the rows of a measurement table that belong to a
// dataset and are not marked to be ignored, as an SQL condition with bound
// values built by the engine layer's row filter.
#pragma once

#include "core/datasets/bound_sql.h"

#include <optional>
#include <string>
#include <vector>

namespace slidebank {

// The deleted-flag field of a measurement table: IGNORE_RECORD when the
// table has it, else Deleted_Record, else none (empty); spelled as the table
// spells it.
std::string IgnoreField(const std::vector<std::string>& tableFields);

// The condition (for a WHERE clause) that keeps the rows whose dataset field
// holds one of the values and whose deleted flag, when the table has one, is
// not "X":
//   ("IGNORE_RECORD" <> 'X' OR "IGNORE_RECORD" IS NULL) AND "Slide" IN (?, ?)
// with the values bound in list order. No values at all (nothing given)
// means every row: the condition is empty. An empty list selects no row.
// Throws DatasetError when the table has no field named datasetField.
BoundSql BuildDatasetRowFilter(const std::vector<std::string>& tableFields,
                               const std::string& datasetField,
                               const std::optional<std::vector<std::string>>& values);

} // namespace slidebank
