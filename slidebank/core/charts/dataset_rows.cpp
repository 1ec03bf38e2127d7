/*
 * Reads the rows that charts draw. NarrowToDataset comes first and gathers the fields, filter and
 * sort key into a DatasetRows; ParameterValues and BarRows then query with it, so both see the
 * same rows in the same order. PrintHeaderStudy stands apart and reads the setup table.
 */
#include "core/charts/dataset_rows.h"

#include "core/datasets/record_fields.h"
#include "core/datasets/row_filter.h"

#include <cmath>
#include <limits>

namespace slidebank {

namespace {

// Checks the name against the fields already collected, so an unknown one is refused before any
// query runs, and returns the table's own spelling for the SQL.
std::string RequireField(const DatasetRows& rows, const std::string& name) {
    std::string field = FindField(rows.fields, name);
    if (field.empty())
        throw DatasetError("Table " + rows.table + " has no field " + name);
    return field;
}

// Text is not parsed, so a stored "12" counts as no number.
std::optional<double> NumberOf(const Variant& v) {
    if (v.is<double>())
        return v.get<double>();
    if (v.is<std::int64_t>())
        return double(v.get<std::int64_t>());
    if (v.is<bool>())
        return v.get<bool>() ? 1.0 : 0.0;
    return std::nullopt;
}

} // namespace

DatasetRows NarrowToDataset(const ChartDatabase& db, const std::string& table,
                            const std::string& datasetField,
                            const std::optional<std::vector<std::string>>& values) {
    DatasetRows rows;
    rows.table = table;
    rows.fields = db.fieldNames(table);
    rows.filter = BuildDatasetRowFilter(rows.fields, datasetField, values);
    rows.orderBy = KeyField(rows.fields);
    return rows;
}

std::vector<double> ParameterValues(const ChartDatabase& db, const DatasetRows& rows,
                                    const std::string& parameter) {
    const std::string field = RequireField(rows, parameter);
    std::vector<double> out;
    // A row without a number is kept as NaN, not dropped, so the result has one entry per row.
    for (const auto& row : db.rows(SelectRows(rows.table, {field}, rows.filter, rows.orderBy)))
        out.push_back(NumberOf(row.at(0)).value_or(std::numeric_limits<double>::quiet_NaN()));
    return out;
}

std::vector<BarRow> BarRows(const ChartDatabase& db, const DatasetRows& rows,
                            const std::string& parameter, const std::string& labelField,
                            char decimalSeparator) {
    const std::string field = RequireField(rows, parameter);
    const std::string label = RequireField(rows, labelField);
    std::vector<BarRow> out;
    // The label is selected first, so column 0 is the label and column 1 the height; the field
    // list and these indexes must change together.
    for (const auto& row :
         db.rows(SelectRows(rows.table, {label, field}, rows.filter, rows.orderBy)))
        out.push_back({VariantToText(row.at(0), decimalSeparator), NumberOf(row.at(1))});
    return out;
}

std::optional<std::string> PrintHeaderStudy(const ChartDatabase& db,
                                            const std::string& currentSetupTable,
                                            char decimalSeparator) {
    const std::string table = db.hasTable("SETUP") ? std::string("SETUP") : currentSetupTable;
    if (table.empty() || !db.hasTable(table))
        return std::nullopt;
    const std::string field = FindField(db.fieldNames(table), "STUDY_ID");
    if (field.empty())
        return std::nullopt;
    // No filter and no sort key are given, so the first record is the one the engine returns
    // first.
    BoundSql first = SelectRows(table, {field}, {}, "");
    first.text += " LIMIT 1";
    const auto found = db.rows(first);
    if (found.empty())
        return std::nullopt;
    // A record whose study is null still gets here and is turned into text; only a missing record
    // gives nothing.
    return VariantToText(found.front().at(0), decimalSeparator);
}

} // namespace slidebank
