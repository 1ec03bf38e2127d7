// Rewriting the slide IDs of 100 000 measurement rows (two slides of
// 50 000 cells, two replicates each, every ID changed) against the sqlite3
// shell running the equivalent UPDATE ... WHERE Slide = ... AND Replicate =
// ... for each ID, in one transaction, on a copy of the same file, in the
// same run (target: at most 2 times the shell).
#include "core/db/database_comp.h"
#include "core/id_codes/slide_id_edit.h"

#include "assay_bench_support.h"

#include <benchmark/benchmark.h>

namespace {

namespace fs = std::filesystem;

const fs::path& TwoLargeSlides() {
    static const fs::path path = [] {
        fs::path p = benchsupport::Folder().Path() / "two_slides.qdb";
        slidebank::sample::SampleOptions o;
        o.doses = {"Negative Control", "EMS 200 mg/kg"};
        o.slidesPerDose = 1;
        o.minCells = o.maxCells = 50000;
        o.imagesPerSlide = 0;
        slidebank::sample::GenerateAssayDatabase(p.string(), o, nullptr);
        return p;
    }();
    return path;
}

void BM_EditSlideIds(benchmark::State& state) {
    const fs::path source = TwoLargeSlides();
    const fs::path ours = benchsupport::Folder().Path() / "ours.qdb";
    fs::copy_file(source, ours, fs::copy_options::overwrite_existing);
    slidebank::db::DatabaseComp database;
    if (database.OpenDatabase(ours.string(), database.DefaultPassword(), false, false) != 1) {
        state.SkipWithError("the database does not open");
        return;
    }
    const auto where = slidebank::id_codes::FindSlideIdSource(database, "DATA", "SETUP");
    int round = 0;
    std::size_t entries = 0;
    // Every ID gets a new slide name, different in each round.
    auto once = [&] {
        slidebank::id_codes::SlideIdList ids =
            slidebank::id_codes::GatherSlideIds(*database.EngineDatabase(), where);
        entries = ids.Size();
        ++round;
        const std::string prefix = std::string("R").append(std::to_string(round)).append("_");
        for (std::size_t i = 0; i < ids.Size(); ++i)
            ids.Change(i, {prefix + ids.Old(i).slide, ids.Old(i).replicate});
        slidebank::id_codes::SlideIdChange change;
        change.user = "bench";
        const auto start = std::chrono::steady_clock::now();
        slidebank::id_codes::ApplySlideIdChanges(database, where, ids, change);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state)
        once();
    const double edit = benchsupport::Best(3, once);

    const fs::path copy = benchsupport::Folder().Path() / "shell.qdb";
    std::string sql = "BEGIN;";
    for (const char* slide : {"S01", "S02"})
        for (const char* replicate : {"1", "2"})
            sql += std::string("UPDATE DATA SET Slide = 'T") + slide + "', Replicate = '" +
                   replicate + "' WHERE Slide = '" + slide + "' AND Replicate = '" + replicate +
                   "';";
    sql += "COMMIT;";
    const double shell = benchsupport::Best(3, [&] {
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        return benchsupport::RunQuiet({"sqlite3", copy.string(), sql});
    });
    state.counters["ids"] = double(entries);
    state.counters["rows"] = 100000;
    state.counters["edit_ms"] = edit * 1000;
    state.counters["sqlite3_ms"] = shell * 1000;
    state.counters["ratio_to_sqlite3"] = edit / shell;
    state.counters["target"] = 2.0;
}
BENCHMARK(BM_EditSlideIds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
