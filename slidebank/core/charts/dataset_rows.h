// The rows of one dataset of a measurement table as the chart views draw
// them: the dataset row filter with bound values, every read ordered by the
// record key so that bars stand in the same order on every redraw, and the
// study named on the printouts.
#pragma once

#include "core/charts/chart_database.h"

#include <optional>
#include <string>
#include <vector>

namespace slidebank {

// A measurement table narrowed to one dataset.
struct DatasetRows {
    std::string table;
    std::vector<std::string> fields; // as the table spells them
    BoundSql filter;                 // empty: every row
    std::string orderBy;             // the key field, or empty for table order
};

// The table's fields and the row filter of the dataset: the rows whose
// datasetField holds one of the values (all rows when no values are given)
// and that are not marked to be ignored. Throws DatasetError when the table
// lacks datasetField while values are given.
DatasetRows NarrowToDataset(const ChartDatabase& db, const std::string& table,
                            const std::string& datasetField,
                            const std::optional<std::vector<std::string>>& values);

// The parameter's values, one per row in key order; a null value (a missing
// measurement) or one that is no number is NaN, which the histogram leaves
// uncounted. Throws DatasetError when the table has no such field.
std::vector<double> ParameterValues(const ChartDatabase& db, const DatasetRows& rows,
                                    const std::string& parameter);

// One bar: the label under it and its height, empty for a missing value.
struct BarRow {
    std::string label;
    std::optional<double> value;
    friend bool operator==(const BarRow&, const BarRow&) = default;
};

// One bar per row in key order, labelled with the text of labelField.
// Throws DatasetError when the table has no parameter or label field.
std::vector<BarRow> BarRows(const ChartDatabase& db, const DatasetRows& rows,
                            const std::string& parameter, const std::string& labelField,
                            char decimalSeparator = '.');

// The study a chart printout names: the STUDY_ID field (any letter case) of
// the first record of the setup table, which is the table named exactly
// "SETUP", else the one named currentSetupTable. Nothing when there is no
// such table, record or field.
std::optional<std::string> PrintHeaderStudy(const ChartDatabase& db,
                                            const std::string& currentSetupTable,
                                            char decimalSeparator = '.');

} // namespace slidebank
