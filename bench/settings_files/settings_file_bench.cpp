// Settings files of 1 000 to 16 000 entries read and written through the
// ini layer: region files (one object per entry, its keys all in one
// section) read through the ini layer (the whole section listed, then
// every key the region reader reads looked up), and .ChartOptions files (one ratio section per
// entry) through the chart's reader and writer. Each run reports
// ns_per_entry and per_entry_vs_1000, its cost per entry over that of the
// same benchmark at 1 000 entries: target per_entry_vs_1000 <= 1.5 at
// 16 000 for these.
// BM_RegionFileLoad loads the same files into the overlay handler, objects
// made and all: the same target.
// Times are the best runs, the statistic least disturbed by other work.
// A filter may pick the 16 000 runs alone: their base is then measured
// before them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <malloc.h>
#include <map>
#include <memory>
#include <stdexcept>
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

// A file that is removed when the last run using it is done.
struct ScratchFile {
    std::filesystem::path path;
    ~ScratchFile() { std::filesystem::remove(path); }
};

// One run of a case over its file: its time in seconds. Throws when the
// result is not what the case wrote.
using Run = std::function<double()>;
// A case's run for n entries, its file made.
using Prepare = std::function<Run(int n)>;

constexpr int kBaseEntries = 1000;
// The base measured on its own is given the time the benchmark library gives
// a case, so that its best run is taken from as many chances as a case's
// own: a best of a few runs over a few milliseconds swung with whatever else
// the machine did in them.
constexpr int kBaseRuns = 30;
constexpr double kBaseSeconds = 0.5;

// Cost per entry at 1 000 entries, by case, for the ratio: taken from the
// case's own run at 1 000 when that ran first, else measured before the
// first larger run, so that a filter may pick the large runs alone.
std::map<std::string, double>& BaseCost() {
    static std::map<std::string, double> cost;
    return cost;
}

void RunCase(benchmark::State& state, const std::string& name, const Prepare& prepare) {
    const int n = int(state.range(0));
    try {
        if (n != kBaseEntries && !BaseCost().count(name)) {
            const Run base = prepare(kBaseEntries);
            double best = 1e9, spent = 0;
            for (int i = 0; i < kBaseRuns || spent < kBaseSeconds; ++i) {
                const double s = base();
                best = std::min(best, s);
                spent += s;
            }
            BaseCost()[name] = best * 1e9 / kBaseEntries;
        }
        const Run run = prepare(n);
        double best = 1e9;
        for (auto _ : state) {
            const double s = run();
            best = std::min(best, s);
            state.SetIterationTime(s);
        }
        const double perEntry = best * 1e9 / n;
        state.counters["ns_per_entry"] = perEntry;
        if (n == kBaseEntries)
            BaseCost()[name] = perEntry;
        state.counters["per_entry_vs_1000"] = perEntry / BaseCost()[name];
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// A region file of n rectangles, ellipses and texts written by the handler.
std::shared_ptr<ScratchFile> RegionFile(int n) {
    auto file = std::make_shared<ScratchFile>();
    file->path = Scratch("regions_" + std::to_string(n) + ".ini");
    platform::Surface surface(kW, kH);
    TTarvineOverlayHandler h;
    for (int i = 0; i < n; ++i) {
        const ZQOverlayType type = i % 3 == 0 ? otText : i % 3 == 1 ? otRectangle : otEllipse;
        const int x = i % 4000, y = (i / 4000) * 16;
        h.CreateRegion(&surface, {x, y}, type, kW, kH, false);
        h.SetLastPoint(&surface, {x + 30, y + 12}, false);
    }
    std::filesystem::remove(file->path);
    h.SaveToFile(file->path.c_str(), true);
    return file;
}

// The file, its section's values and one lookup per key of every object.
void BM_RegionFileSettings(benchmark::State& state) {
    RunCase(state, "region_settings", [](int n) -> Run {
        return [n, file = RegionFile(n)] {
            const char* const keys[] = {"Label",          "Class Name",       "Overlay Type",
                                        "Overlay Colour", "Number Of Points", "Region Points"};
            const auto start = std::chrono::steady_clock::now();
            const platform::MemIniFile ini(file->path);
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
                throw std::runtime_error("keys are missing");
            return s;
        };
    });
}

void BM_RegionFileLoad(benchmark::State& state) {
    RunCase(state, "region_load", [](int n) -> Run {
        return [file = RegionFile(n), surface = std::make_shared<platform::Surface>(kW, kH)] {
            const auto start = std::chrono::steady_clock::now();
            TTarvineOverlayHandler h;
            h.LoadFromFile(file->path.c_str(), false, surface.get(), kW, kH);
            benchmark::DoNotOptimize(h.RegionCount);
            return Seconds(start);
        };
    });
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
    RunCase(state, "chart_options_load", [](int n) -> Run {
        auto file = std::make_shared<ScratchFile>();
        file->path = Scratch("ratios_" + std::to_string(n) + ".ChartOptions");
        chart::WriteChartOptions(file->path, Ratios(n));
        return [n, file] {
            const auto start = std::chrono::steady_clock::now();
            const auto read = chart::ReadChartOptions(file->path, 4);
            benchmark::DoNotOptimize(read);
            const double s = Seconds(start);
            if (!read || int(read->ratios.size()) != n)
                throw std::runtime_error("the ratios did not read back");
            return s;
        };
    });
}

// Rewriting an existing file: every key is looked up and changed in place.
void BM_ChartOptionsRewrite(benchmark::State& state) {
    RunCase(state, "chart_options_rewrite", [](int n) -> Run {
        auto file = std::make_shared<ScratchFile>();
        file->path = Scratch("rewrite_" + std::to_string(n) + ".ChartOptions");
        auto options = std::make_shared<chart::ChartOptionsFile>(Ratios(n));
        chart::WriteChartOptions(file->path, *options);
        return [file, options] {
            const auto start = std::chrono::steady_clock::now();
            chart::WriteChartOptions(file->path, *options);
            return Seconds(start);
        };
    });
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
int main(int argc, char** argv) {
    // Every size is measured on memory the process already holds. Left to
    // itself, glibc moves its mmap and trim thresholds after the largest
    // block freed so far, so that at some sizes and after some earlier cases
    // it handed each run's memory back and the next run faulted it in again
    // (several microseconds a page on this kind of machine), and at others it
    // did not: the ratio then measured the allocator's history. A program
    // loading a file once pays the faults at every size alike.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
