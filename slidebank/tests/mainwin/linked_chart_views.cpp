// This program links the chart views in itself, so its chart commands take
// them from here instead of loading the chart module.
#include "forms/ChartFactories.h"
#include "forms/ChartModuleLoader.h"

namespace {

const bool linkedIn = (chart_module::UseLinkedIn(slidebank_chart_factories()), true);

} // namespace
