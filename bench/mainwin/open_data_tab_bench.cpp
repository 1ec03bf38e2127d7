// Opening a database of 100 000 cells and showing its DATA tab: the grid
// reads rows as it draws them, so the open costs a fraction of reading the
// table once. Reference: every DATA row read through the engine in the same
// run. Target: under one second, and well below the reference.
#include <QApplication>
#include <QTabWidget>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <unistd.h>

#include "assay_sample.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "qt_bench_main.h"

namespace {

const std::filesystem::path& sampleDatabase() {
    static const std::filesystem::path path = [] {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("bench_mainwin_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const auto file = dir / "cells100k_DECODED.qdb";
        slidebank::sample::SampleOptions options;
        options.doses = {"Negative Control", "EMS 50 mg/kg", "EMS 100 mg/kg", "EMS 200 mg/kg"};
        options.slidesPerDose = 25;
        options.minCells = 1000;
        options.maxCells = 1000;
        options.imagesPerSlide = 1;
        const auto summary =
            slidebank::sample::GenerateAssayDatabase(file.string(), options, nullptr);
        if (summary.cells != 100000)
            std::abort();
        return file;
    }();
    return path;
}

void BM_OpenAndShowDataTab(benchmark::State& state) {
    const auto& file = sampleDatabase();
    for (auto _ : state) {
        Tfrm_DatabaseComp window;
        window.resize(1000, 700);
        if (window.OpenDatabase(QString::fromStdString(file.string()), "morsand", true, true) != 1)
            state.SkipWithError("the database did not open");
        QWidget* tab = window.TabOf("DATA");
        window.Page_Database->setCurrentWidget(tab);
        QTableView* grid = window.GridOf("DATA");
        benchmark::DoNotOptimize(grid->viewport()->grab());
        window.CloseDatabase();
    }
    state.counters["cells"] = 100000;
}
BENCHMARK(BM_OpenAndShowDataTab)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reference: every row and field of DATA read once through the engine.
void BM_ReadAllDataRows(benchmark::State& state) {
    const auto& file = sampleDatabase();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM \"DATA\" ORDER BY rowid", -1, &statement, nullptr);
        long long bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                bytes += sqlite3_column_bytes(statement, c);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadAllDataRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    RunBenchmarksInApplication(argc, argv);
    std::filesystem::remove_all(sampleDatabase().parent_path());
    return 0;
}
