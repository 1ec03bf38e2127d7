// ".ChartOptions" text from outside: read for four channel rows, written
// back into the same document and read again, which must give the same
// options (limits to the 15 digits they are written with).
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "chart_options_file.h"
#include "platform/ini/ini_file.h"
#include "testsupport/fuzz_memfile.h"

namespace {

// NaN differs from itself under ==, so two NaN limits are matched explicitly.
bool SameLimit(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Infinities are compared directly, since subtracting equal ones gives NaN and would fail the
    // test below.
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    // The tolerance is relative: near 1000 it allows 1e-10, well above the rounding of 15 digits.
    // Using <= lets two zeros pass, where both sides are 0.
    return std::fabs(a - b) <= 1e-13 * std::max(std::fabs(a), std::fabs(b));
}

} // namespace

// Each broken rule ends in abort(), which the fuzzer records as a crash; input that merely reads
// oddly is accepted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const testsupport::FuzzMemFile file(data, size);
    platform::MemIniFile ini(file.path());
    const chart::ChartOptionsFile first = chart::ReadChartOptions(ini, 4);
    // The reader must return the number of channels asked for, whatever the text holds.
    if (first.channels.size() != 4)
        std::abort();
    // The ratio list may hold selected ratios only.
    for (const auto& ratio : first.ratios)
        if (!ratio.selected)
            std::abort();
    // Writing over the same document means that entries left from the input also meet the second
    // read.
    chart::WriteChartOptions(ini, first);
    const chart::ChartOptionsFile again = chart::ReadChartOptions(ini, 4);
    const auto& a = first.settings;
    const auto& b = again.settings;
    // Comparing the ratio counts here keeps the index into again.ratios within bounds in the last
    // loop.
    const bool same =
        a.displaySelectedRegion == b.displaySelectedRegion && a.groupRegions == b.groupRegions &&
        a.backgroundCorrection == b.backgroundCorrection && a.separatePlots == b.separatePlots &&
        a.legend == b.legend && a.frameNumberForAcquisition == b.frameNumberForAcquisition &&
        a.frameNumberForAnimation == b.frameNumberForAnimation &&
        a.numberOfPoints == b.numberOfPoints && a.historyEnabled == b.historyEnabled &&
        a.autoScaleChannels == b.autoScaleChannels && a.autoScaleRatios == b.autoScaleRatios &&
        SameLimit(a.channelMin, b.channelMin) && SameLimit(a.channelMax, b.channelMax) &&
        SameLimit(a.ratioMin, b.ratioMin) && SameLimit(a.ratioMax, b.ratioMax) && a.top == b.top &&
        a.left == b.left && a.height == b.height && a.width == b.width &&
        a.backgroundColour == b.backgroundColour && a.gridColour == b.gridColour &&
        a.labelColour == b.labelColour && again.ratios.size() == first.ratios.size();
    if (!same)
        std::abort();
    for (std::size_t i = 0; i < first.channels.size(); ++i)
        if (first.channels[i].selected != again.channels[i].selected ||
            first.channels[i].lineStyle != again.channels[i].lineStyle)
            std::abort();
    for (std::size_t r = 0; r < first.ratios.size(); ++r)
        if (first.ratios[r].numerator != again.ratios[r].numerator ||
            first.ratios[r].denominator != again.ratios[r].denominator ||
            first.ratios[r].lineStyle != again.ratios[r].lineStyle)
            std::abort();
    return 0;
}
