// The aggregates: per enabled measure of the selection, the statistics of
// its values over a cell list and an optional histogram.
#include "cellmetrics/cellmetrics.h"

#include "measure_lookup.h"
#include "measure_names.h"
#include "progress.h"
#include "records.h"
#include "selection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace cellmetrics {
namespace {

// The smallest and largest normal float: the outer bin edges, and the
// stand-in for the logarithm of a number that has none.
constexpr double kAggregateTinyEdge = 1.1754943508222875e-38;
constexpr double kAggregateHugeEdge = 3.4028234663852886e+38;
// The units text, its terminating NUL included, must fit here, so longer units are cut to 63
// characters.
constexpr std::size_t kAggregateUnitsBytes = 64;

// Ascending, with every NaN after all numbers, so the order stays a strict
// weak order whatever values a hand-made list or a file brings.
bool AggregateValueBefore(double a, double b) {
    return a < b || (!std::isnan(a) && std::isnan(b));
}

// Zero, negative numbers and NaN all fail the comparison and give the tiny constant, so an empty
// bin or a range bound of 0 never yields minus infinity or NaN.
double AggregateLog10(double value) {
    return value > 0.0 ? std::log10(value) : kAggregateTinyEdge;
}

// Looks from the first node after the head, whose own fields are not used. If a type is listed
// twice, the first node wins.
PSA_SELECTION* SelectionOfType(PSA_SELECTION* head, int32_t type) {
    for (PSA_SELECTION* s = head->SelNext; s != nullptr; s = s->SelNext) {
        if (s->SelType == type)
            return s;
    }
    return nullptr;
}

// The units are taken from the first cell and stand for the whole list. The cell must exist, but
// its unit texts may be null and then count as empty.
char* AggregateUnits(int32_t type, const PSA_CELL* first) {
    const std::string units = MeasureUnits(type, first->CellXUnits ? first->CellXUnits : "",
                                           first->CellGreyUnits ? first->CellGreyUnits : "");
    char* text = new char[kAggregateUnitsBytes]();
    std::snprintf(text, kAggregateUnitsBytes, "%s", units.c_str());
    return text;
}

// Needs the values in ascending order, since a single pass fills the bins from left to right. With
// 4 bins from 0 to 8 the inner edges are 0, 2, 4, 6, 8, and the sorted values 1, 3, 3, 9 give the
// counts 0, 1, 2, 0, 0, 1: the first count is for values below the range, the last for those at or
// above its upper end.
void BuildAggregateHistogram(PSA_AGGREGATE& aggregate, PSA_SELECTION& selection,
                             const std::vector<double>& sorted) {
    const int32_t bins = ClampBins(selection.SelNumberOfBins);
    // The bin count really used is stored back, so the caller's selection node changes too.
    selection.SelNumberOfBins = bins;
    double lo = selection.SelMin;
    double hi = selection.SelMax;
    // The bins are then equally wide in the logarithm: 1 to 1000 in 3 bins gives the edges 1, 10,
    // 100, 1000. The edges are raised back to plain numbers below, because the values are compared
    // unconverted.
    if (selection.SelParameterLog10 != 0) {
        lo = AggregateLog10(selection.SelMin);
        hi = AggregateLog10(selection.SelMax);
    }
    const double step = (hi - lo) / bins;
    const std::size_t b = static_cast<std::size_t>(bins);
    std::vector<double> edges(b + 3);
    double edge = lo;
    for (std::size_t i = 1; i <= b + 1; ++i, edge += step)
        edges[i] = selection.SelParameterLog10 != 0 ? std::pow(10.0, edge) : edge;
    edges[0] = kAggregateTinyEdge;
    edges[b + 2] = kAggregateHugeEdge;

    // Count k holds the values from edge k up to edge k + 1; the walk stops
    // at the last edge, so values beyond it (and NaN) stay in count b + 1.
    std::vector<double> counts(b + 2, 0.0);
    std::size_t i = 1;
    double running = 0.0;
    for (double value : sorted) {
        // Each edge passed closes one bin, and bins skipped on the way get 0. A NaN fails every
        // comparison, so it needs its own test to reach the last count.
        while (i <= b + 1 && (value >= edges[i] || std::isnan(value))) {
            counts[i - 1] = running;
            running = 0.0;
            ++i;
        }
        running += 1.0;
    }
    // The bin still open after the last value is stored here; those after it keep their initial 0.
    counts[i - 1] = running;
    if (selection.SelFrequencyLog10 != 0) {
        for (double& count : counts)
            count = AggregateLog10(count);
    }
    aggregate.AggBins = bins;
    aggregate.AggBinCounts = new double[counts.size()];
    std::copy(counts.begin(), counts.end(), aggregate.AggBinCounts);
    aggregate.AggBinEdges = new double[edges.size()];
    std::copy(edges.begin(), edges.end(), aggregate.AggBinEdges);
}

// Fills one aggregate that already has its type and name. The list must hold at least one cell.
// `values` is scratch space shared by the calls to save allocations.
void SummariseAggregateMeasure(PSA_AGGREGATE& aggregate, PSA_SELECTION* selection,
                               const PSA_CELL* head, std::vector<double>& values) {
    const std::string text = std::string("Calculating Aggregates : ") + aggregate.AggName;
    Report(text.c_str());
    aggregate.AggUnits = AggregateUnits(aggregate.AggType, head->CellNext);

    // Cells without this measure are left out rather than counted as 0.
    values.clear();
    double sum = 0.0;
    for (const PSA_CELL* cell = head->CellNext; cell != nullptr; cell = cell->CellNext) {
        if (const PSA_MEASURE* measure = FindMeasure(cell, aggregate.AggType)) {
            values.push_back(measure->MeasureValue);
            sum += measure->MeasureValue;
        }
        Pump();
    }
    std::sort(values.begin(), values.end(), AggregateValueBefore);
    const std::size_t n = values.size();
    aggregate.AggCount = static_cast<int32_t>(n);
    // No cell has this measure: the count is 0 and the statistics stay as the new record had them.
    if (n == 0)
        return;
    // For an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3.
    aggregate.AggMedian = values[n / 2];
    aggregate.AggMin = values.front();
    aggregate.AggMax = values.back();
    aggregate.AggMean = sum / double(n);
    double squares = 0.0;
    for (double value : values)
        squares += (value - aggregate.AggMean) * (value - aggregate.AggMean);
    // The deviation of the whole population, divided by n and not n - 1: the values 2 and 4 give
    // 1.
    aggregate.AggSD = std::sqrt(squares / double(n));
    if (selection == nullptr)
        return;
    // Both bounds are exclusive here, whereas the histogram puts a value equal to its lower bound
    // in the first regular bin.
    aggregate.AggInRange =
        static_cast<int32_t>(std::count_if(values.begin(), values.end(), [selection](double v) {
            return selection->SelMin < v && v < selection->SelMax;
        }));
    if (selection->SelHistogram != 0)
        BuildAggregateHistogram(aggregate, *selection, values);
}

int32_t CalculateAggregates(PSA_CELL* cells, PSA_AGGREGATE* aggregates, PSA_SELECTION* selection) {
    if (aggregates == nullptr)
        return PSA_ERR_AGGREGATE;
    // The old results go before the other arguments are checked, so a call that fails on those
    // leaves no stale aggregates behind.
    PSA_FreeAggregates(aggregates);
    if (cells == nullptr || selection == nullptr)
        return PSA_ERR_AGGREGATE;
    // A selection with nothing after its head is filled from the stored profile.
    if (selection->SelNext == nullptr)
        PSA_LoadSelection(selection);
    Report("Calculate Aggregates");
    std::size_t cellCount = 0;
    for (const PSA_CELL* cell = cells->CellNext; cell != nullptr; cell = cell->CellNext) {
        ++cellCount;
        Pump();
    }
    if (cellCount == 0)
        return PSA_ERR_AGGREGATE;
    std::vector<double> values;
    values.reserve(cellCount);

    PSA_AGGREGATE* last = aggregates;
    for (const PSA_SELECTION* s = selection->SelNext; s != nullptr; s = s->SelNext) {
        if (s->SelEnable == 0)
            continue;
        // Each record is linked to the caller's list at once, so that the handler in
        // PSA_CalculateAggregates can release it if a later step throws.
        last->AggNext = NewAggregate();
        last = last->AggNext;
        last->AggName = MeasureName(s->SelType);
        last->AggType = s->SelType;
        Pump();
    }
    for (PSA_AGGREGATE* a = aggregates->AggNext; a != nullptr; a = a->AggNext) {
        SummariseAggregateMeasure(*a, SelectionOfType(selection, a->AggType), cells, values);
        Pump();
    }
    Report("End");
    return 0;
}

} // namespace
} // namespace cellmetrics

extern "C" CELLMETRICS_API int32_t PSA_CalculateAggregates(PSA_CELL* cells,
                                                           PSA_AGGREGATE* aggregates,
                                                           PSA_SELECTION* selection) {
    try {
        return cellmetrics::CalculateAggregates(cells, aggregates, selection);
    } catch (...) {
        // No exception may cross the C interface; a half-built list is freed so the caller never
        // sees partial results.
        if (aggregates != nullptr)
            PSA_FreeAggregates(aggregates);
        return PSA_ERR_AGGREGATE;
    }
}
