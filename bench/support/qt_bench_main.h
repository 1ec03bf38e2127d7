// The main of a benchmark program whose subjects need a Qt application:
// offscreen unless the caller chose a platform, so it runs without a
// display.
#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

inline void RunBenchmarksInApplication(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
