#include "core/datasets/row_filter.h"

#include "core/db/row_filter.h"

namespace slidebank {

std::string IgnoreField(const std::vector<std::string>& tableFields) {
    std::string f = FindField(tableFields, "IGNORE_RECORD");
    return f.empty() ? FindField(tableFields, "Deleted_Record") : f;
}

BoundSql BuildDatasetRowFilter(const std::vector<std::string>& tableFields,
                               const std::string& datasetField,
                               const std::optional<std::vector<std::string>>& values) {
    if (!values)
        return {};
    const std::string field = FindField(tableFields, datasetField);
    if (datasetField.empty() || field.empty())
        throw DatasetError("Field '" + datasetField + "' not found");

    BoundSql out;
    const std::string ignore = IgnoreField(tableFields);
    if (!ignore.empty()) {
        const std::string f = QuoteIdentifier(ignore);
        out.text = "(" + f + " <> 'X' OR " + f + " IS NULL) AND ";
    }
    out.text += db::InListCondition(field, values->size());
    out.values.assign(values->begin(), values->end());
    return out;
}

BoundSql SelectRows(const std::string& table, const std::vector<std::string>& columns,
                    const BoundSql& condition, const std::string& orderBy) {
    BoundSql out;
    out.text = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i)
        out.text += (i ? ", " : "") + QuoteIdentifier(columns[i]);
    out.text += " FROM " + QuoteIdentifier(table);
    if (!condition.empty()) {
        out.text += " WHERE " + condition.text;
        out.values = condition.values;
    }
    out.text += " ORDER BY " + (orderBy.empty() ? std::string("rowid") : QuoteIdentifier(orderBy));
    return out;
}

} // namespace slidebank
