#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

// Runs the registered benchmarks inside an offscreen application; setup runs
// once the application exists, before the first benchmark.
inline int RunQtBenchmarks(int argc, char** argv, const std::function<void()>& setup = {})
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (setup)
        setup();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
