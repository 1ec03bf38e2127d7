// One outlier search over a dataset of 100 000 cells (one decoded dose of
// 1000 slides) against the sqlite3 shell selecting the key and the
// parameter of the same rows from the same file, in the same run (target:
// at most 2 times the shell).
#include "core/charts/connection_chart_database.h"
#include "core/db/connection.h"
#include "core/records/outlier_search.h"

#include "assay_bench_support.h"

#include <benchmark/benchmark.h>

namespace fs = std::filesystem;
using namespace slidebank;
using namespace benchsupport;

namespace {

// Generates the file on the first call and returns the same path afterwards. Equal minimum and
// maximum cell counts fix the size at 1000 x 100 = 100 000 rows, and no images are stored.
const fs::path& OneLargeDataset() {
    static const fs::path path = [] {
        fs::path p = Folder().Path() / "one_dose.qdb";
        sample::SampleOptions o;
        o.doses = {"EMS 200 mg/kg"};
        o.slidesPerDose = 1000;
        o.minCells = o.maxCells = 100;
        o.imagesPerSlide = 0;
        sample::GenerateAssayDatabase(p.string(), o, nullptr);
        return p;
    }();
    return path;
}

void BM_OutlierSearch(benchmark::State& state) {
    const fs::path file = OneLargeDataset();
    db::Connection c(file, db::Connection::Mode::ReadOnly);
    ConnectionChartDatabase chart(c);
    records::OutlierRequest request;
    request.dataTable = "DATA";
    request.parameter = "Tail_DNA";
    request.multiplier = 3;
    request.datasets = {"EMS 200 mg/kg"};
    std::size_t listed = 0;
    // Returns the seconds of one search and leaves the number of cells found in listed, so that
    // the result is used and can be reported.
    auto once = [&] {
        const auto start = std::chrono::steady_clock::now();
        listed = records::FindOutliers(chart, request).cells.size();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // With one iteration this runs a single search ahead of the three below, whose best goes into
    // the counters; those therefore start with the file already read once.
    for (auto _ : state)
        once();
    const double ours = Best(3, once);

    std::string slides;
    db::Statement st = c.Prepare("SELECT \"Slide\" FROM \"DECODE\" WHERE \"DECODED_SLIDE\" = ?");
    st.Bind(1, request.datasets[0]);
    // Counts the slides and also picks the separator: the first name gives 'A', the next adds ,
    // 'B', which together make the list for the IN clause.
    int count = 0;
    while (st.Step()) {
        slides += (count++ ? ", '" : "'") + st.ColumnText(0) + "'";
    }
    const std::string select = "select ID, Tail_DNA from DATA where Slide in (" + slides + ")";
    // The shell is started anew for each of its three runs, so its time includes starting the
    // process and opening the file. Looking up the slide names happened before and is not counted.
    const double shell = Best(3, [&] { return RunQuiet({"sqlite3", file.string(), select}); });
    state.counters["slides"] = count;
    state.counters["listed"] = double(listed);
    state.counters["search_ms"] = ours * 1000;
    state.counters["sqlite3_ms"] = shell * 1000;
    // Ours is on top, so lower is better: 30 ms against 20 ms gives 1.5, within the target of 2.
    state.counters["ratio_to_sqlite3"] = ours / shell;
    state.counters["target"] = 2.0;
}
BENCHMARK(BM_OutlierSearch)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
