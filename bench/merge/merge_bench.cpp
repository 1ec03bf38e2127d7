// Merging two generated 100 000-cell databases into a new file against the
// sqlite3 shell doing the same in SQL (copy, ATTACH, key updates through
// negative values, cross references, INSERT ... SELECT per table), in the
// same run (target: at most 2 times the shell).
#include "core/db/connection.h"
#include "core/db/database_comp.h"
#include "core/db/sql_text.h"
#include "core/merge/merge_files.h"
#include "core/merge/merge_rules.h"

#include "assay_bench_support.h"

#include <benchmark/benchmark.h>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Merges two generated databases into a new file and compares the time with the sqlite3 shell
// running equivalent SQL. Both sources are opened once, and their working files feed both sides.
// ShellScript writes the reference SQL from the table list of the first database and the fields of
// the second. The two sides then run alternately, and the best time of each goes into the
// counters.
const fs::path& SecondLargeDatabase() {
    static const fs::path path = [] {
        fs::path p = benchsupport::Folder().Path() / "large_b.qdb";
        slidebank::sample::SampleOptions o;
        o.slidesPerDose = 250;
        o.minCells = o.maxCells = 100;
        o.imagesPerSlide = 1;
        o.seed = 777;
        slidebank::sample::GenerateAssayDatabase(p.string(), o, nullptr);
        return p;
    }();
    return path;
}

// The shell's script: what the merge does, written in SQL by hand.
std::string ShellScript(const fs::path& second, const std::vector<std::string>& tables) {
    // Fields come from the second database, table names from the first, so both must have the same
    // tables with columns in the same order; SELECT * copies by position.
    slidebank::db::Connection c(second, slidebank::db::Connection::Mode::ReadOnly);
    using slidebank::db::QuoteIdentifier;
    // ATTACH stands before BEGIN, and the single transaction spares the shell a commit per
    // statement.
    std::string sql = "ATTACH '" + second.string() + "' AS b;\nBEGIN;\n";
    // A subquery on b, which the script never changes, so the offsets are the same whatever the
    // order of the tables.
    auto largest = [](const std::string& table, const std::string& key) {
        return "(SELECT MAX(" + QuoteIdentifier(key) + ") FROM b." + QuoteIdentifier(table) + ")";
    };
    for (const auto& t : tables) {
        std::vector<std::string> fields;
        for (const auto& f : c.Fields(t))
            fields.push_back(f.name);
        const auto key = slidebank::merge::KeyField(fields);
        const std::string q = QuoteIdentifier(t);
        if (key) {
            const std::string k = QuoteIdentifier(*key);
            // Keys move in two steps because SQLite checks uniqueness row by row. With keys 1 to
            // 10 and a largest key of 5 in b, 1 would become 6 while 6 is still taken. Going
            // through -6 to -15 and then flipping the sign avoids that and leaves 1 to 5 free for
            // b's rows.
            sql += "UPDATE " + q + " SET " + k + " = -(" + k + " + " + largest(t, *key) + ")";
            // References move by the offset of the table they point to: Full_Image 7 becomes 47 if
            // the largest IMAGES ID in b is 40. NULL and 0 stay as they are. This belongs in the
            // first UPDATE only, as the second just flips the key.
            if (t == "DATA")
                sql += ", Full_Image = CASE WHEN Full_Image IS NULL OR Full_Image = 0 THEN "
                       "Full_Image ELSE Full_Image + " +
                       largest("IMAGES", "ID") +
                       " END, Reason = CASE WHEN Reason IS NULL OR Reason = 0 THEN Reason ELSE "
                       "Reason + " +
                       largest("DATA_AUDIT", "Data_ID") + " END, Session = Session + " +
                       largest("SETUP", "Session_ID");
            if (t == "DATA_AUDIT")
                sql += ", Cell_ID = Cell_ID + " + largest("DATA", "ID");
            sql += ";\nUPDATE " + q + " SET " + k + " = -" + k + ";\n";
        }
        // The rows of b go in with their keys and references unchanged, since the first database's
        // rows were moved out of their way. Tables without a key field are simply appended.
        sql += "INSERT INTO " + q + " SELECT * FROM b." + q + " ORDER BY rowid;\n";
    }
    return sql + "COMMIT;\n";
}

void BM_MergeTwoLargeDatabases(benchmark::State& state) {
    const fs::path a = benchsupport::LargeDatabase();
    const fs::path b = SecondLargeDatabase();
    slidebank::db::DatabaseComp first, second;
    first.OpenDatabase(a.string(), first.DefaultPassword(), true, false);
    second.OpenDatabase(b.string(), second.DefaultPassword(), true, false);
    std::vector<slidebank::merge::ChosenDatabase> chosen(2);
    chosen[0] = {a.string(), first.WorkingFile(), {}, {}};
    chosen[1] = {b.string(), second.WorkingFile(), {}, {}};
    first.GetTableNames(chosen[0].tables);
    second.GetTableNames(chosen[1].tables);
    const fs::path merged = benchsupport::Folder().Path() / "merged.qdb";

    std::int64_t cells = 0;
    auto once = [&] {
        slidebank::db::DatabaseComp target;
        slidebank::merge::MergeTarget open;
        // The merge opens its target through this callback; a null pointer tells it that the open
        // failed. The target belongs to once, so it is still open for the count below.
        open.open = [&](const std::string& path) -> slidebank::db::DatabaseComp* {
            return target.OpenDatabase(path, target.DefaultPassword(), false, false) == 1 ? &target
                                                                                          : nullptr;
        };
        slidebank::merge::MergeOptions options;
        options.readNames = [](const slidebank::SetupRecord& r) {
            return slidebank::DatasetNames{r.value("Slidenames").value_or(""), "Slide"};
        };
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        if (!slidebank::merge::MergeDatabaseFiles(merged.string(), chosen, options, open, error))
            state.SkipWithError(error.c_str());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The count comes after the clock is read, so it adds nothing to our time.
        auto count = target.EngineDatabase()->Prepare("SELECT COUNT(*) FROM DATA");
        count.Step();
        cells = count.ColumnInt(0);
        return seconds;
    };
    const fs::path script = benchsupport::Folder().Path() / "merge.sql";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the shell reads it.
    std::ofstream(script) << ShellScript(second.WorkingFile(), chosen[0].tables);
    const fs::path shellFile = benchsupport::Folder().Path() / "shell.qdb";
    auto reference = [&] {
        fs::remove(shellFile);
        // Each round starts from a fresh copy, as a second pass over the same file would shift the
        // keys and append b's rows again.
        return benchsupport::RunQuiet({"sh", "-c",
                                       "cp '" + first.WorkingFile().string() + "' '" +
                                           shellFile.string() + "' && sqlite3 '" +
                                           shellFile.string() + "' < '" + script.string() + "'"});
    };
    double ours = 1e30, shell = 1e30;
    for (auto _ : state) {
        // Taken in turns, so both meet the same load of the machine.
        for (int round = 0; round < 3; ++round) {
            ours = std::min(ours, once());
            shell = std::min(shell, reference());
        }
    }
    state.counters["cells"] = double(cells);
    state.counters["merge_ms"] = ours * 1000;
    state.counters["sqlite3_ms"] = shell * 1000;
    state.counters["ratio_to_sqlite3"] = ours / shell;
    state.counters["target"] = 2.0;
}
// The benchmark's own time spans three rounds of both sides, so read the counters for the
// comparison.
BENCHMARK(BM_MergeTwoLargeDatabases)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
