// One Update of the summary table (10 parameters, Mean, SD and SEM per
// individual, per-slide replicate medians, the SUMMARY save) over a
// generated 100 000-cell database, against the sqlite3 shell selecting the
// same fields of DATA from the same file, measured in the same run
// (target: at most 2 times the shell).
#include "assay_sample.h"
#include "core/db/database_comp.h"
#include "core/db/working_copy.h"
#include "core/summary/summary_builder.h"
#include "core/summary/summary_cells.h"
#include "core/summary/summary_save.h"

#include "assay_bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using namespace slidebank;

using namespace benchsupport;

namespace {

// Takes the first ten entries of NaturalLogFields, which must hold at least ten, since the
// iterator arithmetic is unchecked. The benchmark builds its shell query from this same list, so
// both sides read the same fields.
SummaryChoices TenParameters() {
    SummaryChoices c;
    const auto& fields = NaturalLogFields();
    c.parameters.assign(fields.begin(), fields.begin() + 10);
    c.individualStats = {"Mean", "SD", "SEM"};
    c.groupStats = {"SD"};
    c.perSlide = true;
    return c;
}

// Returns the seconds for one build and save together, with a fresh analyser each time so that no
// medians carry over from an earlier call. The grid's row count goes out through rows.
double Update(db::DatabaseComp& db, const std::vector<std::string>& doses, int& rows) {
    const auto start = std::chrono::steady_clock::now();
    ReplicateMedians::MedianAnalyser analyser;
    const SummaryChoices c = TenParameters();
    const SummaryTable table =
        BuildSummaryTable(*db.EngineDatabase(), {"DATA", doses, "Slide", "DATA", c}, analyser);
    SaveSummaryToDatabase(db, table, c, {"DATA : large.qdb", "HOST\\bench", "2026-01-01 00:00:00"});
    rows = table.grid.RowCount();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SummaryUpdate(benchmark::State& state) {
    const fs::path file = LargeDatabase();
    db::DatabaseComp db;
    if (db.OpenDatabase(file.string(), db.DefaultPassword(), false, false) != 1) {
        state.SkipWithError("cannot open the generated database");
        return;
    }
    std::vector<std::string> doses;
    // The dose list is read once, ahead of the timing, so this query is not part of the measured
    // update.
    db::Statement st = db.EngineDatabase()->Prepare(
        "SELECT DISTINCT \"Decoded_Slide\" FROM \"DECODE\" ORDER BY rowid");
    while (st.Step())
        doses.push_back(st.ColumnText(0));
    int rows = 0;
    // With Iterations(1) this runs one update before the repeated calls below; the counters come
    // from those calls, not from this loop.
    for (auto _ : state)
        Update(db, doses, rows);
    const double ours = Best(3, [&] { return Update(db, doses, rows); });
    std::string select = "select ";
    // "select " is 7 characters long, so the first field gets no comma and each later one does:
    // "select A, B from DATA".
    for (const auto& p : TenParameters().parameters)
        select += (select.size() > 7 ? ", " : "") + p;
    select += " from DATA";
    const double shell = Best(3, [&] { return RunQuiet({"sqlite3", file.string(), select}); });
    state.counters["grid_rows"] = rows;
    state.counters["update_ms"] = ours * 1000;
    state.counters["sqlite3_ms"] = shell * 1000;
    // Above 1 means slower than the shell: 300 ms against 200 ms gives 1.5. The target is only
    // reported beside it; nothing here fails when it is exceeded.
    state.counters["ratio_to_sqlite3"] = ours / shell;
    state.counters["target"] = 2.0;
}
BENCHMARK(BM_SummaryUpdate)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
