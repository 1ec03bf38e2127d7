// The chart views that draw with Qt Charts live in a module of their own,
// loaded the first time a chart is asked for, so that the program starts
// without Qt Charts and the OpenGL libraries it brings. The module hands the
// program this table of the functions that make its views.
#pragma once

#include <optional>
#include <string>
#include <vector>

class ChartWindow;
class MultiChartWindow;
class QWidget;
struct ChartDataTable;
struct ChartSource;

// A single-dataset view on a database window (Tfrm_Histogram, Tfrm_Bar):
// the arguments of their constructors.
using SingleChartMaker = ChartWindow* (*)(QWidget* owner, const ChartDataTable& dataTable,
                                          const std::vector<std::string>& parameterList,
                                          const std::string& datasetName,
                                          const std::optional<std::vector<std::string>>& values,
                                          const std::string& datasetFieldName);

// The dose response curve over one or more databases.
using ResponseCurveMaker = MultiChartWindow* (*)(QWidget* owner, std::vector<ChartSource> sources,
                                                 const std::vector<std::string>& parameterList,
                                                 int statistic, int percentile, int errorBar);

struct ChartFactories {
    // Raised whenever this table changes, so that a module built for
    // another layout is refused instead of called.
    static constexpr int kVersion = 1;

    int version = kVersion;
    SingleChartMaker histogram = nullptr;
    SingleChartMaker bar = nullptr;
    ResponseCurveMaker responseCurve = nullptr;
};

// The module's one entry point: extern "C" const ChartFactories* <name>().
inline constexpr const char* kChartFactoriesEntry = "slidebank_chart_factories";
using ChartFactoriesEntry = const ChartFactories* (*)();

// The entry point itself, for programs that link the chart views in.
extern "C" const ChartFactories* slidebank_chart_factories();
