/*
 * Turns a dataset choice into an SQL condition with bound values, looking up the real field names
 * first and joining the tests through the engine's row filter.
 */
#include "core/datasets/row_filter.h"

namespace slidebank {

std::string IgnoreField(const std::vector<std::string>& tableFields) {
    std::string f = FindField(tableFields, "IGNORE_RECORD");
    return f.empty() ? FindField(tableFields, "Deleted_Record") : f;
}

BoundSql BuildDatasetRowFilter(const std::vector<std::string>& tableFields,
                               const std::string& datasetField,
                               const std::optional<std::vector<std::string>>& values) {
    // Returns before the field check, so an unknown datasetField throws only when values are
    // given, and deleted rows are not filtered out here.
    if (!values)
        return {};
    const std::string field = FindField(tableFields, datasetField);
    if (datasetField.empty() || field.empty())
        throw DatasetError("Field '" + datasetField + "' not found");

    db::RowFilter filter =
        db::RowFilter::In(field, std::vector<Variant>(values->begin(), values->end()));
    if (const std::string ignore = IgnoreField(tableFields); !ignore.empty())
        filter = db::RowFilter::NotMarked(ignore).And(filter);
    return filter.Bound();
}

} // namespace slidebank
