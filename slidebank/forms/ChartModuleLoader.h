// Finds the chart module beside the program and loads it once, the first
// time a chart is asked for.
#pragma once

#include <functional>
#include <string>

struct ChartFactories;

namespace chart_module {

// The module's file name; it lies in the program's own folder, which the
// stand-alone CD copies whole.
inline constexpr const char* kFileName = "slidebank_charts.so";

// The folder the module is loaded from: the program's. Tests replace it.
extern std::function<std::string()> Folder;

// The module's factories, loading it on the first call. Null when the module
// is missing, cannot be loaded or is not the one this program was built
// with; then error holds the message for the user. A failed load is tried
// again on the next call.
const ChartFactories* Load(std::string& error);

// Programs that link the chart views in themselves (tests) hand their own
// factories here; Load then returns them and loads nothing.
void UseLinkedIn(const ChartFactories* factories);

} // namespace chart_module
