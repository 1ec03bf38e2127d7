/*
 * Builds the summary grid: a heading row, then for each dataset its individuals' rows followed by
 * a block of group statistics. BuildSummaryTable checks the choices, resolves every dataset's
 * individuals and checks the fields before it reads the cells. A Builder then moves one cursor
 * over the grid. Each individual's row adds a mean or percentile per parameter to groupValues, and
 * the next change of dataset writes these out as the group block and clears them. The row and
 * column steps depend on each other, so a change to one write shifts what follows.
 */
#include "core/summary/summary_builder.h"

#include <cmath>
#include <optional>

#include "core/charts/connection_chart_database.h"
#include "core/datasets/bound_sql.h"
#include "core/datasets/dataset_filter_values.h"
#include "core/stats/descriptive_stats.h"
#include "core/summary/hedgehog_counts.h"
#include "core/summary/summary_cells.h"
#include "core/summary/summary_error.h"
#include "core/summary/summary_number_text.h"

namespace slidebank {

// Drops stored rows past n but creates none: missing rows read as empty text through Cell. A
// negative n drops all rows.
void SummaryGrid::SetRowCount(int n) {
    rowCount_ = n;
    if (rows_.size() > std::size_t(std::max(n, 0)))
        rows_.resize(std::size_t(std::max(n, 0)));
}

// Rows are only as long as their last written cell, so a position outside the stored cells is
// normal and reads as empty. The reference may dangle after a later SetCell or SetRowCount.
const std::string& SummaryGrid::Cell(int col, int row) const {
    static const std::string empty;
    if (row < 0 || col < 0 || std::size_t(row) >= rows_.size() ||
        std::size_t(col) >= rows_[std::size_t(row)].size())
        return empty;
    return rows_[std::size_t(row)][std::size_t(col)];
}

// Grows the rows, and the one row's cells, as far as needed; a negative position is ignored. The
// row count is left alone, so the caller sets it when the table is finished.
void SummaryGrid::SetCell(int col, int row, std::string text) {
    if (row < 0 || col < 0)
        return;
    if (rows_.size() <= std::size_t(row))
        rows_.resize(std::size_t(row) + 1);
    auto& cells = rows_[std::size_t(row)];
    if (cells.size() <= std::size_t(col))
        cells.resize(std::size_t(col) + 1);
    cells[std::size_t(col)] = std::move(text);
}

void CheckSummaryChoices(const SummaryChoices& choices) {
    if (choices.parameters.empty())
        throw SummaryError(kNoParametersMessage);
    if (choices.groupHeading.empty() || choices.individualHeading.empty())
        throw SummaryError(kNoHeadingsMessage);
}

namespace {

struct Group {
    std::string value;
    DatasetFilterValues filter;
};

// The cell cursor and the writes at it.
struct Builder {
    // Keeps references, so the choices and the grid must outlive the builder.
    Builder(const SummaryChoices& c, SummaryGrid& g) : choices(c), grid(g) {}

    void Write(std::string text) { grid.SetCell(col, row, std::move(text)); }
    // Moves first and then writes, so the cursor ends on the cell just written. A caller therefore
    // starts one cell to the left of, or above, the first target.
    void PutText(std::string text, bool right) {
        if (right)
            ++col;
        else
            ++row;
        Write(std::move(text));
    }
    std::string Number(std::optional<double> v) const {
        return v ? SummaryNumberText(*v, choices.decimals, choices.decimalSeparator)
                 : std::string();
    }
    void PutNumber(bool right, std::optional<double> v) { PutText(Number(v), right); }

    // The individual's statistics of one parameter across its row; an
    // individual without values gets empty cells and adds nothing to the
    // group's values.
    int WriteIndividualStats(const SummaryCells& cells, const std::vector<std::uint32_t>& rows,
                             std::size_t parameter, std::vector<double>& groupValues) {
        std::vector<double> values;
        values.reserve(rows.size());
        Moments m;
        for (const std::uint32_t r : rows) {
            const double v = cells.Value(r, parameter);
            if (!std::isnan(v)) {
                values.push_back(v);
                m.Add(v);
            }
        }
        if (values.empty()) {
            // Still steps over the parameter's columns, or the next parameter would land under the
            // wrong headings.
            for (int i = 0; i < choices.IndividualCount(); ++i)
                PutText("", true);
            return choices.IndividualCount();
        }
        const double mean = m.Mean();
        // Just one number per individual goes on to the group: the mean when meanChosen is set,
        // otherwise the percentile value. It is added only if its own column is chosen as well.
        if (choices.HasIndividualStat("Mean")) {
            PutNumber(true, mean);
            if (choices.meanChosen)
                groupValues.push_back(mean);
        }
        if (choices.HasIndividualStat("Median")) {
            const double value = *PercentileValue(values, choices.percentile);
            PutNumber(true, value);
            if (!choices.meanChosen)
                groupValues.push_back(value);
        }
        // The cells of an individual use the population SD, while WriteGroupStats uses the sample
        // SD over its individuals.
        const double sd = PopulationSd(m);
        if (choices.HasIndividualStat("SD"))
            PutNumber(true, sd);
        if (choices.HasIndividualStat("SEM"))
            PutNumber(true, StandardError(sd, m.n));
        if (choices.HasIndividualStat("H"))
            PutNumber(true, Dispersion(sd, mean));
        if (choices.HasIndividualStat("CV"))
            PutNumber(true, CoefficientOfVariation(sd, mean));
        return choices.IndividualCount();
    }

    // The group's statistics of one parameter down its block; a parameter
    // without values leaves its cells empty.
    void WriteGroupStats(const std::vector<double>& values, int hedgehogs) {
        Moments m;
        for (const double v : values)
            m.Add(v);
        const bool any = m.n > 0;
        const double mean = m.Mean();
        const double sd = SampleSd(m);
        // With no values every cell of the block stays empty, the hedgehog count and n included,
        // but the cursor still moves down so that the rows match their labels.
        auto put = [&](std::optional<double> v) { PutNumber(false, any ? v : std::nullopt); };
        put(mean);
        // The order must be that of the label column in BuildSummaryTable: mean, the chosen
        // statistics, n. A name added to groupStats needs a branch here, since its label takes a
        // row in any case.
        for (const auto& statistic : choices.groupStats) {
            if (statistic == "SD")
                put(sd);
            else if (statistic == "SEM")
                put(StandardError(sd, m.n));
            else if (statistic == "H")
                put(Dispersion(sd, mean));
            else if (statistic == "CV")
                put(CoefficientOfVariation(sd, mean));
            else if (statistic == "Hedgehogs")
                put(double(hedgehogs));
        }
        // Here n is the number of individuals that gave a value, not the number of cells.
        put(double(m.n));
    }

    const SummaryChoices& choices;
    SummaryGrid& grid;
    int col = 0;
    int row = 0;
};

void CheckFields(const std::vector<std::string>& tableFields, const SummaryRequest& request,
                 const std::vector<Group>& groups) {
    const SummaryChoices& c = request.choices;
    for (const auto& p : c.parameters) {
        if (FindField(tableFields, p).empty())
            throw SummaryError("The field '" + p + "' is not in the table " + request.dataTable +
                               ".");
        if (c.naturalLog && !IsNaturalLogField(p))
            throw SummaryError("The parameter '" + p +
                               "' cannot be used with log(d + 0.001): it is not a measurement "
                               "the logarithm applies to.");
    }
    if (c.perSlide &&
        (FindField(tableFields, "Slide").empty() || FindField(tableFields, "Replicate").empty()))
        throw SummaryError("Per Slide needs the fields Slide and Replicate in the table " +
                           request.dataTable + ".");
    for (const auto& g : groups)
        if (FindField(tableFields, g.filter.fieldName).empty())
            throw SummaryError("The field '" + g.filter.fieldName + "' is not in the table " +
                               request.dataTable + ".");
}

} // namespace

SummaryTable BuildSummaryTable(const db::Connection& connection, const SummaryRequest& request,
                               ReplicateMedians::MedianAnalyser& analyser) {
    const SummaryChoices& c = request.choices;
    CheckSummaryChoices(c);
    // The analyser belongs to the caller and may hold the values of an earlier table, which would
    // mix into the medians.
    analyser.Clear();

    // Every group's individuals first, so that a refusal comes before any
    // reading or writing.
    const ConnectionChartDatabase datasets(connection);
    std::vector<Group> groups;
    std::string field = request.datasetField;
    for (const auto& value : request.datasets) {
        Group g{value, GetDatasetFilterValues(datasets, value, field, request.currentDataTable)};
        // The field found for one dataset is the starting field for the next, and the last one is
        // reported as the table's datasetField.
        field = g.filter.fieldName;
        groups.push_back(std::move(g));
    }
    std::vector<std::string> tableFields;
    for (const auto& f : connection.Fields(request.dataTable))
        tableFields.push_back(f.name);
    CheckFields(tableFields, request, groups);

    CellRequest cellRequest{request.dataTable, c.parameters, {}, c.perSlide, c.naturalLog};
    // Datasets often share a filter field; each is requested once.
    for (const auto& g : groups)
        if (FindField(cellRequest.filterFields, g.filter.fieldName).empty())
            cellRequest.filterFields.push_back(g.filter.fieldName);
    const SummaryCells cells(connection, cellRequest);
    if (c.perSlide)
        cells.FillAnalyser(analyser);
    HedgehogCounts hedgehogs;
    if (c.hedgehogCounts)
        hedgehogs = LoadHedgehogCounts(connection, request.dataTable);

    SummaryTable table;
    table.note = c.naturalLog ? "log(d + 0.001) applied" : "Raw data";
    table.datasetField = field;
    SummaryGrid& grid = table.grid;
    grid.SetColCount(c.ColumnCount());

    Builder b(c, grid);
    for (auto& heading : ColumnHeadings(c)) {
        b.Write(std::move(heading));
        ++b.col;
    }
    b.col = 0;

    const std::size_t k = std::size_t(c.IndividualCount());
    std::vector<std::vector<double>> groupValues(c.parameters.size());
    std::vector<std::string> replicates;
    std::string previous;
    const DatasetFilterValues* individuals = nullptr;
    // Runs one round past the last dataset. That round has an empty value, which differs from the
    // last heading and so makes the last group's block come out.
    for (std::size_t i = 0; i <= groups.size(); ++i) {
        const bool real = i < groups.size();
        const std::string value = real ? groups[i].value : std::string();
        if (real)
            individuals = &groups[i].filter;
        ++b.row;
        // A dataset equal to the one before, or named "-1", gets no heading and no block of its
        // own: its rows follow directly, and their values join those already waiting in
        // groupValues.
        if (value != previous && value != "-1") {
            if (!previous.empty()) {
                // Leaves a blank row above the block. With two individuals in rows 1 and 2 and SD
                // as the only group statistic, Mean goes to row 4, SD to row 5 and n to row 6.
                ++b.row;
                ++b.col;
                b.Write("Mean");
                ++b.row;
                for (const auto& statistic : c.groupStats) {
                    b.Write(statistic);
                    ++b.row;
                }
                b.Write("n");
                ++b.col;
                const int hedgehogCount = HedgehogCounts::CountOf(hedgehogs.perDataset, previous);
                for (std::size_t p = 0; p < c.parameters.size(); ++p) {
                    // Goes back from the n row to the row above Mean, because WriteGroupStats
                    // steps down before it writes. GroupCount has to equal the rows of the block:
                    // 3 for Mean, SD and n, so row 6 becomes row 3 and the writes fall on 4, 5 and
                    // 6.
                    b.row -= c.GroupCount();
                    b.WriteGroupStats(groupValues[p], hedgehogCount);
                    // Each parameter takes k columns, and its group figures stand under the first
                    // of them.
                    b.col += int(k);
                }
                // One blank row separates the block from the next dataset's heading.
                b.row += 2;
                b.col = 0;
                for (auto& values : groupValues)
                    values.clear();
            }
            if (real) {
                previous = value;
                b.Write(value);
                ++b.col;
            }
        } else {
            ++b.col;
        }
        if (!real)
            continue;
        for (const std::string& v : individuals->values) {
            b.Write(v);
            const auto& rows = cells.RowsOf(individuals->fieldName, v);
            for (std::size_t p = 0; p < c.parameters.size(); ++p)
                b.WriteIndividualStats(cells, rows, p, groupValues[p]);
            if (c.hedgehogCounts)
                b.PutText(std::to_string(HedgehogCounts::CountOf(hedgehogs.perSlide, v)), true);
            // Counts the individual's rows, including those whose parameter values are missing.
            b.PutText(std::to_string(rows.size()), true);
            if (c.perSlide) {
                // These are the replicates of the whole table, so one without values on this slide
                // still gets its labelled row, with empty median cells.
                analyser.GetReplicates(replicates);
                ++b.row;
                // The cursor is on the blank row below the slide, and the first replicate is
                // written one row further down, beside this label.
                grid.SetCell(0, b.row + 1, "Replicate");
                // A slide without any value of a parameter has no mean of
                // medians: its cell stays empty rather than reading 0.
                std::vector<bool> anyMedian(c.parameters.size(), false);
                for (const auto& r : replicates) {
                    ++b.row;
                    b.col = 1;
                    b.Write(r + ": median");
                    ++b.col;
                    for (std::size_t p = 0; p < c.parameters.size(); ++p) {
                        double median = 0;
                        // The four names have to be those FillAnalyser filed the values under; a
                        // key without values returns false and leaves the cell empty.
                        if (analyser.GetMedian("", v, r, c.parameters[p], median)) {
                            b.Write(b.Number(median));
                            anyMedian[p] = true;
                        }
                        b.col += int(k);
                    }
                }
                if (!replicates.empty()) {
                    ++b.row;
                    b.col = 1;
                    b.Write("mean");
                    ++b.col;
                    for (std::size_t p = 0; p < c.parameters.size(); ++p) {
                        if (anyMedian[p])
                            b.Write(b.Number(
                                analyser.GetMeanOfReplicateMedians("", v, c.parameters[p])));
                        b.col += int(k);
                    }
                    // Leaves a blank row between the mean and the next slide.
                    ++b.row;
                }
            }
            ++b.row;
            b.col = 1;
        }
        // Takes back the step after the last individual, since the next round begins with its own
        // step down.
        --b.row;
        b.col = 0;
    }
    // The last block moved the cursor two rows past its n, so one less is the count of rows: with
    // n in row 6 the cursor is at 8 and the table has 7 rows, 0 to 6.
    grid.SetRowCount(b.row - 1);
    return table;
}

} // namespace slidebank
