#pragma once
// The start of an import benchmark: a widget application without a screen, a
// data and log folder of its own (removed at the end), the data module, then
// the benchmarks named on the command line.
#include "common/core/globals.h"
#include "common/dm.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

inline int RunQzBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir data;
    DataDir = data.path();
    LogRoot = DataDir + "/log";
    DM = new TDM;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete DM;
    DM = nullptr;
    return 0;
}

// Times `run` alone on a Fixture made fresh for each iteration; it is made,
// and dropped after the data module's connection is closed, outside the timing.
template <class Fixture, class Run>
void TimeOnFresh(benchmark::State& state, Run run)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<Fixture>();
        state.ResumeTiming();
        run(*f);
        state.PauseTiming();
        DM->AC.Close();
        f.reset();
        state.ResumeTiming();
    }
}
