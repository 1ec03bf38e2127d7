// The cells of a measurement table as the summary table reads them: one
// pass over the table for every chosen parameter, the fields that select
// individuals, and the slide and replicate of each cell. A missing value
// (NULL, and with the log option a value below 0) stays missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/db/connection.h"
#include "core/stats/replicate_medians.h"

namespace slidebank {

// The measurement fields the log option transforms, in their usual order.
const std::vector<std::string>& NaturalLogFields();
bool IsNaturalLogField(const std::string& name);

struct CellRequest {
    std::string table;
    std::vector<std::string> parameters;
    std::vector<std::string> filterFields; // the fields individuals are chosen by
    bool perSlide = false;                 // read Slide and Replicate too
    bool naturalLog = false;               // ln(x + 0.001), x < 0 missing
};

class SummaryCells {
public:
    // Reads the table. The caller has checked that every field exists.
    SummaryCells(const db::Connection& connection, const CellRequest& request);

    // The rows not marked to be ignored whose filter field reads `value`,
    // in table order.
    const std::vector<std::uint32_t>& RowsOf(const std::string& filterField,
                                             const std::string& value) const;
    // NaN for a missing value.
    double Value(std::uint32_t row, std::size_t parameter) const {
        return values_[std::size_t(row) * parameterCount_ + parameter];
    }
    std::size_t RowCount() const { return kept_.size(); }

    // Every kept row's values under an empty name, its slide, its
    // replicate and the parameter name, in table order.
    void FillAnalyser(ReplicateMedians::MedianAnalyser& analyser) const;

private:
    using Index = std::unordered_map<std::string, std::vector<std::uint32_t>>;

    std::size_t parameterCount_ = 0;
    std::vector<std::string> parameters_;
    std::vector<double> values_;
    std::vector<bool> kept_;
    std::vector<std::string> filterFields_;
    std::vector<Index> byFilter_;
    std::vector<std::string> slides_, replicates_;
};

} // namespace slidebank
