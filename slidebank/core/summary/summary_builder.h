// Building the summary table: for every group (dataset) one row per
// individual with the statistics of every chosen parameter, optional
// hedgehog counts and the number of cells, optional per-slide replicate
// median rows, and a block of group statistics. The grid is laid out by a
// cell cursor exactly as the window shows it.
#pragma once

#include <string>
#include <vector>

#include "core/db/connection.h"
#include "core/stats/replicate_medians.h"
#include "core/summary/summary_choices.h"

namespace slidebank {

// The table's cells by row and column.
class SummaryGrid {
public:
    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    void SetColCount(int n) { colCount_ = n; }
    // Rows beyond the row count may hold cells until the count is set.
    void SetRowCount(int n);
    // "" outside the cells written.
    const std::string& Cell(int col, int row) const;
    void SetCell(int col, int row, std::string text);

private:
    int colCount_ = 1;
    int rowCount_ = 1;
    std::vector<std::vector<std::string>> rows_;
};

struct SummaryRequest {
    std::string dataTable;             // the measurement table
    std::vector<std::string> datasets; // the groups, in order
    std::string datasetField;          // the field that names datasets
    std::string currentDataTable;      // the current pair's measurement table
    SummaryChoices choices;
};

struct SummaryTable {
    SummaryGrid grid;
    std::string note;         // "Raw data" or "log(d + 0.001) applied"
    std::string datasetField; // the filter field of the last group
};

inline constexpr const char* kNoParametersMessage = "You have not selected any parameters!";
inline constexpr const char* kNoHeadingsMessage =
    "You must select or enter names for the dose and individual group headings!";

// The checks of an Update before anything is read: parameters chosen and
// both headings given. Throws SummaryError.
void CheckSummaryChoices(const SummaryChoices& choices);

// Builds the table. Refusals (SummaryError, DatasetError) come before
// anything is built: a parameter the table lacks, with the log option a
// parameter it does not transform, Per Slide on data without Slide or
// Replicate. The analyser is cleared and, with Per Slide, filled from the
// cells not marked to be ignored.
SummaryTable BuildSummaryTable(const db::Connection& connection, const SummaryRequest& request,
                               ReplicateMedians::MedianAnalyser& analyser);

} // namespace slidebank
