// The entry point of the chart module: the table of the functions that make
// its views.
#include "forms/ChartFactories.h"
#include "forms/Tfrm_Bar.h"
#include "forms/Tfrm_Histogram.h"
#include "forms/Tfrm_ResponseCurve.h"

namespace {

// One template serves both single-chart views, since their constructors accept the same six
// arguments in the same order. Each instantiation has the same plain function type, so its address
// fits the table.
template <class View>
ChartWindow* makeSingle(QWidget* owner, const ChartDataTable& dataTable,
                        const std::vector<std::string>& parameterList,
                        const std::string& datasetName,
                        const std::optional<std::vector<std::string>>& values,
                        const std::string& datasetFieldName) {
    return new View(owner, dataTable, parameterList, datasetName, values, datasetFieldName);
}

MultiChartWindow* makeResponseCurve(QWidget* owner, std::vector<ChartSource> sources,
                                    const std::vector<std::string>& parameterList, int statistic,
                                    int percentile, int errorBar) {
    // The list came in by value, so it is moved on instead of copied and must not be read
    // afterwards.
    return new Tfrm_ResponseCurve(owner, std::move(sources), parameterList, statistic, percentile,
                                  errorBar);
}

} // namespace

// C linkage keeps the symbol's name unmangled, so it can be looked up by that name.
extern "C" [[gnu::visibility("default")]] const ChartFactories* slidebank_chart_factories() {
    // Being static, the table outlives the call and the returned pointer stays valid.
    static const ChartFactories factories{.histogram = makeSingle<Tfrm_Histogram>,
                                          .bar = makeSingle<Tfrm_Bar>,
                                          .responseCurve = makeResponseCurve};
    return &factories;
}
