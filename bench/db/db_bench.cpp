// Reading a 100 000-cell assay database through the engine layer against
// the sqlite3 shell, and importing the largest Access fixture against
// mdb-export of all its tables. Each engine benchmark measures its
// reference in the same run and reports the ratio (targets: 1.5 and 2).
#include "assay_sample.h"
#include "core/db/connection.h"
#include "core/db/jet_import.h"
#include "core/db/table.h"
#include "core/db/working_copy.h"

#include "assay_bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace slidebank;

using namespace benchsupport;

namespace {

// The time covers opening the connection and the table as well as visiting the rows. It is
// computed before the locals are destroyed, so closing the connection is not included.
double ReadAllData(const fs::path& file, long long& rows) {
    const auto start = std::chrono::steady_clock::now();
    db::Connection c(file, db::Connection::Mode::ReadOnly);
    db::Table data(c, "DATA");
    data.Open();
    // The count restarts with each call, so the reported "rows" is that of a single pass, not a
    // sum over the repeats.
    rows = 0;
    data.ForEachRow([&](const std::vector<Variant>& row) {
        benchmark::DoNotOptimize(row.data());
        ++rows;
    });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadAllDataRows(benchmark::State& state) {
    const fs::path file = LargeDatabase();
    long long rows = 0;
    for (auto _ : state)
        ReadAllData(file, rows);
    // The loop above only supplies the library's own figure; the ratio comes from these separate
    // repeats, taken the same way for both sides.
    const double ours = Best(3, [&] { return ReadAllData(file, rows); });
    const double shell = Best(3, [&] {
        return RunQuiet({"sqlite3", file.string(), "select * from DATA"});
    });
    state.counters["rows"] = static_cast<double>(rows);
    // Our time is on top, so lower is better: 300 ms against 200 ms gives 1.5, just at the target.
    state.counters["ratio_to_sqlite3"] = ours / shell;
    state.counters["target"] = 1.5;
}
BENCHMARK(BM_ReadAllDataRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

double Import(const fs::path& jet, int n) {
    const auto start = std::chrono::steady_clock::now();
    const fs::path out = Folder().Path() / ("import" + std::to_string(n) + ".db");
    {
        // The inner block closes the connection before the file is removed, and keeps that closing
        // inside the measured time.
        db::Connection c(out, db::Connection::Mode::Create);
        // With no rollback journal and no waiting for the disk, a crash could ruin the file. That
        // is acceptable only because the output is thrown away. Both settings must come before the
        // import to affect it.
        c.Exec("PRAGMA journal_mode=OFF");
        c.Exec("PRAGMA synchronous=OFF");
        db::ImportJetDatabase(jet, c);
    }
    fs::remove(out);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ImportLargestAccessFixture(benchmark::State& state) {
    const fs::path jet = fs::path(TARVINE_TESTDATA_DIR) / "jet" / "assay_blinded.qdb";
    int n = 0;
    // The number runs on through the loop and the repeats below, so each import creates a file
    // under a new name.
    for (auto _ : state)
        Import(jet, n++);
    const double ours = Best(3, [&] { return Import(jet, n++); });
    // mdb-export writes one table per run, so the reference is the sum over this list. It must
    // match the fixture's tables, or the two sides do different amounts of work.
    const std::vector<std::string> tables = {"DATA",         "SETUP",  "DATA_AUDIT",
                                             "SYSTEM_AUDIT", "IMAGES", "DetailList"};
    const double exportAll = Best(3, [&] {
        double total = 0;
        for (const auto& t : tables)
            total += RunQuiet({"mdb-export", "-b", "hex", jet.string(), t});
        return total;
    });
    state.counters["ratio_to_mdb_export"] = ours / exportAll;
    state.counters["target"] = 2.0;
}
BENCHMARK(BM_ImportLargestAccessFixture)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
