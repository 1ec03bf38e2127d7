// The outlier search: the cells of each chosen dataset whose value of one
// parameter lies strictly outside the dataset's mean plus or minus n
// population standard deviations. Each dataset is judged against its own
// values; cells marked excluded and cells without a value take no part.
#pragma once

#include "core/charts/chart_database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace slidebank::records {

struct OutlierLimits {
    std::size_t count = 0; // values that took part
    double mean = 0;
    double sd = 0; // population form; 0 below two values
    double lower = 0;
    double upper = 0;
};

// Mean and population standard deviation of the values, accumulated in
// double; limits mean -/+ n * sd.
OutlierLimits ComputeLimits(const std::vector<double>& values, int multiplier);

inline bool IsOutlier(double value, const OutlierLimits& limits) {
    return value > limits.upper || value < limits.lower;
}

struct OutlierRequest {
    std::string dataTable;             // the measurement table, "DATA" as a rule
    std::string parameter;             // the field examined
    int multiplier = 3;                // n: 2 or 3
    std::vector<std::string> datasets; // chosen names, in order
    std::string datasetField;          // the dataset field before the search
};

struct OutlierCell {
    std::int64_t key = 0; // the record key (ID or IDENTIFIER)
    double value = 0;
    std::size_t dataset = 0; // index into the request's datasets
};

struct OutlierResult {
    std::string keyField;              // as the table spells it
    std::string datasetField;          // as the dataset rules returned it last
    std::vector<OutlierLimits> limits; // one per dataset
    std::vector<OutlierCell> cells;    // the first dataset's, then the next's
};

// Runs the search on the database. A parameter the table lacks lists
// nothing. Dataset refusals (DatasetError) reach the caller.
OutlierResult FindOutliers(const ChartDatabase& db, const OutlierRequest& request);

// "Tail_Length Outliers (3 SDs) : assay.qdb;Dose 1;Dose 2"
std::string OutlierCaption(const std::string& parameter, int multiplier,
                           const std::string& fileName, const std::vector<std::string>& datasets);

} // namespace slidebank::records
