// A chart module built for another layout of the factory table: the
// program must refuse it without calling anything in it.
#include "forms/ChartFactories.h"

extern "C" [[gnu::visibility("default")]] const ChartFactories* slidebank_chart_factories() {
    static const ChartFactories stale{.version = ChartFactories::kVersion + 1};
    return &stale;
}
