/*
 * Searches one dataset at a time: its rows are narrowed and selected, their numeric values
 * collected, limits computed from those values, and the same values then tested against the
 * limits. Results build up in dataset order, and the dataset field returned by each filter lookup
 * feeds the next one.
 */
#include "core/records/outlier_search.h"

#include "core/charts/dataset_rows.h"
#include "core/datasets/record_fields.h"
#include "core/datasets/row_filter.h"

#include <cmath>

namespace slidebank::records {

OutlierLimits ComputeLimits(const std::vector<double>& values, int multiplier) {
    OutlierLimits l;
    l.count = values.size();
    // Without values the limits stay all zero, and the division by the count below is never
    // reached.
    if (values.empty())
        return l;
    double sum = 0;
    for (double v : values)
        sum += v;
    l.mean = sum / double(values.size());
    if (values.size() >= 2) {
        // Two passes: the one-pass form can go negative through rounding.
        double squares = 0;
        for (double v : values)
            squares += (v - l.mean) * (v - l.mean);
        // Divides by n, not n - 1. The values 2, 4, 4, 4, 5, 5, 7, 9 have mean 5 and squares 32,
        // so sd is 2; with multiplier 2 the limits are 1 and 9, and the 9 itself is no outlier.
        l.sd = std::sqrt(squares / double(values.size()));
        if (!std::isfinite(l.sd))
            l.sd = 0;
    }
    l.upper = multiplier * l.sd + l.mean;
    l.lower = l.mean - multiplier * l.sd;
    return l;
}

OutlierResult FindOutliers(const ChartDatabase& db, const OutlierRequest& request) {
    OutlierResult result;
    result.datasetField = request.datasetField;
    const auto tableFields = db.fieldNames(request.dataTable);
    result.keyField = KeyField(tableFields);
    const std::string parameter = FindField(tableFields, request.parameter);
    for (std::size_t d = 0; d < request.datasets.size(); ++d) {
        const DatasetFilterValues found =
            GetDatasetFilterValues(db, request.datasets[d], result.datasetField, request.dataTable);
        result.datasetField = found.fieldName;
        // Tested after the filter lookup, so a dataset refusal is still raised when the parameter
        // is absent. The empty limits keep limits[d] in step with datasets[d].
        if (parameter.empty() || result.keyField.empty()) {
            result.limits.push_back({});
            continue;
        }
        const DatasetRows rows =
            NarrowToDataset(db, request.dataTable, found.fieldName, found.values);
        BoundSql select = SelectRows(rows.table, {result.keyField, parameter}, rows.filter, "");
        std::vector<std::int64_t> keys;
        std::vector<double> values;
        for (const auto& row : db.rows(select)) {
            const Variant& v = row.at(1);
            double x;
            if (v.is<double>())
                x = v.get<double>();
            else if (v.is<std::int64_t>())
                x = double(v.get<std::int64_t>());
            else
                continue; // a missing measurement is missing, not 0
            // A row skipped here or above enters neither vector, so keys[i] always belongs to
            // values[i].
            if (!row.at(0).is<std::int64_t>())
                continue;
            keys.push_back(row.at(0).get<std::int64_t>());
            values.push_back(x);
        }
        // The limits include the outliers' own values; there is no second round after they are
        // found.
        const OutlierLimits limits = ComputeLimits(values, request.multiplier);
        result.limits.push_back(limits);
        for (std::size_t i = 0; i < values.size(); ++i)
            if (IsOutlier(values[i], limits))
                result.cells.push_back({keys[i], values[i], d});
    }
    return result;
}

std::string OutlierCaption(const std::string& parameter, int multiplier,
                           const std::string& fileName, const std::vector<std::string>& datasets) {
    std::string caption =
        parameter + " Outliers (" + std::to_string(multiplier) + " SDs) : " + fileName;
    for (const auto& d : datasets)
        caption += ";" + d;
    return caption;
}

} // namespace slidebank::records
