// Settings files of 1 000 to 16 000 entries read and written through the
// ini layer: region files (one object per entry, its keys all in one
// section) read as the region reader reads them (the whole section, then
// every key looked up), and .ChartOptions files (one ratio section per
// entry) through the chart's reader and writer. Each run reports
// ns_per_entry and per_entry_vs_1000, its cost per entry over that of the
// same benchmark at 1 000 entries: target per_entry_vs_1000 <= 1.5 at
// 16 000 for these.
// BM_RegionFileLoad loads the same files into the overlay handler, for
// information: besides the file it numbers each new object by counting the
// objects before it, which grows with the square of their number.
// Times are the best runs, the statistic least disturbed by other work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

#include "chart_options_file.h"
#include "platform/ini/ini_file.h"
#include "platform/surface.h"
#include "plotpane/TarvineOverlayHandler.h"

namespace {

constexpr int kW = 4096;
constexpr int kH = 4096;

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::filesystem::path Scratch(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("settings_file_bench_" + std::to_string(getpid()) + "_" + name);
}

// Cost per entry at 1 000 entries, by benchmark, for the ratio.
std::map<std::string, double>& BaseCost() {
    static std::map<std::string, double> cost;
    return cost;
}

void Report(benchmark::State& state, const std::string& name, double best, int entries) {
    const double perEntry = best * 1e9 / entries;
    state.counters["ns_per_entry"] = perEntry;
    if (entries == 1000)
        BaseCost()[name] = perEntry;
    if (const auto it = BaseCost().find(name); it != BaseCost().end())
        state.counters["per_entry_vs_1000"] = perEntry / it->second;
}

// A region file of n rectangles, ellipses and texts written by the handler.
std::filesystem::path RegionFile(int n) {
    const std::filesystem::path path = Scratch("regions_" + std::to_string(n) + ".ini");
    platform::Surface surface(kW, kH);
    TTarvineOverlayHandler h;
    for (int i = 0; i < n; ++i) {
        const ZQOverlayType type = i % 3 == 0 ? otText : i % 3 == 1 ? otRectangle : otEllipse;
        const int x = i % 4000, y = (i / 4000) * 16;
        h.CreateRegion(&surface, {x, y}, type, kW, kH, false);
        h.SetLastPoint(&surface, {x + 30, y + 12}, false);
    }
    std::filesystem::remove(path);
    h.SaveToFile(path.c_str(), true);
    return path;
}

// The region reader's use of the ini layer: the file, its section's values
// and one lookup per key of every object.
void BM_RegionFileSettings(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::filesystem::path file = RegionFile(n);
    const char* const keys[] = {"Label",          "Class Name",       "Overlay Type",
                                "Overlay Colour", "Number Of Points", "Region Points"};
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const platform::MemIniFile ini(file);
        const auto values = ini.ReadSectionValues("Region List 4.0");
        std::size_t found = 0;
        for (int r = 1; r <= n; ++r) {
            const std::string stem = "Region" + std::to_string(r) + " ";
            for (const char* key : keys)
                found += ini.ValueExists("Region List 4.0", stem + key);
        }
        benchmark::DoNotOptimize(values.size());
        const double s = Seconds(start);
        if (found != std::size(keys) * std::size_t(n))
            state.SkipWithError("keys are missing");
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    Report(state, "region_settings", best, n);
    std::filesystem::remove(file);
}

void BM_RegionFileLoad(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::filesystem::path file = RegionFile(n);
    platform::Surface surface(kW, kH);
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TTarvineOverlayHandler h;
        h.LoadFromFile(file.c_str(), false, &surface, kW, kH);
        benchmark::DoNotOptimize(h.RegionCount);
        const double s = Seconds(start);
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    Report(state, "region_load", best, n);
    std::filesystem::remove(file);
}

chart::ChartOptionsFile Ratios(int n) {
    chart::ChartOptionsFile options;
    options.settings = chart::MissingFileSettings();
    for (int c = 0; c < 4; ++c)
        options.channels.push_back({true, c});
    for (int r = 0; r < n; ++r)
        options.ratios.push_back({true, r % 4, (r + 1) % 4, r % 5});
    return options;
}

void BM_ChartOptionsLoad(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::filesystem::path file = Scratch("ratios_" + std::to_string(n) + ".ChartOptions");
    chart::WriteChartOptions(file, Ratios(n));
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto read = chart::ReadChartOptions(file, 4);
        benchmark::DoNotOptimize(read);
        const double s = Seconds(start);
        if (!read || int(read->ratios.size()) != n)
            state.SkipWithError("the ratios did not read back");
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    Report(state, "chart_options_load", best, n);
    std::filesystem::remove(file);
}

// Rewriting an existing file: every key is looked up and changed in place.
void BM_ChartOptionsRewrite(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::filesystem::path file = Scratch("rewrite_" + std::to_string(n) + ".ChartOptions");
    const chart::ChartOptionsFile options = Ratios(n);
    chart::WriteChartOptions(file, options);
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        chart::WriteChartOptions(file, options);
        const double s = Seconds(start);
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    Report(state, "chart_options_rewrite", best, n);
    std::filesystem::remove(file);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 2000, 4000, 8000, 16000})
        b->Arg(n);
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_RegionFileSettings)->Apply(Sizes);
BENCHMARK(BM_ChartOptionsLoad)->Apply(Sizes);
BENCHMARK(BM_ChartOptionsRewrite)->Apply(Sizes);
BENCHMARK(BM_RegionFileLoad)->Apply(Sizes);
BENCHMARK_MAIN();
